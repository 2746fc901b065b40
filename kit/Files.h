#pragma once
// Well-known folders, resources and whole-file reading and writing. Any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// $HOME, or the home folder of the user's account when HOME is not set.
std::filesystem::path homeFolder();
// The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs when set, else home / "Documents".
// Not created.
std::filesystem::path documentsFolder();
// The folder that holds the running executable (no trailing separator).
std::filesystem::path executableFolder();
// The system's temporary folder ($TMPDIR or /tmp); std::filesystem::filesystem_error when there is none.
std::filesystem::path tempFolder();
// $BW_RESOURCES when set and not empty, else executableFolder() / ".." / "resources".
std::filesystem::path resourceFolder();

// A resource file's bytes, unchanged. The name is relative to the resource folder; a leading
// "../resources/" is dropped, so "../resources/x/y.png" and "x/y.png" name the same file. Names that
// are absolute or step out of the resource folder, and missing resources, raise ResourceError.
std::vector<uint8_t> loadResource(std::string_view name);
std::string loadResourceText(std::string_view name);
// The full path loadResource reads (ResourceError for names that are not allowed).
std::filesystem::path resourcePath(std::string_view name);

// The whole file as bytes; FileError when it cannot be read (missing, a folder, no permission).
std::string readFile(const std::filesystem::path&);
// The same for a file of at most maxBytes bytes: a longer one raises FileError before anything is read,
// so an outside file cannot make the program allocate what it likes.
std::string readFile(const std::filesystem::path&, uint64_t maxBytes);
// Replaces the file's content, creating missing parent folders; FileError on any failure.
void writeFile(const std::filesystem::path&, std::string_view bytes);

}  // namespace kit
