/*
 * Reads zip archives through minizip: open refuses anything but a regular file, then lists the
 * central directory into entries_ with each entry's directory position, so later reads can jump
 * straight to an entry. Entries are read with openEntry followed by readEntry, or all at once with
 * extractAll; close releases everything. The ZipLimits bound the entry count, each entry's
 * unpacked size and the bytes unpacked since open, which totalRead_ accumulates across every read.
 * open and openEntry report failure through lastError_ and a false result, while reading and
 * extraction throw ZipError.
 */
#include "utils/ZipReader.h"

#include <sys/stat.h>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "kit/Files.h"

namespace bw {

namespace fs = std::filesystem;

namespace {

// minizip's handle is an opaque pointer; the header keeps it as void* so that callers need no minizip.
unzFile unz(void* handle) {
    return static_cast<unzFile>(handle);
}

// Names are at most 65535 bytes in a zip directory record.
constexpr std::size_t NAME_BUFFER = 65536;
// Each unzReadCurrentFile call asks for this many bytes. The value fits the unsigned count minizip
// takes.
constexpr std::size_t READ_BLOCK = 64 * 1024;

// Turns minizip and zlib result codes into words for messages. A code it does not know, such as
// 42, gives "error 42".
std::string describeCode(int code) {
    switch (code) {
        case UNZ_ERRNO:
            return "read error";
        case UNZ_PARAMERROR:
            return "invalid request";
        case UNZ_BADZIPFILE:
            return "damaged archive";
        case UNZ_INTERNALERROR:
            return "internal error";
        case UNZ_CRCERROR:
            return "checksum mismatch";
        case Z_DATA_ERROR:
            return "damaged compressed data";
        case Z_BUF_ERROR:
            return "compressed data ends early";
        case Z_MEM_ERROR:
            return "out of memory";
        default:
            return "error " + std::to_string(code);
    }
}

// Zip marks a folder entry by a trailing separator; both kinds of slash are accepted, and an empty
// name is not a folder.
bool isFolderName(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// Only A to Z are folded, so bytes from 0x80 up must match exactly. Names of different lengths
// never match.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// minizip cannot open an archive made of the end record alone (it never looks for the record at the
// very start of the file), yet that is what an archive without entries is. Leaves the stream at its
// start.
bool isEmptyArchive(std::FILE* file) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) return false;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // An end record is 22 bytes followed by a comment of at most 65535 bytes, so a file of any
    // other size cannot consist of the end record alone.
    if (size < 22 || size > 22 + 0xFFFF) return false;
    unsigned char record[22] = {};
    const bool read = std::fread(record, 1, sizeof record, file) == sizeof record;
    // The rewind comes before the read result is checked, so minizip always gets the stream at its
    // start.
    std::rewind(file);
    if (!read) return false;
    // Reads a little-endian 16-bit field of the record.
    auto word = [&](int at) { return record[at] | (record[at + 1] << 8); };
    const bool signature = record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6;
    // Bytes 4 to 19 hold the disk numbers, both entry counts and the directory's size and offset;
    // all of them are zero when nothing is listed.
    const bool nothingListed = std::all_of(record + 4, record + 20, [](unsigned char b) { return b == 0; });
    // The comment length must account for the rest of the file: a 30-byte file needs a comment
    // length of 8.
    return signature && nothingListed && static_cast<std::uint64_t>(word(20)) == size - 22;
}

// minizip opens the archive through this: the "path" it passes on is the stream opened and checked
// beforehand, so that minizip reads what was checked. minizip closes the stream, also when the open
// fails.
voidpf takeOpenedStream(voidpf, const void* stream, int) {
    // The const void* that minizip hands on as a file name is given back as the stream handle; the
    // mode argument is ignored.
    return const_cast<void*>(stream);
}

// Unix archivers keep the file mode in the high half of the external attributes; a link's data is
// its target path.
bool isUnixLink(const unz_file_info64& info) {
    constexpr unsigned long HOST_UNIX = 3;
    constexpr unsigned long MODE_TYPE = 0170000;
    constexpr unsigned long MODE_LINK = 0120000;
    // Byte 1 of the version-made-by field is the host system, 3 meaning Unix. For example,
    // external_fa 0xA1FF0000 holds mode 0120777, whose type bits give 0120000, a link.
    return (info.version >> 8) == HOST_UNIX && ((info.external_fa >> 16) & MODE_TYPE) == MODE_LINK;
}

std::string bytes(std::uint64_t n) {
    return std::to_string(n) + " bytes";
}

}  // namespace

