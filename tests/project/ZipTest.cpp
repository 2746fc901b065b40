/*
 * Tests ZipWriter and ZipReader against each other, and against archives built directly with
 * minizip so that names the writer would refuse still reach the reader. The tests cover round
 * trips of text, empty and binary entries, case-blind lookup and folder listing. They also cover
 * extraction of unusual names and the refusal of names or symbolic links that would lead outside
 * the target folder. Damaged archives, size and count limits, write failures, entry dates and two
 * writers on separate threads are checked too. The file helpers read and write whole files, so
 * each test states only the archive contents and the expected result.
 */
#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "project/ZipWriter.h"
#include "support/TempDir.h"
#include "utils/ZipReader.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The ASSERTs here end only this helper, not the calling test, which goes on with whatever was
// written.
void writeArchive(const fs::path& path, const Entries& entries) {
    ZipWriter writer;
    ASSERT_TRUE(writer.open(path));
    for (const auto& [name, data] : entries) {
        ASSERT_TRUE(writer.openEntry(name)) << name << ": " << writer.lastError();
        std::istringstream in(data);
        // Each entry's data is fed to the writer as a stream.
        writer.writeEntry(in);
    }
    // The archive is complete only after close.
    writer.close();
}

// Writes names exactly as given, bypassing the writer's own checks, to build hostile archives.
void writeRawArchive(const fs::path& path, const Entries& entries) {
    // APPEND_STATUS_CREATE makes a new archive file.
    zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, data] : entries) {
        // The zeroed info gives entries no date and no attributes.
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Uses EXPECT so a value can still be returned. After a failed open the read yields an empty
// string, as the closed-reader checks show.
std::string readEntry(ZipReader& reader, const std::string& name) {
    EXPECT_TRUE(reader.openEntry(name)) << name << ": " << reader.lastError();
    std::ostringstream out;
    reader.readEntry(out);
    return out.str();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode and istreambuf_iterator keep every byte, "\r\n" included.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// Bytes that do not compress, every value from 0 to 255 among them.
std::string binaryData(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return data;
}

// Returns each file path relative to root, with forward slashes and sorted, so it can prove
// nothing was written outside the expected places.
std::vector<std::string> filesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) files.push_back(e.path().lexically_relative(root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ZipTest, RoundTripKeepsEveryEntryInOrder) {
    test::TempDir dir;
    const std::string binary = binaryData(5000);  // 2048 + 2048 + 904 through the writer's block
    writeArchive(dir / "a.zip", {{"project.bw3", "{\"formatVersion\": 4}\n"},
                                 {"music.mp3", binary},
                                 {"empty.txt", ""},
                                 {"/\\images/pic.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)}});

    ZipReader reader;
    ASSERT_TRUE(reader.open(dir / "a.zip")) << reader.lastError();
    EXPECT_EQ(reader.getFiles(),
              (std::vector<std::string>{"project.bw3", "music.mp3", "empty.txt", "images/pic.png"}));
    // No folder is listed unless a folder entry was written.
    EXPECT_TRUE(reader.getFolders().empty());

    EXPECT_EQ(readEntry(reader, "project.bw3"), "{\"formatVersion\": 4}\n");
    EXPECT_EQ(readEntry(reader, "music.mp3"), binary);
    // entrySize reports on the entry that was opened last.
    EXPECT_EQ(reader.entrySize(), 5000u);
    EXPECT_EQ(readEntry(reader, "empty.txt"), "");
    EXPECT_EQ(reader.entrySize(), 0u);
    EXPECT_EQ(readEntry(reader, "images/pic.png"), std::string("\x89PNG\r\n\x1a\n\0\0", 10));

    // Reading the same entry again delivers it whole once more.
    reader.openEntry("music.mp3");
    std::ostringstream first, second;
    // readEntry returns the reader, which allows the chained call. The second read starts the
    // entry over.
    reader.readEntry(first).readEntry(second);
    EXPECT_EQ(second.str(), binary);
}

TEST(ZipTest, ListsFoldersApartAndLooksNamesUpIgnoringCase) {
    test::TempDir dir;
    // The name with a trailing slash is a folder entry and is listed apart from the files.
    writeArchive(dir / "a.zip", {{"images/", ""}, {"images/a.png", "A"}, {"Readme.TXT", "x"}});
    writeRawArchive(dir / "cases.zip", {{"same.txt", "lower"}, {"SAME.txt", "upper"}});
    writeArchive(dir / "empty.zip", {});

    ZipReader reader;
    ASSERT_TRUE(reader.open(dir / "a.zip"));
    EXPECT_EQ(reader.getFolders(), std::vector<std::string>{"images/"});
    EXPECT_EQ(reader.getFiles(), (std::vector<std::string>{"images/a.png", "Readme.TXT"}));
    // Written as "Readme.TXT" and found under other letter case.
    EXPECT_EQ(readEntry(reader, "README.txt"), "x");

    std::ostringstream untouched;
    // A failed open leaves no entry open, and reading then writes nothing.
    EXPECT_FALSE(reader.openEntry("missing.txt"));
    EXPECT_FALSE(reader.isEntryOpen());
    reader.readEntry(untouched);
    EXPECT_EQ(untouched.str(), "");

    ASSERT_TRUE(reader.open(dir / "cases.zip"));        // reopening closes the first archive
    EXPECT_EQ(readEntry(reader, "SAME.txt"), "upper");  // an exact match wins over a case-blind one
    EXPECT_EQ(readEntry(reader, "same.txt"), "lower");

    ASSERT_TRUE(reader.open(dir / "empty.zip")) << reader.lastError();
    EXPECT_TRUE(reader.getFiles().empty());
    EXPECT_TRUE(reader.getFolders().empty());

    // A reader that was never opened refuses entries and reads nothing.
    ZipReader closed;
    EXPECT_FALSE(closed.openEntry("images/a.png"));
    closed.readEntry(untouched);
    EXPECT_EQ(untouched.str(), "");
}

TEST(ZipTest, ExtractsOddNamesIntoTheirFolders) {
    test::TempDir dir;
    const std::string longName = "deep/" + std::string(200, 'n') + "/" + std::string(120, 'm') + ".bin";
    const Entries entries = {{"project.bw3", "doc"},
                             {"images/\xC5\x81\xC3\xB3"
                              "d\xC5\xBA ~ caf\xC3\xA9.png",
                              "utf8"},
                             {"images/\xE6\x97\xA5\xE6\x9C\xAC.png", "cjk"},
                             {"m\xFCsic (latin1) #1 & 50%.mp3", "latin1"},
                             {"two..dots...txt", "dots"},
                             {".hidden", "h"},
                             {longName, binaryData(3000)}};
    writeArchive(dir / "a.zip", entries);

    ZipReader reader;
    ASSERT_TRUE(reader.open(dir / "a.zip"));
    EXPECT_EQ(readEntry(reader, longName), binaryData(3000));  // longer than minizip's own lookup allows
    // Returns the written paths in archive order, each the target joined with the entry name.
    const std::vector<fs::path> written = reader.extractAll(dir / "out");
    ASSERT_EQ(written.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(written[i], dir / "out" / entries[i].first);
        EXPECT_EQ(readFile(dir / "out" / entries[i].first), entries[i].second) << entries[i].first;
    }
}

TEST(ZipTest, HostileNamesAreRefusedOrKeptInside) {
    struct Case {
        std::string name;
        std::optional<std::string> inside;  // where it lands under the target, or nothing when refused
    };
    // Refused names include any parent step, even one that ends inside, such as images/../pic.png.
    // Roots, server paths, drive letters and "." are refused too. A backslash as separator, "./"
    // and "//" are normalized, and dots within a name are kept.
    const std::vector<Case> cases = {
        {"../evil.txt", std::nullopt},
        {"images/../../evil.txt", std::nullopt},
        {"images/../pic.png", std::nullopt},
        {"./../evil.txt", std::nullopt},
        {"..", std::nullopt},
        {"/tmp/evil.txt", std::nullopt},
        {"//server/share/evil.txt", std::nullopt},
        {"\\evil.txt", std::nullopt},
        {"..\\evil.txt", std::nullopt},
        {"images\\..\\..\\evil.txt", std::nullopt},
        {"C:/evil.txt", std::nullopt},
        {"c:evil.txt", std::nullopt},
        {"C:\\Windows\\evil.txt", std::nullopt},
        {".", std::nullopt},
        {"images\\pic.png", "images/pic.png"},
        {"images/./pic.png", "images/pic.png"},
        {"images//pic.png", "images/pic.png"},
        {"..pic..png", "..pic..png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps one case's files from passing another's check.
        test::TempDir dir;
        // good.txt comes first, so a refusal made only after writing would leave it behind.
        writeRawArchive(dir / "a.zip", {{"good.txt", "good"}, {c.name, "payload"}});
        ZipReader reader;
        ASSERT_TRUE(reader.open(dir / "a.zip"));
        if (c.inside) {
            reader.extractAll(dir / "out");
            EXPECT_EQ(readFile(dir / "out" / *c.inside), "payload");
        } else {
            EXPECT_THROW(reader.extractAll(dir / "out"), ZipError);
            // The static check of a single name refuses it too.
            EXPECT_THROW(ZipReader::targetPathFor(dir / "out", c.name), ZipError);
            // Refused before anything is written, so not even the harmless entry is there.
            EXPECT_FALSE(fs::exists(dir / "out" / "good.txt"));
        }
        // Nothing may appear anywhere under the temporary folder except the archive and files
        // under out/.
        for (const std::string& file : filesUnder(dir.path()))
            EXPECT_TRUE(file == "a.zip" || file.starts_with("out/")) << file;
    }

    // The writer refuses such names at openEntry, including "//", which is only separators.
    ZipWriter writer;
    test::TempDir dir;
    ASSERT_TRUE(writer.open(dir / "w.zip"));
    EXPECT_FALSE(writer.openEntry("images/../../evil.txt"));
    EXPECT_FALSE(writer.openEntry("C:/evil.txt"));
    EXPECT_FALSE(writer.openEntry("//"));
}

TEST(ZipTest, SymbolicLinkInTheTargetCannotLeadOut) {
    test::TempDir dir;
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "elsewhere");
    // A folder link and a file link already in the target both point to elsewhere, while the entry
    // names themselves are plain.
    fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "images");
    fs::create_symlink(dir / "elsewhere" / "doc.txt", dir / "out" / "project.bw3");
    writeArchive(dir / "a.zip", {{"images/pic.png", "x"}, {"project.bw3", "y"}});

    for (const std::string name : {"images/pic.png", "project.bw3"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ZipReader::targetPathFor(dir / "out", name), ZipError);
    }
    ZipReader reader;
    ASSERT_TRUE(reader.open(dir / "a.zip"));
    EXPECT_THROW(reader.extractAll(dir / "out"), ZipError);
    // Nothing reached the folder the links point to.
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(ZipTest, DamagedArchivesGiveAClearError) {
    test::TempDir dir;
    // 20000 bytes that do not compress make each entry's stored data large enough for the cuts
    // below to land in it.
    const std::string data = binaryData(20000);
    writeArchive(dir / "good.zip", {{"first.bin", data}, {"second.bin", data}});
    const std::string good = readFile(dir / "good.zip");

    // Cutting the file in half loses the end record that minizip locates entries from.
    writeFile(dir / "half.zip", good.substr(0, good.size() / 2));
    // The end record kept, the middle cut out: the directory points past what is there.
    writeFile(dir / "holed.zip", good.substr(0, 100) + good.substr(good.size() - 200));
    writeFile(dir / "text.zip", "this is not a zip archive\n");
    writeFile(dir / "empty.zip", "");
    // missing.zip is never created.
    for (const char* name : {"half.zip", "holed.zip", "text.zip", "empty.zip", "missing.zip"}) {
        SCOPED_TRACE(name);
        ZipReader reader;
        EXPECT_FALSE(reader.open(dir / name));
        EXPECT_FALSE(reader.isOpen());
        EXPECT_NE(reader.lastError(), "");
        EXPECT_TRUE(reader.getFiles().empty());
        // A reader whose open failed throws on extraction instead of returning an empty list.
        EXPECT_THROW(reader.extractAll(dir / "out"), ZipError);
    }

    // Flipped bytes inside the second entry's compressed data: the directory is sound, the data not.
    std::string damaged = good;
    // The first match is the name in the second entry's local header, which comes before its data
    // and before the central directory. Bytes 200 to 259 past it lie inside its compressed data.
    const std::size_t secondStart = damaged.find("second.bin");
    ASSERT_NE(secondStart, std::string::npos);
    for (std::size_t i = secondStart + 200; i < secondStart + 260; ++i) damaged[i] ^= 0x5A;
    writeFile(dir / "damaged.zip", damaged);

    ZipReader reader;
    ASSERT_TRUE(reader.open(dir / "damaged.zip"));
    EXPECT_EQ(readEntry(reader, "first.bin"), data);
    ASSERT_TRUE(reader.openEntry("second.bin"));
    std::ostringstream out;
    EXPECT_THROW(reader.readEntry(out), ZipError);
    // A failed read closes the entry.
    EXPECT_FALSE(reader.isEntryOpen());
    EXPECT_THROW(reader.extractAll(dir / "out"), ZipError);
    // The first entry is fully written before the second one fails.
    EXPECT_EQ(readFile(dir / "out" / "first.bin"), data);
    EXPECT_FALSE(fs::exists(dir / "out" / "second.bin"));  // no partial file left behind
}

TEST(ZipTest, SizeAndCountCapsStopUnpacking) {
    test::TempDir dir;
    writeArchive(dir / "a.zip", {{"small.txt", "ok"}, {"big.bin", std::string(5000, 'z')}});

    // The per-entry cap is one byte below big.bin's 5000.
    ZipReader perEntry(ZipLimits{.maxEntries = 10, .maxEntrySize = 4999, .maxTotalSize = 1 << 20});
    ASSERT_TRUE(perEntry.open(dir / "a.zip"));
    ASSERT_TRUE(perEntry.openEntry("big.bin"));
    std::ostringstream out;
    EXPECT_THROW(perEntry.readEntry(out), ZipError);
    EXPECT_EQ(out.str(), "");  // refused on the declared size, before unpacking
    EXPECT_THROW(perEntry.extractAll(dir / "out"), ZipError);
    // small.txt comes first in the archive yet is not written, so the declared sizes are checked
    // before anything is extracted.
    EXPECT_FALSE(fs::exists(dir / "out" / "small.txt"));

    // 5002 is exactly 5000 plus 2, so one read of each entry fits.
    ZipReader total(ZipLimits{.maxEntries = 10, .maxEntrySize = 5000, .maxTotalSize = 5002});
    ASSERT_TRUE(total.open(dir / "a.zip"));
    EXPECT_EQ(readEntry(total, "big.bin").size(), 5000u);
    EXPECT_EQ(readEntry(total, "small.txt"), "ok");
    ASSERT_TRUE(total.openEntry("small.txt"));
    EXPECT_THROW(total.readEntry(out), ZipError);  // reading it twice unpacks 5004 bytes in all
    // The same reader has already used up its total, so extraction fails as well.
    EXPECT_THROW(total.extractAll(dir / "out"), ZipError);
    ASSERT_TRUE(total.open(dir / "a.zip"));  // opening again starts the count afresh
    EXPECT_EQ(total.extractAll(dir / "out").size(), 2u);

    // Two entries exceed a count cap of one, so the open itself fails. The other limits keep their
    // defaults.
    ZipReader count(ZipLimits{.maxEntries = 1});
    EXPECT_FALSE(count.open(dir / "a.zip"));
    EXPECT_NE(count.lastError().find("limit"), std::string::npos);
}

TEST(ZipTest, WriterReportsFailures) {
    test::TempDir dir;
    ZipWriter writer;
    EXPECT_FALSE(writer.open(dir / "no-such-folder" / "a.zip"));
    // With no archive open, no entry can be opened.
    EXPECT_FALSE(writer.openEntry("a.txt"));
    // Passing true fails when the file does not exist.
    EXPECT_FALSE(writer.open(dir / "absent.zip", true));

    // A stream that never opened must not turn into an empty entry that looks fine.
    ASSERT_TRUE(writer.open(dir / "a.zip"));
    ASSERT_TRUE(writer.openEntry("missing.png"));
    std::ifstream missing(dir / "missing.png", std::ios::binary);
    EXPECT_THROW(writer.writeEntry(missing), ZipError);
    writer.close();

    // On Linux, every write to /dev/full fails with no space left.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
    ZipWriter full;
    ASSERT_TRUE(full.open("/dev/full"));
    ASSERT_TRUE(full.openEntry("data.bin"));
    std::istringstream in(binaryData(100000));
    // The failure may come from writeEntry or only at close, depending on buffering, so both are
    // inside one check.
    EXPECT_THROW(
        {
            full.writeEntry(in);
            full.close();
        },
        ZipError);
}

TEST(ZipTest, WriterDatesEntriesAndFinishesWhenDestroyed) {
    test::TempDir dir;
    const std::time_t before = std::time(nullptr);
    {
        ZipWriter writer;
        ASSERT_TRUE(writer.open(dir / "a.zip"));
        ASSERT_TRUE(writer.openEntry("a.txt"));
        std::istringstream in("left open");
        writer.writeEntry(in);
    }
    const std::time_t after = std::time(nullptr);

    ZipReader reader;
    ASSERT_TRUE(reader.open(dir / "a.zip"));
    EXPECT_EQ(readEntry(reader, "a.txt"), "left open");

    unzFile unz = unzOpen64((dir / "a.zip").string().c_str());
    ASSERT_NE(unz, nullptr);
    unz_file_info64 info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(unz, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    unzClose(unz);
    std::tm stamp{};
    stamp.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    stamp.tm_min = static_cast<int>(info.tmu_date.tm_min);
    stamp.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    stamp.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    stamp.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    // minizip keeps the full year, and std::tm counts years from 1900.
    stamp.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    // A value of -1 lets mktime decide daylight saving from the local rules.
    stamp.tm_isdst = -1;
    const std::time_t written = std::mktime(&stamp);
    EXPECT_GE(written, before - 2);  // zip dates count in steps of two seconds
    EXPECT_LE(written, after);
}

TEST(ZipTest, TwoWritersOnTwoThreadsAtOnce) {
    test::TempDir dir;
    // Each thread builds its own archive. A failure returns quietly, and the count check below
    // catches it.
    auto build = [&](const std::string& archive, char fill) {
        ZipWriter writer;
        if (!writer.open(dir / archive)) return;
        for (int i = 0; i < 40; ++i) {
            if (!writer.openEntry("images/" + std::to_string(i) + ".png")) return;
            // Entry i holds 3000+i fill bytes and then i*50 noise bytes, so for i=39 that is 3039
            // plus 1950.
            std::istringstream in(std::string(3000 + i, fill) + binaryData(i * 50));
            writer.writeEntry(in);
        }
        writer.close();
    };
    std::thread a(build, "a.zip", 'a');
    std::thread b(build, "b.zip", 'b');
    a.join();
    b.join();

    // Every entry of both archives must come back exactly, which shows the two writers did not mix
    // their data.
    for (auto [archive, fill] : {std::pair{"a.zip", 'a'}, std::pair{"b.zip", 'b'}}) {
        ZipReader reader;
        ASSERT_TRUE(reader.open(dir / archive)) << reader.lastError();
        ASSERT_EQ(reader.getFiles().size(), 40u);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(readEntry(reader, "images/" + std::to_string(i) + ".png"),
                      std::string(3000 + i, fill) + binaryData(i * 50));
    }
}

}  // namespace
}  // namespace bw
