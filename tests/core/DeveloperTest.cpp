/*
 * Checks that Developer::loadDeveloperConfig reads developer.cfg from globAppDataDir into four
 * static switches. Keys match in any case, 1 and 0 count as booleans, other values leave a switch
 * off, and comments are allowed. An empty file, a syntax error, a non-object root or an unreadable
 * path logs a failure naming the exception type. Each case points globAppDataDir at a fresh
 * temporary folder and captures the log in a memory sink. A final test checks that utils::safeGet
 * finds keys in any case and falls back to the default.
 */
#include "core/Developer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "support/TempDir.h"
#include "utils/SafeGet.h"

namespace bw::test {
namespace {

// A snapshot of the four static switches. The defaulted comparison lets EXPECT_EQ compare all four
// at once.
struct Switches {
    bool debugExport, advancedKxConfig, firmwareFromFile, debugDisplayFps;
    bool operator==(const Switches&) const = default;
};

Switches current() {
    return {Developer::debugExport, Developer::advancedKxConfig, Developer::firmwareFromFile,
            Developer::debugDisplayFps};
}

// Runs before each load, so any switch the loader does not set reads as off. The "not booleans"
// case depends on this.
void switchAllOff() {
    Developer::debugExport = Developer::advancedKxConfig = false;
    Developer::firmwareFromFile = Developer::debugDisplayFps = false;
}

// rfind from position 0 matches only at the start of the message.
bool anyStartsWith(const std::vector<std::string>& messages, const std::string& prefix) {
    for (const auto& m : messages) {
        if (m.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no developer.cfg
    Switches expected;
    bool errorLogged;
};

TEST(Developer, ReadsTheSwitchesFromTheDeveloperFile) {
    const std::vector<Case> cases = {
        {"no file", std::nullopt, {false, false, false, false}, false},
        {"frame rate only", R"({ "debugDisplayFps": true })", {false, false, false, true}, false},
        {"all on, with a comment",
         "// switches\n{ \"debugExport\": true, \"advancedKxConfig\": true, \"firmwareFromFile\": true, "
         "\"debugDisplayFps\": true }",
         {true, true, true, true},
         false},
        {"keys in other capitals, 1 and 0",
         R"({ "DEBUGEXPORT": 1, "AdvancedKxConfig": true, "firmwarefromfile": 0, "debugDisplayFps": false })",
         {true, true, false, false},
         false},
        {"values that are not booleans stay off",
         R"({ "debugExport": "yes", "debugDisplayFps": 2 })",
         {false, false, false, false},
         false},
        {"empty file", "", {false, false, false, false}, true},
        {"syntax error", R"({ "debugExport": true, )", {false, false, false, false}, true},
        {"root is not an object", "true", {false, false, false, false}, true},
    };

    // globAppDataDir is program-wide. It is restored right after the load, before any expectation
    // can end the iteration.
    for (const auto& c : cases) {
        TempDir scratch;
        const auto savedAppData = globAppDataDir;
        globAppDataDir = scratch.path();
        if (c.file) kit::writeFile(scratch / "developer.cfg", *c.file);
        auto log = std::make_shared<kit::log::MemorySink>();
        switchAllOff();
        {
            // The sink captures messages only while the load runs and is detached when the scope
            // ends.
            kit::log::ScopedSink scoped(log);
            Developer::loadDeveloperConfig();
        }
        globAppDataDir = savedAppData;

        EXPECT_EQ(current(), c.expected) << c.what;
        const auto messages = log->messages();
        // The existence message is logged whenever the file is present, even when parsing it then
        // fails.
        EXPECT_EQ(anyStartsWith(messages, "DEVELOPER.CFG EXISTS"), c.file.has_value()) << c.what;
        EXPECT_EQ(anyStartsWith(messages, "Failed to load developer settings., exception type: kit::"),
                  c.errorLogged)
            << c.what;
    }
    // Leaves the switches off for tests that run later in the same process.
    switchAllOff();
}

TEST(Developer, UnreadableFileLeavesEverySwitchOff) {
    TempDir scratch;
    const auto savedAppData = globAppDataDir;
    globAppDataDir = scratch.path();
    std::filesystem::create_directory(scratch / "developer.cfg");  // a folder cannot be read as a file
    auto log = std::make_shared<kit::log::MemorySink>();
    switchAllOff();
    {
        kit::log::ScopedSink scoped(log);
        Developer::loadDeveloperConfig();
    }
    globAppDataDir = savedAppData;
    EXPECT_EQ(current(), (Switches{false, false, false, false}));
    // A folder cannot be read as a file, so the failure reports kit::FileError.
    EXPECT_TRUE(
        anyStartsWith(log->messages(), "Failed to load developer settings., exception type: kit::FileError"));
}

TEST(SafeGet, GivesTheDefaultForAMissingKey) {
    const auto tree = kit::Json::parse(R"({ "count": 7, "name": "x" })");
    // "COUNT" and "Name" find "count" and "name", so lookup ignores case. A missing key returns
    // the given default, whatever its type.
    EXPECT_EQ(utils::safeGet(tree, "COUNT", 0), 7);
    EXPECT_EQ(utils::safeGet(tree, "missing", 42), 42);
    EXPECT_EQ(utils::safeGet(tree, "missing", true), true);
    EXPECT_EQ(utils::safeGet(tree, "Name", std::string("none")), "x");
}

}  // namespace
}  // namespace bw::test
