/*
 * Gives the fuzz targets one scratch folder for the whole process, log silencing done once, a file
 * writer and a check that aborts. The folder and the silencing live in function-level statics,
 * made on the first call and shared by every later input; the folder is removed by its static's
 * destructor when the program ends.
 */
#include "FuzzSupport.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "kit/Log.h"

namespace bw::fuzz {

namespace {

struct Scratch {
    std::filesystem::path folder;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bw-fuzz-XXXXXX").string();
        // mkdtemp swaps the six X characters for a unique name in the string's own buffer and
        // creates the folder.
        if (!mkdtemp(pattern.data())) require(false, "cannot create the scratch folder");
        folder = pattern;
    }
    // Errors are only recorded in ec, so removal at exit never throws.
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

void quietLogs() {
    static const bool done = [] {
        kit::log::removeSink(kit::log::consoleSink());
        return true;
    }();
    (void)done;
}

const std::filesystem::path& scratchFolder() {
    static const Scratch scratch;
    return scratch.folder;
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // Flushing first makes a failed write show in the stream's state before it is tested.
    require(static_cast<bool>(out), "cannot write a scratch file");
}

void require(bool condition, const char* message) {
    if (condition) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", message);
    // abort skips static destructors, so after a broken promise the scratch folder stays in place.
    std::abort();
}

}  // namespace bw::fuzz
