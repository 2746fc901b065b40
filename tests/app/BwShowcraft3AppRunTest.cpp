// The program as a user starts it: the real application object through the kit's run loop, its real
// window and clock, with the user's home and temporary folders pointed at scratch folders. Frames are
// watched from a subclass that only observes; it ends the run a few frames after start-up.

#include "app/BwShowcraft3App.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/StaticObjects.h"
#include "kit/Clock.h"
#include "kit/Display.h"
#include "kit/Files.h"
#include "kit/GlContext.h"
#include "kit/Surface.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace bw {
namespace {

namespace fs = std::filesystem;

struct FrameRecord {
    int phase = 0;  // after the update
    double time = 0;
    kit::ivec2 size, pos;
    bool borderless = false;
    std::string title;
    std::array<uint8_t, 4> pixel{};  // the frame's centre after the draw
};

std::vector<FrameRecord> frames;
fs::path runTmpDir;
// A program-wide GL object filled during the run; its release notes whether the context still existed.
kit::gl::TextureRef testStatic;
std::optional<bool> contextAliveAtRelease;

class ObservedApp : public BwShowcraft3App {
public:
    void update() override {
        BwShowcraft3App::update();
        FrameRecord r;
        r.phase = getStartupPhase();
        r.time = kit::elapsedSeconds();
        r.size = window().size();
        r.pos = window().pos();
        r.borderless = window().borderless();
        r.title = window().title();
        frames.push_back(r);
        if (!globTmpDir.empty()) runTmpDir = globTmpDir;
        if (r.phase == 4 && !testStatic) {
            kit::Surface pixel(1, 1, false);
            testStatic = kit::gl::Texture::create(pixel);
        }
        if (++runningFrames_ > 3 && r.phase == 4) quit();
        if (r.phase != 4) runningFrames_ = 0;
        if (frames.size() > 2000) quit();  // a stuck start-up ends the run; the checks then fail
    }
    void draw() override {
        BwShowcraft3App::draw();
        const kit::ivec2 px = window().pixelSize();
        frames.back().pixel = test::GlFixture::readPixel(px.x / 2, px.y / 2);
    }

private:
    int runningFrames_ = 0;
};

class AppRunTest : public ::testing::Test {
protected:
    // The hidden test context keeps the GL driver loaded after the program's window is gone, so the
    // leak checker can still name (and pass over) the driver's one-time allocations at exit.
    static void SetUpTestSuite() { test::GlFixture::SetUpTestSuite(); }

    void SetUp() override {
        for (const char* name : {"HOME", "TMPDIR"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        fs::create_directories(scratch / "home");
        fs::create_directories(scratch / "tmp");
        setenv("HOME", (scratch / "home").c_str(), 1);
        setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
        globSaved = true;
        globUntitled = true;
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    test::TempDir scratch;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(AppRunTest, SplashThenWorkingWindowThenOrderlyEnd) {
    registerGlStatic([] {
        if (!testStatic) return;
        contextAliveAtRelease = kit::gl::contextAlive();
        testStatic.reset();
    });
    frames.clear();

    ASSERT_EQ(BwShowcraft3App::runProgram<ObservedApp>(), 0);
    ASSERT_GT(frames.size(), 8u);

    const kit::Display display = kit::displays().front();
    const FrameRecord& first = frames.front();
    EXPECT_EQ(first.size, BwShowcraft3App::SPLASH_SIZE);
    EXPECT_TRUE(first.borderless);
    EXPECT_EQ(first.pos, (display.size() - BwShowcraft3App::SPLASH_SIZE) / 2) << "the splash is centred";

    // The working window comes at least 1.5 s after the first update, with its border, and stays.
    size_t firstWorking = 0;
    while (firstWorking < frames.size() && frames[firstWorking].phase != 3) ++firstWorking;
    ASSERT_LT(firstWorking, frames.size());
    EXPECT_GE(frames[firstWorking].time - first.time, BwShowcraft3App::SPLASH_SECONDS);
    for (size_t i = 1; i < firstWorking; ++i) EXPECT_EQ(frames[i].size, BwShowcraft3App::SPLASH_SIZE);

    const auto placement = BwShowcraft3App::workingPlacement(display.size());
    const FrameRecord& last = frames.back();
    EXPECT_EQ(last.phase, 4);
    EXPECT_EQ(last.size, placement.size);
    EXPECT_EQ(last.pos, placement.pos);
    if (display.size() == kit::ivec2{1920, 1080}) {
        EXPECT_EQ(last.size, (kit::ivec2{1280, 800}));
        EXPECT_EQ(last.pos, (kit::ivec2{320, 140}));
    }
    EXPECT_FALSE(last.borderless);
    EXPECT_EQ(last.title, "Brimwater Showcraft 3.5 x64 - newProject.bwp");
    EXPECT_EQ(last.pixel, (std::array<uint8_t, 4>{0, 0, 0, 255})) << "running frames are cleared to black";
    EXPECT_NE(frames[firstWorking].pixel, last.pixel) << "start-up frames are cleared to the panel grey";

    // The log: the start-up lines in order, the closing line last.
    const fs::path logs = scratch / "home" / "AppData" / "Local" / "BwShowcraft3" / "logs";
    ASSERT_TRUE(fs::exists(logs));
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(logs)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> lines = readLines(files.front());
    const std::vector<std::string> expected = {"Logging begin",
                                               "Starting the application Brimwater Showcraft 3.5x64 ",
                                               "Build timestamp: ",
                                               "tmpDir: ",
                                               "App Data Dir: ",
                                               "Seting windows size & position",
                                               "constructing DeviceList...",
                                               "constructing Settings...",
                                               "Start time: "};
    size_t next = 0;
    std::string startLine;
    for (const std::string& line : lines) {
        if (next < expected.size() && line.find(expected[next]) != std::string::npos) {
            if (expected[next] == "Start time: ") startLine = line;
            ++next;
        }
    }
    EXPECT_EQ(next, expected.size()) << (next < expected.size() ? expected[next] : "");
    EXPECT_TRUE(startLine.ends_with(" sek")) << startLine;
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().ends_with("The application was terminated correctly")) << lines.back();

    EXPECT_FALSE(runTmpDir.empty());
    EXPECT_FALSE(fs::exists(runTmpDir)) << "the temporary folder is deleted";
    ASSERT_TRUE(contextAliveAtRelease.has_value());
    EXPECT_TRUE(*contextAliveAtRelease) << "program-wide GL objects go while the context exists";
    EXPECT_FALSE(testStatic);
}

TEST_F(AppRunTest, UnwritableApplicationDataFolderEndsWithAMessageAndFailure) {
    // A home below a regular file: no folder can be made there, whoever runs the test.
    kit::writeFile(scratch / "file", "x");
    setenv("HOME", (scratch / "file" / "home").c_str(), 1);
    testing::internal::CaptureStderr();
    const int code = BwShowcraft3App::runProgram();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("could not start"), std::string::npos) << err;
    EXPECT_NE(err.find("could not be created"), std::string::npos) << err;
}

}  // namespace
}  // namespace bw
