#include "kit/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(ProcessRun, CapturesOutputAndExitStatus) {
    auto r = kit::process::run({"sh", "-c", "printf 'a b\\n'; echo err >&2; exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "a b\n");

    auto missing = kit::process::run({"bw-no-such-program"});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_FALSE(kit::process::run({}).started);
}

TEST(ProcessRun, ArgumentsReachTheProgramUnchanged) {
    bw::test::TempDir dir;
    const fs::path marker = dir / "marker";
    const std::vector<std::string> tricky = {
        "$(touch " + marker.string() + ")", "a b", "'q'\"", ";ls|", "-x", ""};
    std::vector<std::string> argv = {"printf", "[%s]"};
    argv.insert(argv.end(), tricky.begin(), tricky.end());
    auto r = kit::process::run(argv);
    std::string expected;
    for (const auto& a : tricky) expected += "[" + a + "]";
    EXPECT_EQ(r.out, expected);
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ProcessRun, PassesOnNoOtherDescriptor) {
    // An inherited serial port would stay open (and locked) in the started program.
    int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 3);
    auto r = kit::process::run({"sh", "-c", "test -e /proc/self/fd/" + std::to_string(fd)});
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1);
}

TEST(ProcessStart, StartsWithoutWaitingAndLeavesNoChild) {
    bw::test::TempDir dir;
    const fs::path done = dir / "done";
    ASSERT_TRUE(kit::process::start({"sh", "-c", "echo x > \"$0\"", done.string()}));
    EXPECT_FALSE(kit::process::start({"bw-no-such-program"}));

    // The program runs on its own; wait (bounded) for its trace.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(done) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(fs::exists(done));

    int status;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);  // nothing of ours left to reap
    EXPECT_EQ(errno, ECHILD);
}
