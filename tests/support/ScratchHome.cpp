/*
 * Points HOME and TMPDIR at scratch subfolders for the object's lifetime, restoring each old value
 * in the destructor.
 */
#include "support/ScratchHome.h"

#include <cstdlib>

namespace bw::test {

namespace fs = std::filesystem;

ScratchHome::ScratchHome(const fs::path& scratch) {
    for (const char* name : {"HOME", "TMPDIR"}) {
        const char* old = std::getenv(name);
        // A nullopt records that the variable was unset, so the destructor removes it rather than
        // setting it to an empty value.
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    fs::create_directories(scratch / "home");
    fs::create_directories(scratch / "tmp");
    setenv("HOME", (scratch / "home").c_str(), 1);
    setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
}

ScratchHome::~ScratchHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

}  // namespace bw::test