// Only the limits are stored; nothing is open until open is called.
ZipReader::ZipReader(ZipLimits limits) : limits_(limits) {}

ZipReader::~ZipReader() {
    close();
}

// Stores the message and returns false, so that callers can write return fail(...).
bool ZipReader::fail(std::string message) {
    lastError_ = std::move(message);
    return false;
}

// Reopening resets the error, the byte count and the path, so the size limits count per archive.
bool ZipReader::open(const fs::path& archive) {
    close();
    lastError_.clear();
    totalRead_ = 0;
    archivePath_ = archive.string();
    // Anything but a regular file (a named pipe, a device) is refused before it is read: reading it
    // could block or never end.
    kit::FileStream file;
    try {
        file = kit::openRegularFileStream(archive);
    } catch (const kit::FileError& e) {
        return fail(std::string("Archive not opened: ") + e.what());
    }
    // An archive without entries counts as open with no minizip handle and nothing listed; lookups
    // then find no entry and extractAll writes nothing.
    if (isEmptyArchive(file.get())) {
        open_ = true;
        return true;
    }
    zlib_filefunc64_def functions{};
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = takeOpenedStream;
    // file gives up ownership before the call, so the stream is not closed a second time when
    // minizip closes it.
    handle_ = unzOpen2_64(file.release(), &functions);
    if (!handle_) return fail("Not a zip archive or damaged: " + archivePath_);
    open_ = true;
    // On a listing failure the handle is closed, so a half-listed archive is never left open, and
    // the listing's message is passed on.
    if (!listEntries()) {
        std::string message = lastError_;
        close();
        return fail(std::move(message));
    }
    return true;
}

bool ZipReader::listEntries() {
    files_.clear();
    folders_.clear();
    entries_.clear();
    unz_global_info64 global{};
    int rc = unzGetGlobalInfo64(unz(handle_), &global);
    if (rc != UNZ_OK) return fail("Cannot read the directory of " + archivePath_ + ": " + describeCode(rc));
    // The count from the end record is checked before anything is listed, so a huge stated count
    // costs no work.
    if (global.number_entry > limits_.maxEntries) {
        return fail(archivePath_ + " holds " + std::to_string(global.number_entry) +
                    " entries, more than the limit of " + std::to_string(limits_.maxEntries));
    }
    if (global.number_entry == 0) return true;

    // One buffer, large enough for any stored name, serves every entry.
    std::vector<char> name(NAME_BUFFER);
    rc = unzGoToFirstFile(unz(handle_));
    for (std::uint64_t i = 0; i < global.number_entry; ++i) {
        // A directory that ends before its stated count is damaged; listing only part of it would
        // pass a partial project off as a whole one.
        if (rc != UNZ_OK) {
            return fail("Damaged directory in " + archivePath_ + " at entry " + std::to_string(i) + ": " +
                        describeCode(rc));
        }
        unz_file_info64 info{};
        rc = unzGetCurrentFileInfo64(unz(handle_), &info, name.data(), name.size(), nullptr, 0, nullptr, 0);
        unz64_file_pos pos{};
        if (rc == UNZ_OK) rc = unzGetFilePos64(unz(handle_), &pos);
        if (rc != UNZ_OK) {
            return fail("Damaged directory in " + archivePath_ + " at entry " + std::to_string(i) + ": " +
                        describeCode(rc));
        }
        Entry entry;
        // The length comes from the record, not from a terminator, and is capped at the buffer's
        // size.
        entry.name.assign(name.data(), std::min<std::size_t>(info.size_filename, name.size()));
        entry.position = pos.pos_in_zip_directory;
        entry.number = pos.num_of_file;
        entry.folder = isFolderName(entry.name);
        entry.link = isUnixLink(info);
        (entry.folder ? folders_ : files_).push_back(entry.name);
        entries_.push_back(std::move(entry));
        // The step to the next entry is made only when another entry is expected, and its result
        // is checked at the top of the next pass; after the last entry nothing is stepped.
        if (i + 1 < global.number_entry) rc = unzGoToNextFile(unz(handle_));
    }
    return true;
}

