#pragma once
// Writes zip archives: creates one and adds entries, each copied from a stream and deflated.
//
// A plain object kept on the caller's stack for one operation. Not shared between threads; separate
// writers may run on separate threads at the same time (each save thread has its own), as long as
// they write different archive paths.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

#include "utils/ZipReader.h"  // ZipError

namespace bw {

class ZipWriter {
public:
    ZipWriter() = default;
    // Finishes the archive; a failure cannot be reported from here, so callers that must know
    // whether the archive is complete call close() themselves.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Finishes whatever is open, then creates the archive (replacing a file of that name) or, with
    // append set, opens an existing one to add entries. False when it cannot be opened.
    bool open(const std::filesystem::path& archive, bool append = false);
    // Finishes the open entry and writes the archive's directory; the archive is complete on disk only
    // after this. Raises ZipError when either cannot be written.
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // Finishes the open entry, then starts a deflated entry dated now. Leading "/" and "\" are dropped
    // so that names are always relative. False with no archive open, or for a name that a reader
    // would refuse to unpack (empty, a drive prefix, a ".." step). Raises ZipError when the previous
    // entry cannot be finished.
    bool openEntry(const std::string& name);
    // Raises ZipError when the entry cannot be finished.
    void closeEntry();
    bool isEntryOpen() const { return entryOpen_; }

    // Copies the stream to its end into the open entry; nothing happens when no entry is open. Raises
    // ZipError when the stream cannot be read (one that failed to open included) or the entry cannot
    // be written; the entry stays open then.
    ZipWriter& writeEntry(std::istream& in);
    // Copies the bytes into the open entry; nothing happens when no entry is open. Raises ZipError when
    // the entry cannot be written.
    ZipWriter& writeEntry(std::string_view bytes);
    // The bytes copied into the open entry, or the last one, so far, and their CRC-32: what a reader
    // of the archive will find in it.
    std::uint64_t entrySize() const { return entryWritten_; }
    std::uint32_t entryCrc() const { return entryCrc_; }

    // Why the last open or openEntry failed; empty after a success.
    const std::string& lastError() const { return lastError_; }

private:
    bool fail(std::string message);
    // Appends one block to the open entry and counts it.
    void writeBlock(const char* data, size_t count);

    void* handle_ = nullptr;  // minizip's zipFile
    bool entryOpen_ = false;
    std::string entryName_;
    std::uint64_t entryWritten_ = 0;  // bytes copied into the open entry
    std::uint32_t entryCrc_ = 0;      // CRC-32 of those bytes
    std::string archivePath_;
    std::string lastError_;
};

}  // namespace bw
