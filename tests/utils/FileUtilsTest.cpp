/*
 * Checks the file helpers. They tell image and audio files apart by name, read and step the " -
 * NN" number suffix, find a free numbered name on disk, sort paths by file name, make random names
 * and log a folder's contents. Tests that touch the disk work inside a TempDir made per test or
 * per case. The logging tests capture entries in a memory sink installed for each test.
 */
#include "utils/FileUtils.h"

#include "kit/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace bw::utils {
namespace {

void touch(const fs::path& p) {
    // Writes one byte so the path exists as a regular file.
    std::ofstream(p) << "x";
}

struct KindCase {
    const char* path;
    bool image;
    bool audio;
};

TEST(FileKind, ImageAndAudioTestsLookAtTheLowerCasedLastExtension) {
    // The extension is what follows the last dot of the last path component, lower-cased before
    // lookup. ".png" counts as an image, unlike std::filesystem::path::extension, which gives it
    // none. "photo.", "dir/" and "pics.png/readme" have no extension, and "photo.jpgx" matches no
    // entry.
    const KindCase cases[] = {
        {"PHOTO.JPG", true, false},   {"photo.Jpeg", true, false}, {"clip.OGG", false, true},
        {"song.mp3", false, true},    {"a/b/x.3GP2", false, true}, {"photo.jpg.txt", false, false},
        {"photo.", false, false},     {"photo", false, false},     {".png", true, false},
        {"", false, false},           {"dir/", false, false},      {"pics.png/readme", false, false},
        {"photo.jpgx", false, false}, {"..", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isImageFile(c.path), c.image) << c.path;
        EXPECT_EQ(isAudioFile(c.path), c.audio) << c.path;
    }
    EXPECT_EQ(imageExtensions().size(), 17u);
    EXPECT_EQ(audioExtensions().size(), 22u);
}

TEST(FileKind, OnlyTheNameCountsNotWhatIsThere) {
    test::TempDir dir;
    fs::create_directory(dir / "x.png");
    EXPECT_TRUE(isImageFile(dir / "x.png"));
}

TEST(FileKind, HasExtensionIsExact) {
    // Unlike the kind checks, this compares without lower-casing and only against the last
    // extension.
    EXPECT_FALSE(hasExtension("show.BWP", "bwp"));
    EXPECT_TRUE(hasExtension("show.bwp", "bwp"));
    EXPECT_TRUE(hasExtension("dir/show.qpp", "qpp"));
    EXPECT_FALSE(hasExtension("show.bwp.bak", "bwp"));
    EXPECT_FALSE(hasExtension("show.bwp/inner", "bwp"));
    EXPECT_FALSE(hasExtension("showbwp", "bwp"));
}

TEST(NumberSuffix, ReadsOnlyTheExactForm) {
    const std::pair<const char*, int> cases[] = {
        {"a - 05", 5}, {" - 42", 42},  {"photo - 00", 0}, {"photo - 99", 99}, {"a - 5", -1},
        {"a-05", -1},  {"a - 5x", -1}, {"a -05", -1},     {"", -1},           {"- 05", -1},
    };
    for (const auto& [stem, value] : cases) {
        // A suffix is a space, a hyphen, a space and exactly two digits ending the stem. The value
        // is those digits, with -1 for any other form, and hasNumberSuffix is true exactly when
        // the value is 0 or more.
        EXPECT_EQ(numberSuffix(stem), value) << stem;
        EXPECT_EQ(hasNumberSuffix(stem), value >= 0) << stem;
    }
}

TEST(NextNumberedPath, StepsThroughTheSeriesWithoutTouchingTheDisk) {
    const std::pair<fs::path, fs::path> cases[] = {
        {"song.mp3", "song - 01.mp3"},
        {"song - 00.mp3", "song - 01.mp3"},
        {"song - 05.mp3", "song - 06.mp3"},
        {"song - 99.mp3", "song - 99 - 01.mp3"},
        {"/a/b.c/song - 41.mp3", "/a/b.c/song - 42.mp3"},
        {"readme", "readme - 01"},
    };
    // Without a suffix, " - 01" is added before the extension; with one, the number goes up by
    // one. 99 starts a nested series by adding " - 01" after it. Dots in folder names are not
    // taken for the extension.
    for (const auto& [in, out] : cases) EXPECT_EQ(nextNumberedPath(in), out) << in;
}

TEST(UniquePath, FindsTheLowestFreeNameOfTheRightSeries) {
    struct Case {
        std::vector<std::string> existing;  // the first one is the path asked about
        std::string expected;
    };
    const Case cases[] = {
        {{"clip.mp3"}, "clip - 01.mp3"},
        {{"readme"}, "readme - 01"},
        {{"photo.png", "photo - 01.png", "photo - 02.png"}, "photo - 03.png"},
        {{"photo - 07.png"}, "photo - 01.png"},
        {{"photo - 07.png", "photo - 01.png", "photo - 02.png"}, "photo - 03.png"},
        {{"photo - 07.png", "photo - 07 - 01.png"}, "photo - 07 - 02.png"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        for (const auto& name : c.existing) touch(dir / name);
        // With only "photo - 07.png" present, the search starts over at "photo - 01.png". Once
        // "photo - 07 - 01.png" exists, the answer stays in that nested series.
        EXPECT_EQ(uniquePath(dir / c.existing.front()), dir / c.expected) << c.existing.front();
    }
}

TEST(UniquePath, GoesOnBelowAFullSeries) {
    test::TempDir dir;
    touch(dir / "photo.png");
    for (int i = 1; i <= 99; ++i)
        touch(dir / ("photo - " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png"));
    // With 01 to 99 all taken, the next name opens a nested series that starts at 00, not 01.
    EXPECT_EQ(uniquePath(dir / "photo.png"), dir / "photo - 99 - 00.png");
}

TEST(UniquePath, ADanglingLinkTakesItsName) {
    test::TempDir dir;
    touch(dir / "clip.mp3");
    // The link points to nothing yet still takes up its name, so 01 counts as taken.
    fs::create_symlink(dir / "gone", dir / "clip - 01.mp3");
    EXPECT_EQ(uniquePath(dir / "clip.mp3"), dir / "clip - 02.mp3");
}

TEST(SortPaths, SortsByUpperCasedNameOnly) {
    std::vector<fs::path> paths = {"/z/b.png", "/a/_c.png", "/m/A.png", "ab", "a"};
    // Only file names count, upper-cased and compared byte by byte: "A", "A.PNG", "AB", "B.PNG",
    // "_C.PNG". Here "." sorts before letters and "_" after capitals.
    sortPaths(paths);
    const std::vector<fs::path> expected = {"a", "/m/A.png", "ab", "/z/b.png", "/a/_c.png"};
    EXPECT_EQ(paths, expected);

    EXPECT_TRUE(compareFileNames("x/b.png", "a/_c.png"));
    // Names equal after upper-casing compare equal, so neither goes first.
    EXPECT_FALSE(compareFileNames("a.png", "A.PNG"));
    EXPECT_FALSE(compareFileNames("A.PNG", "a.png"));
    EXPECT_TRUE(compareFileNames("z", "\xC3\xA4"));  // bytes from 0x80 up sort last
}

TEST(SortPaths, LogFileNamesComeOutOldestFirst) {
    std::vector<fs::path> paths = {
        "logs/Showcraft.2021.03.05-14.07-09.log",
        "logs/Showcraft.2020.12.31-23.59-59.log",
        "logs/Showcraft.2021.03.05-09.30-00.log",
        "logs/Showcraft.2021.03.05-14.07-08.log",
    };
    sortPaths(paths);
    // The fixed-width timestamps in these names make text order the same as time order.
    EXPECT_EQ(paths[0].filename(), "Showcraft.2020.12.31-23.59-59.log");
    EXPECT_EQ(paths[1].filename(), "Showcraft.2021.03.05-09.30-00.log");
    EXPECT_EQ(paths[2].filename(), "Showcraft.2021.03.05-14.07-08.log");
    EXPECT_EQ(paths[3].filename(), "Showcraft.2021.03.05-14.07-09.log");
}

TEST(RandomString, DrawsTheRequestedCountFromTheAlphabet) {
    EXPECT_EQ(randomString(0), "");
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string s = randomString(10);
    ASSERT_EQ(s.size(), 10u);
    // The alphabet holds the 62 digits and upper- and lower-case letters.
    for (char c : s) EXPECT_NE(alphabet.find(c), std::string::npos) << c;
    // Names of temporary folders must differ between calls (and runs): no fixed, unseeded sequence.
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) names.insert(randomString(10));
    EXPECT_EQ(names.size(), 20u);
}

class LogDirList : public ::testing::Test {
protected:
    // The sink is declared before the scoped registration, so it already exists when the
    // registration is built from it.
    std::shared_ptr<kit::log::MemorySink> sink = std::make_shared<kit::log::MemorySink>();
    kit::log::ScopedSink scoped{sink};
};

TEST_F(LogDirList, WritesOneEntryForWhatIsNoReadableFolder) {
    test::TempDir dir;
    touch(dir / "file.txt");
    fs::create_directory(dir / "empty");
    for (const fs::path& p : {dir / "missing", dir / "file.txt", dir / "empty"}) {
        sink->clear();
        // A missing path, a plain file and an empty folder each produce exactly one Info entry
        // naming the path.
        logDirList(p);
        const auto entries = sink->entries();
        ASSERT_EQ(entries.size(), 1u) << p;
        EXPECT_EQ(entries[0].message, ":\n|       | dir list: " + p.string());
        EXPECT_EQ(entries[0].function, "bw::utils::logDirList");
        EXPECT_EQ(entries[0].level, kit::log::Level::Info);
    }
}

TEST_F(LogDirList, ListsEveryEntryWithItsFullPath) {
    test::TempDir dir;
    touch(dir / "a.png");
    touch(dir / "b.png");
    logDirList(dir.path());
    const auto messages = sink->messages();
    ASSERT_EQ(messages.size(), 2u);
    const std::string cont = "\n|       | ";
    const std::string a = (dir / "a.png").string() + cont;
    const std::string b = (dir / "b.png").string() + cont;
    // The second message lists each entry's full path, each followed by the cont string. Both
    // orders are accepted because directory iteration order is not specified.
    EXPECT_TRUE(messages[1] == "files: " + cont + a + b || messages[1] == "files: " + cont + b + a)
        << messages[1];
}

}  // namespace
}  // namespace bw::utils
