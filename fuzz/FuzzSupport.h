#pragma once
// Helpers shared by the fuzz targets: a quiet logger, a private scratch folder for the readers that
// take files, and the check that stops a run on a broken promise.
//
// Each fuzz program is single-threaded: libFuzzer and the replay driver call the target from one
// thread, one input after the other.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace bw::fuzz {

// Removes the console log sink once, so that millions of refused inputs do not flood the output.
void quietLogs();

// A private folder (mode 0700) made on first use and removed when the program ends.
const std::filesystem::path& scratchFolder();

// Replaces the file's content with the bytes; aborts when it cannot be written.
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// Aborts with the message when the condition is false: a reader broke a promise that holds for any
// input (the fuzzer keeps the input that did it).
void require(bool condition, const char* message);

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace bw::fuzz
