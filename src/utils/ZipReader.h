#pragma once
// Reads zip archives: lists the entries and copies them, one at a time, into a stream or into files of
// a target folder.
//
// Archives come from outside the program (project files, dropped firmware packages), so the reader
// trusts nothing in them: entry names are checked before they become paths, the sizes that entries
// unpack to are capped, and damaged data is an error rather than a short file.
//
// A plain object kept on the caller's stack for one operation. Not shared between threads; separate
// readers may run on separate threads at the same time.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "kit/Errors.h"

namespace bw {

// A damaged or hostile archive, an entry that cannot be stored, or a failed write of an archive.
class ZipError : public kit::FileError {
public:
    using kit::FileError::FileError;
};

// Caps on what one opened archive may unpack to; reading past a cap raises ZipError.
struct ZipLimits {
    std::uint64_t maxEntries = 100000;                    // entries in the central directory
    std::uint64_t maxEntrySize = std::uint64_t{2} << 30;  // bytes one entry unpacks to
    std::uint64_t maxTotalSize = std::uint64_t{4} << 30;  // bytes all reads since open unpack to
};

class ZipReader {
public:
    explicit ZipReader(ZipLimits limits = {});
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Closes whatever is open, then opens the archive and lists its entries. False when the file is
    // missing, is no zip archive, its directory is damaged or it holds more entries than the limit
    // allows; lastError() then says which.
    bool open(const std::filesystem::path& archive);
    void close();
    bool isOpen() const { return open_; }

    // Why the last open or openEntry failed; empty after a success.
    const std::string& lastError() const { return lastError_; }

    // Names exactly as stored, in the order of the archive's directory. Folder entries are those whose
    // name ends in "/" or "\".
    const std::vector<std::string>& getFiles() const { return files_; }
    const std::vector<std::string>& getFolders() const { return folders_; }
    // Whether the named entry (exact name) was stored as a symbolic link by a Unix archiver; its data
    // is then the link's target, not file content.
    bool isLinkEntry(const std::string& name) const;

    // Finds the entry by name (an exact match first, else one that differs only in the case of ASCII
    // letters) and opens it for reading. False with no archive open or when the entry is missing,
    // encrypted or packed with a method that cannot be read.
    bool openEntry(const std::string& name);
    void closeEntry();
    bool isEntryOpen() const { return entryOpen_; }
    // Unpacked size of the open entry as its directory record states it (low 32 bits); 0 when none.
    std::uint32_t entrySize() const;

    // Copies the whole open entry into the stream, from its start; nothing happens when no entry is
    // open. Raises ZipError when the data is damaged (bad deflate data, wrong CRC, short entry), when a
    // size cap is passed or when the stream cannot be written; the entry is closed then, and the
    // stream may hold part of the entry.
    ZipReader& readEntry(std::ostream& out);

    // Unpacks every file entry into the folder (created when missing), creating the folders that the
    // entry names hold, and returns the files written in archive order. Every name is checked and the
    // declared sizes are held against the caps before anything is written. Raises ZipError on an
    // unsafe name, a cap, damaged data or a failed write; the file being written is removed then.
    std::vector<std::filesystem::path> extractAll(const std::filesystem::path& folder);

    // The entry name as a relative path, or nothing when it may not become a path: empty, absolute
    // ("/x", "\x"), with a drive prefix ("C:"), holding a ".." step or a NUL byte. Both "/" and "\"
    // separate folders; "." steps and repeated separators are dropped.
    static std::optional<std::filesystem::path> safeEntryPath(const std::string& name);
    // A name that must stay a plain file name (no folder part) after safeEntryPath; raises
    // std::invalid_argument otherwise. Project documents name their pictures and music this way.
    static std::filesystem::path plainFileName(const std::string& name);
    // The file that the entry unpacks to inside the folder. Raises ZipError when the name is unsafe
    // or the path leads out of the folder or through a symbolic link in it.
    static std::filesystem::path targetPathFor(const std::filesystem::path& folder, const std::string& name);

private:
    struct Entry {
        std::string name;
        std::uint64_t position = 0;  // the entry's place in the central directory
        std::uint64_t number = 0;
        bool folder = false;
        bool link = false;
    };

    bool fail(std::string message);
    bool listEntries();
    const Entry* findEntry(const std::string& name) const;
    bool openEntryAt(const Entry& entry);
    void closeRaw();
    void copyCurrent(std::ostream& out);
    std::string describeCurrent() const;

    bool open_ = false;
    void* handle_ = nullptr;  // minizip's unzFile; none for an archive without entries
    bool entryOpen_ = false;
    bool rawOpen_ = false;  // minizip holds the entry open, its read position at the entry's start
    std::string archivePath_;
    std::vector<std::string> files_;
    std::vector<std::string> folders_;
    std::vector<Entry> entries_;
    std::size_t current_ = 0;        // index into entries_ of the open entry
    std::uint64_t currentSize_ = 0;  // declared unpacked size of the open entry
    std::uint32_t currentCrc_ = 0;
    std::uint64_t totalRead_ = 0;  // bytes unpacked since open, held against maxTotalSize
    ZipLimits limits_;
    std::string lastError_;
};

}  // namespace bw
