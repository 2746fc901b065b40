#pragma once
// What a file on disk was when this copy of the program last read or wrote it: its device, inode,
// size and modification time. A save puts a new file in place with a rename, so every save gives the
// file a new inode; a program that writes the file in place changes its size or modification time
// (nanoseconds). So two stamps of one path that are equal mean the file was not replaced or written
// in between, without reading the file itself, which may be large.
//
// A plain value; any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace bw {

struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;          // bytes
    int64_t modifiedNanos = 0;  // since the epoch

    // The stamp of the file now; none when it is missing or its status cannot be read.
    static std::optional<FileStamp> of(const std::filesystem::path& path);
    // The stamp of an open file.
    static std::optional<FileStamp> ofOpenFile(int fd);

    // A text for files that keep the stamp (the run mark), and back; an unreadable text gives none.
    std::string toText() const;
    static std::optional<FileStamp> fromText(const std::string& text);

    bool operator==(const FileStamp&) const = default;
};

}  // namespace bw