// Does nothing when no archive is open. The current entry is closed before the handle, because
// minizip's current file belongs to that handle.
void ZipReader::close() {
    if (!open_) return;
    closeEntry();
    if (handle_) unzClose(unz(handle_));
    handle_ = nullptr;
    open_ = false;
    files_.clear();
    folders_.clear();
    entries_.clear();
}

// Matches names exactly only, unlike findEntry, and gives false for an unknown name.
bool ZipReader::isLinkEntry(const std::string& name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return e.link;
    return false;
}

// An exact match wins first; otherwise the first entry in directory order whose name differs only
// in ASCII letter case is taken.
const ZipReader::Entry* ZipReader::findEntry(const std::string& name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return &e;
    for (const Entry& e : entries_)
        if (equalsIgnoringAsciiCase(e.name, name)) return &e;
    return nullptr;
}

bool ZipReader::openEntry(const std::string& name) {
    if (!open_) return fail("No archive is open");
    closeEntry();
    lastError_.clear();
    const Entry* entry = findEntry(name);
    if (!entry) return fail("No entry \"" + name + "\" in " + archivePath_);
    return openEntryAt(*entry);
}

bool ZipReader::openEntryAt(const Entry& entry) {
    closeEntry();
    // entry must be an element of entries_: its index is derived from its address.
    current_ = static_cast<std::size_t>(&entry - entries_.data());
    unz64_file_pos pos{entry.position, entry.number};
    unz_file_info64 info{};
    int rc = unzGoToFilePos64(unz(handle_), &pos);
    if (rc == UNZ_OK) rc = unzGetCurrentFileInfo64(unz(handle_), &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) return fail("Cannot read entry \"" + entry.name + "\": " + describeCode(rc));
    // Bit 0 of the general-purpose flag marks encryption; such entries are refused before any
    // reading.
    if (info.flag & 1) return fail("Entry \"" + entry.name + "\" is encrypted");
    rc = unzOpenCurrentFile(unz(handle_));
    if (rc != UNZ_OK) return fail("Cannot open entry \"" + entry.name + "\": " + describeCode(rc));
    // The declared size from the directory record; copyCurrent checks it against the limits and
    // against the bytes actually read.
    currentSize_ = info.uncompressed_size;
    rawOpen_ = true;
    entryOpen_ = true;
    return true;
}

void ZipReader::closeRaw() {
    if (rawOpen_) unzCloseCurrentFile(unz(handle_));
    rawOpen_ = false;
}

void ZipReader::closeEntry() {
    closeRaw();
    entryOpen_ = false;
    currentSize_ = 0;
}

std::uint32_t ZipReader::entrySize() const {
    // Gives 0 when no entry is open.
    return entryOpen_ ? static_cast<std::uint32_t>(currentSize_ & 0xFFFFFFFFu) : 0;
}

std::string ZipReader::describeCurrent() const {
    // Needs a valid current_, that is, an entry opened since the directory was listed.
    return "entry \"" + entries_[current_].name + "\" of " + archivePath_;
}

