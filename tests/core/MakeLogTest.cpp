/*
 * Tests makeLog and the log file helpers. makeLog creates a logs folder under globAppDataDir and
 * opens one file per run, named by LOG_FILE_PATTERN and starting with a "Logging begin" line. It
 * also removes the oldest log files beyond ten and logs each removal. The fixture points
 * globAppDataDir into a scratch folder and detaches the sink after each test. The helpers decide
 * which names count as logs and which file belongs to the previous run.
 */
#include "core/MakeLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "kit/Files.h"
#include "support/LogLines.h"
#include "support/TempDir.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

// Formats t in local time with the same pattern that makeLog uses, so the names made just before
// and after makeLog bound the name it chose.
std::string logNameAt(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, LOG_FILE_PATTERN, &local);
    return name;
}

// Lists every entry in the folder, logs or not, sorted by name, without descending into
// subfolders.
std::vector<std::string> logNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MakeLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedAppData = globAppDataDir;
        globAppDataDir = scratch / "AppData" / "Local" / "BwShowcraft3";
        logs = globAppDataDir / "logs";
    }
    void TearDown() override {
        // The sink writes into scratch, so it is detached before scratch is deleted and before the
        // next test starts.
        if (sink) kit::log::removeSink(sink);
        globAppDataDir = savedAppData;
    }

    // Old runs' logs, one a day in 2020, oldest first.
    std::vector<std::string> oldLogs(int count) {
        std::vector<std::string> names;
        for (int i = 1; i <= count; ++i) {
            char name[64];
            // Each file is day i of January 2020 at the same time of day, so the names sort oldest
            // first.
            std::snprintf(name, sizeof name, "Showcraft.2020.01.%02d-10.00-00.log", i);
            names.push_back(name);
            kit::writeFile(logs / name, "old\n");
        }
        return names;
    }

    // This run's log file (the only name after 2020).
    fs::path newestLog() const { return listLogFiles(logs).back(); }

    TempDir scratch;
    fs::path savedAppData, logs;
    std::shared_ptr<kit::log::Sink> sink;
};

TEST_F(MakeLogTest, FirstRunMakesTheFolderAndOneFileWithTheLineLayout) {
    const std::string before = logNameAt(std::time(nullptr));
    sink = makeLog();
    const std::string after = logNameAt(std::time(nullptr));
    ASSERT_TRUE(sink);

    const auto names = logNamesIn(logs);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(isLogFileName(names[0]));
    // The bounds are built from the same pattern as the file's name, so comparing the strings
    // checks that the name falls between the two times.
    EXPECT_GE(names[0], before);
    EXPECT_LE(names[0], after);

    const auto lines = logLinesOf(logs / names[0]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(hasLogLineLayout(lines[0])) << lines[0];
    EXPECT_NE(lines[0].find(" bw::makeLog["), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].find("] ")), "] Logging begin");
}

TEST_F(MakeLogTest, KeepsTheTenNewestLogFiles) {
    // Twelve old logs plus this run's make thirteen, so three must go to keep ten: old[0] to
    // old[2] are removed, which leaves old[3] as the oldest.
    const auto old = oldLogs(12);
    // Files that are not logs are neither counted nor deleted, whatever their names.
    kit::writeFile(logs / "notes.txt", "x");
    kit::writeFile(logs / "zzz.log", "x");
    kit::writeFile(logs / "Showcraft.2020.01.01-10.00-00.log.bak", "x");
    // A folder with a log file's name is skipped, like the other entries that are not logs.
    fs::create_directory(logs / "Showcraft.2019.01.01-10.00-00.log");

    sink = makeLog();

    const auto kept = listLogFiles(logs);
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front().filename(), old[3]);
    for (const char* other : {"notes.txt", "zzz.log", "Showcraft.2020.01.01-10.00-00.log.bak",
                              "Showcraft.2019.01.01-10.00-00.log"}) {
        EXPECT_TRUE(fs::exists(logs / other)) << other;
    }

    // The three oldest go, newest of them first, each with its entry in the new log.
    const auto lines = logLinesOf(newestLog());
    // The new log holds one "Logging begin" line and three removal lines, in the order old[2],
    // old[1], old[0]; each removal line ends with the name and " removed".
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const std::string expected = " " + old[2 - i] + " removed";
        EXPECT_EQ(lines[i + 1].substr(lines[i + 1].size() - expected.size()), expected);
    }
    // The previous log is the newest one before this run's own file, which here is the last of the
    // old logs.
    EXPECT_EQ(previousLogFile(logs).filename(), old[11]);
}

TEST_F(MakeLogTest, TenOrFewerDeletesNothing) {
    // Nine old logs plus the new one make exactly ten, so no file is removed and the new log holds
    // only its first line.
    oldLogs(9);
    sink = makeLog();
    EXPECT_EQ(listLogFiles(logs).size(), 10u);
    EXPECT_EQ(logLinesOf(newestLog()).size(), 1u);
}

TEST_F(MakeLogTest, FolderThatCannotBeMadeIsNoFailure) {
    kit::writeFile(scratch / "AppData", "a file where a folder should be");
    // makeLog returns without throwing when the logs folder cannot be made under a file, and no
    // folder appears.
    sink = makeLog();
    EXPECT_FALSE(fs::exists(logs));
}

TEST(LogFileNames, OnlyThePatternsNamesCount) {
    EXPECT_TRUE(isLogFileName("Showcraft.2021.03.05-14.07-09.log"));
    // These are rejected for: the wrong case in the prefix, another extension, a one-digit field,
    // a letter in a digit field, an extra suffix, an unrelated name and the empty name.
    for (const char* name : {"showcraft.2021.03.05-14.07-09.log", "Showcraft.2021.03.05-14.07-09.txt",
                             "Showcraft.2021.3.05-14.07-09.log", "Showcraft.2021.03.05-14.07-0x.log",
                             "Showcraft.2021.03.05-14.07-09.log.old", "notes.txt", ""}) {
        EXPECT_FALSE(isLogFileName(name)) << name;
    }
}

TEST(LogFileNames, PreviousLogNeedsTwoLogs) {
    TempDir scratch;
    // With fewer than two log files the result is an empty path, not an error. readme.txt does not
    // count, and a missing folder also gives an empty path.
    EXPECT_TRUE(previousLogFile(scratch.path()).empty());
    kit::writeFile(scratch / "Showcraft.2021.03.05-14.07-09.log", "");
    kit::writeFile(scratch / "readme.txt", "");
    EXPECT_TRUE(previousLogFile(scratch.path()).empty());
    kit::writeFile(scratch / "Showcraft.2021.03.06-08.00-00.log", "");
    EXPECT_EQ(previousLogFile(scratch.path()).filename(), "Showcraft.2021.03.05-14.07-09.log");
    EXPECT_TRUE(previousLogFile(scratch / "missing").empty());
}

}  // namespace
}  // namespace bw::test
