#include "project/ZipWriter.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <istream>

namespace bw {

namespace {

zipFile zf(void* handle) {
    return static_cast<zipFile>(handle);
}

// Entries are written without the zip64 extension, so each must stay below 4 GiB.
constexpr std::uint64_t MAX_ENTRY_BYTES = 0xFFFFFFFEu;
constexpr std::size_t WRITE_BLOCK = 2048;

// The local time now as minizip's date fields. localtime_r, because several save threads may date
// entries at the same moment.
void fillDateNow(tm_zip& date) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    date.tm_sec = static_cast<uInt>(local.tm_sec);
    date.tm_min = static_cast<uInt>(local.tm_min);
    date.tm_hour = static_cast<uInt>(local.tm_hour);
    date.tm_mday = static_cast<uInt>(local.tm_mday);
    date.tm_mon = static_cast<uInt>(local.tm_mon);
    date.tm_year = static_cast<uInt>(local.tm_year);
}

}  // namespace

ZipWriter::~ZipWriter() {
    try {
        close();
    } catch (const ZipError&) {
        // Nothing can be told from a destructor; callers that need to know call close().
    }
}

bool ZipWriter::fail(std::string message) {
    lastError_ = std::move(message);
    return false;
}

bool ZipWriter::open(const std::filesystem::path& archive, bool append) {
    close();
    lastError_.clear();
    archivePath_ = archive.string();
    handle_ = zipOpen64(archivePath_.c_str(), append ? APPEND_STATUS_ADDINZIP : APPEND_STATUS_CREATE);
    if (!handle_) return fail("Cannot " + std::string(append ? "open" : "create") + " " + archivePath_);
    return true;
}

void ZipWriter::close() {
    if (!handle_) return;
    // The directory is written even when the last entry could not be finished, so that what was
    // written before stays readable; the first failure is the one reported.
    std::string error;
    try {
        closeEntry();
    } catch (const ZipError& e) {
        error = e.what();
    }
    int rc = zipClose(zf(handle_), nullptr);
    handle_ = nullptr;
    if (error.empty() && rc != ZIP_OK) error = "Cannot finish the archive " + archivePath_;
    if (!error.empty()) throw ZipError(error);
}

bool ZipWriter::openEntry(const std::string& name) {
    if (!handle_) return fail("No archive is open");
    closeEntry();
    lastError_.clear();
    std::string stored = name.substr(std::min(name.find_first_not_of("/\\"), name.size()));
    if (!ZipReader::safeEntryPath(stored)) return fail("Entry name refused: \"" + name + "\"");

    zip_fileinfo info{};
    fillDateNow(info.tmz_date);
    info.dosDate = 0;
    info.internal_fa = 0;
    info.external_fa = 0;
    int rc = zipOpenNewFileInZip64(zf(handle_), stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
    if (rc != ZIP_OK) return fail("Cannot add \"" + stored + "\" to " + archivePath_);
    entryOpen_ = true;
    entryName_ = stored;
    entryWritten_ = 0;
    entryCrc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    return true;
}

void ZipWriter::closeEntry() {
    if (!entryOpen_) return;
    entryOpen_ = false;
    // Finishing flushes the last deflated data and writes the entry's sizes and CRC.
    if (zipCloseFileInZip(zf(handle_)) != ZIP_OK)
        throw ZipError("Cannot finish \"" + entryName_ + "\" in " + archivePath_);
}

ZipWriter& ZipWriter::writeEntry(std::istream& in) {
    if (!entryOpen_) return *this;
    // A stream that failed to open would otherwise leave an empty entry that looks like a good one.
    if (in.bad() || (in.fail() && !in.eof()))
        throw ZipError("Cannot read the data for \"" + entryName_ + "\" in " + archivePath_);
    char block[WRITE_BLOCK];
    while (in.good()) {
        in.read(block, sizeof block);
        std::streamsize count = in.gcount();
        if (in.bad()) throw ZipError("Cannot read the data for \"" + entryName_ + "\" in " + archivePath_);
        if (count <= 0) break;
        writeBlock(block, static_cast<size_t>(count));
    }
    return *this;
}

ZipWriter& ZipWriter::writeEntry(std::string_view bytes) {
    if (!entryOpen_) return *this;
    // Bytes already in memory go in large pieces: there is nothing to buffer.
    constexpr size_t piece = size_t(1) << 20;
    for (size_t at = 0; at < bytes.size(); at += piece)
        writeBlock(bytes.data() + at, std::min(piece, bytes.size() - at));
    return *this;
}

void ZipWriter::writeBlock(const char* data, size_t count) {
    entryWritten_ += static_cast<std::uint64_t>(count);
    if (entryWritten_ > MAX_ENTRY_BYTES)
        throw ZipError("\"" + entryName_ + "\" is too large for " + archivePath_ + " (4 GiB at most)");
    if (zipWriteInFileInZip(zf(handle_), data, static_cast<unsigned>(count)) != ZIP_OK)
        throw ZipError("Cannot write \"" + entryName_ + "\" to " + archivePath_);
    entryCrc_ = static_cast<std::uint32_t>(
        crc32(entryCrc_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(count)));
}

}  // namespace bw