void ZipReader::copyCurrent(std::ostream& out) {
    if (currentSize_ > limits_.maxEntrySize) {
        throw ZipError("The " + describeCurrent() + " unpacks to " + bytes(currentSize_) +
                       ", more than the limit of " + bytes(limits_.maxEntrySize));
    }
    // The remaining budget never wraps below zero: with a total limit of 100, 70 already read and
    // an entry of 40, 40 > 30 throws.
    if (currentSize_ > limits_.maxTotalSize - std::min(totalRead_, limits_.maxTotalSize)) {
        throw ZipError("Unpacking the " + describeCurrent() + " passes the limit of " +
                       bytes(limits_.maxTotalSize) + " for the whole archive");
    }
    // After a completed read the entry stays open but its raw stream is closed; reading again
    // reopens it at its start, and those bytes count toward the total again.
    if (!rawOpen_) {
        unz64_file_pos pos{entries_[current_].position, entries_[current_].number};
        int rc = unzGoToFilePos64(unz(handle_), &pos);
        if (rc == UNZ_OK) rc = unzOpenCurrentFile(unz(handle_));
        if (rc != UNZ_OK) throw ZipError("Cannot reopen the " + describeCurrent() + ": " + describeCode(rc));
        rawOpen_ = true;
    }
    // minizip never unpacks more than the declared size, so the caps checked above bound what is read;
    // the running count still guards the total against a record that lies.
    std::vector<char> block(READ_BLOCK);
    std::uint64_t got = 0;
    for (;;) {
        int n = unzReadCurrentFile(unz(handle_), block.data(), static_cast<unsigned>(block.size()));
        if (n < 0) throw ZipError("Cannot unpack the " + describeCurrent() + ": " + describeCode(n));
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
        totalRead_ += static_cast<std::uint64_t>(n);
        // Checked before writing, so a block that passes a limit never reaches out.
        if (got > limits_.maxEntrySize || totalRead_ > limits_.maxTotalSize)
            throw ZipError("The " + describeCurrent() + " unpacks to more than the size limit");
        out.write(block.data(), n);
        if (!out) throw ZipError("Cannot write the " + describeCurrent());
    }
    // Fewer bytes than declared means the data ended early, even though minizip reported no error.
    if (got != currentSize_) {
        throw ZipError("The " + describeCurrent() + " ends after " + bytes(got) + " of " +
                       bytes(currentSize_));
    }
    // Closing checks the CRC now that the whole entry has been read.
    rawOpen_ = false;
    // rawOpen_ is already false, so a throw here leaves nothing for closeEntry to close a second
    // time.
    int rc = unzCloseCurrentFile(unz(handle_));
    if (rc != UNZ_OK) throw ZipError("The " + describeCurrent() + " is damaged: " + describeCode(rc));
    out.flush();
    if (!out) throw ZipError("Cannot write the " + describeCurrent());
}

// Does nothing when no entry is open. On any failure the entry is closed before the exception is
// passed on, so a later readEntry is a no-op. Returns *this for chaining.
ZipReader& ZipReader::readEntry(std::ostream& out) {
    if (!entryOpen_) return *this;
    try {
        copyCurrent(out);
    } catch (...) {
        closeEntry();
        throw;
    }
    return *this;
}

// Accepts only names that reduce to one path element: "./x.txt" gives "x.txt", while "a/b" throws.
fs::path ZipReader::plainFileName(const std::string& name) {
    const std::optional<fs::path> safe = safeEntryPath(name);
    if (!safe || std::distance(safe->begin(), safe->end()) != 1)
        throw std::invalid_argument("Unsafe file name in the project: \"" + name + "\"");
    return *safe;
}

// Refuses an empty name, a NUL byte, a leading slash or drive letter, and any ".." step; empty and
// "." steps are dropped, so "a//./b\\c" gives a/b/c and "./" gives nothing.
std::optional<fs::path> ZipReader::safeEntryPath(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    if (name.front() == '/' || name.front() == '\\') return std::nullopt;
    auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.size() >= 2 && isLetter(name[0]) && name[1] == ':') return std::nullopt;
    fs::path result;
    std::size_t start = 0;
    // start may equal the size so that the step after a trailing separator is visited; the loop
    // ends when start passes the size.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string step = name.substr(start, end - start);
        if (step == "..") return std::nullopt;
        if (!step.empty() && step != ".") result /= step;
        start = end + 1;
    }
    if (result.empty()) return std::nullopt;
    return result;
}

