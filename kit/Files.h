#pragma once
// Well-known folders, resources and whole-file reading and writing. Any thread.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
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

// Every read of a file below opens it without waiting on what the path names and then looks at the
// opened descriptor itself: anything but a regular file (a folder, a named pipe nobody writes to, a
// device such as /dev/zero, a socket) raises FileError at once, its text saying what it is ("... not a
// regular file (a named pipe)"). A file the user picks can be any of these, and reading one would
// block or never end; since the descriptor is checked, what is read is what was checked.

// The whole file as bytes; FileError when it cannot be read (missing, not a regular file, no permission).
std::string readFile(const std::filesystem::path&);
// The same for a file of at most maxBytes bytes: a longer one raises FileError before anything is read,
// so an outside file cannot make the program allocate what it likes. A file that grows while it is read
// is read to its end within the limit (FileError past it).
std::string readFile(const std::filesystem::path&, uint64_t maxBytes);
// As readFile(path, maxBytes), asking giveUp between blocks of at most a few MiB; once it answers
// true the read stops and raises FileGivenUp, so a large file is given up within a second. Any thread.
std::string readFile(const std::filesystem::path&, uint64_t maxBytes, const std::function<bool()>& giveUp);

// For code that reads through a library (archives, picture decoders): the file opened and checked as
// readFile does, FileError otherwise. The descriptor is in blocking mode, close-on-exec, at the file's
// start, and the caller closes it.
int openRegularFile(const std::filesystem::path&);
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;
// The same as a stdio stream opened for binary reading ("rb"), never null.
FileStream openRegularFileStream(const std::filesystem::path&);

// Replaces the file's content, creating missing parent folders; FileError on any failure.
void writeFile(const std::filesystem::path&, std::string_view bytes);
// Creates the file with these bytes. FileError when anything stands at the path already (which stays
// as it was) or the file cannot be written whole (and then no file is left behind).
void writeNewFile(const std::filesystem::path&, std::span<const uint8_t> bytes);

}  // namespace kit
