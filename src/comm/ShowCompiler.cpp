/*
 * Stores the installed compiler and identifier maker in file-level statics behind one mutex, and
 * hands each call a copy.
 */
#include "comm/ShowCompiler.h"

#include <mutex>
#include <utility>

namespace bw {

namespace {

std::mutex mutex;
ShowCompiler::Compile installedCompile;
ShowCompiler::MakeUid installedMakeUid;

}  // namespace

void ShowCompiler::install(Compile compile, MakeUid makeUid) {
    std::lock_guard lock(mutex);
    installedCompile = std::move(compile);
    installedMakeUid = std::move(makeUid);
}

ShowCompiler::Result ShowCompiler::compile(const std::string& script) {
    Compile compile;
    {
        std::lock_guard lock(mutex);
        // The function is copied under the lock and called outside it, so a long compilation never
        // holds the mutex, and install can run while a compile is in progress.
        compile = installedCompile;
    }
    if (!compile) return {{}, "No show compiler is installed."};
    return compile(script);
}

std::string ShowCompiler::makeUidText(uint32_t kind) {
    MakeUid makeUid;
    {
        std::lock_guard lock(mutex);
        makeUid = installedMakeUid;
    }
    return makeUid ? makeUid(kind) : std::string();
}

}  // namespace bw