fs::path ZipReader::targetPathFor(const fs::path& folder, const std::string& name) {
    std::optional<fs::path> relative = safeEntryPath(name);
    if (!relative) throw ZipError("Unsafe entry name refused: \"" + name + "\"");
    std::error_code ec;
    fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) throw ZipError("Cannot resolve the folder " + folder.string() + ": " + ec.message());
    // A root that ends in a separator has an empty last element; dropping it lets the element-wise
    // comparison below line up.
    if (root.filename().empty()) root = root.parent_path();
    // The name itself cannot climb, but a symbolic link already in the folder could lead the file out
    // of it, a dangling one too (writing creates the file it points to). The program never puts links
    // there, so any link on the way is refused.
    fs::path step = root;
    for (const fs::path& part : *relative) {
        step /= part;
        if (fs::is_symlink(fs::symlink_status(step, ec)))
            throw ZipError("Entry \"" + name + "\" passes through the symbolic link " + step.string());
    }
    fs::path target = fs::weakly_canonical(root / *relative, ec);
    if (ec) throw ZipError("Cannot resolve the target of \"" + name + "\": " + ec.message());
    // Every element of root must begin the target, and the target must have at least one more
    // element, so a name that resolves to the root itself is refused.
    auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (r != root.end() || t == target.end())
        throw ZipError("Entry \"" + name + "\" leads out of " + root.string());
    return target;
}

// Two passes: the first checks every target path and declared size, the second unpacks. Folder
// entries create nothing themselves; folders arise from the files' parents.
std::vector<fs::path> ZipReader::extractAll(const fs::path& folder) {
    if (!open_) throw ZipError("No archive is open");
    closeEntry();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw ZipError("Cannot create the folder " + folder.string() + ": " + ec.message());

    // Check every name and the declared sizes first, so that a hostile archive is refused before any
    // of it is written.
    std::vector<fs::path> targets;
    std::uint64_t declaredTotal = 0;
    for (const Entry& entry : entries_) {
        if (entry.folder) continue;
        targets.push_back(targetPathFor(folder, entry.name));
        unz64_file_pos pos{entry.position, entry.number};
        unz_file_info64 info{};
        int rc = unzGoToFilePos64(unz(handle_), &pos);
        if (rc == UNZ_OK)
            rc = unzGetCurrentFileInfo64(unz(handle_), &info, nullptr, 0, nullptr, 0, nullptr, 0);
        if (rc != UNZ_OK) throw ZipError("Cannot read entry \"" + entry.name + "\": " + describeCode(rc));
        if (info.uncompressed_size > limits_.maxEntrySize) {
            throw ZipError("Entry \"" + entry.name + "\" of " + archivePath_ + " unpacks to " +
                           bytes(info.uncompressed_size) + ", more than the limit of " +
                           bytes(limits_.maxEntrySize));
        }
        declaredTotal += info.uncompressed_size;
        // The same remaining budget as in copyCurrent, applied to the running sum of declared
        // sizes.
        if (declaredTotal > limits_.maxTotalSize - std::min(totalRead_, limits_.maxTotalSize)) {
            throw ZipError(archivePath_ + " unpacks to more than the limit of " +
                           bytes(limits_.maxTotalSize));
        }
    }

    // targets holds one path per file entry in directory order, so next stays in step with this
    // loop.
    std::size_t next = 0;
    for (const Entry& entry : entries_) {
        if (entry.folder) continue;
        const fs::path& target = targets[next++];
        // openEntryAt reports through lastError_ instead of throwing, so its message is turned
        // into an exception here.
        if (!openEntryAt(entry)) throw ZipError(lastError_);
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            closeEntry();
            throw ZipError("Cannot create the folder for \"" + entry.name + "\": " + ec.message());
        }
        // trunc replaces a file already at the target.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        try {
            if (!out) throw ZipError("Cannot create " + target.string());
            readEntry(out);
            out.close();
            if (!out) throw ZipError("Cannot write " + target.string());
        } catch (...) {
            closeEntry();
            out.close();
            // The partly written file is removed; a failure to remove it is ignored through ec, so
            // the original exception is the one passed on.
            fs::remove(target, ec);
            throw;
        }
        closeEntry();
    }
    // The written paths in directory order, folders excluded.
    return targets;
}

}  // namespace bw
