/*
 * Checks the child-process helpers from outside. run waits for the program and returns its
 * standard output and exit code. start launches a program without waiting. spawn returns an owner
 * whose poll gives nothing until the program has ended. usableCores counts cores. A program that
 * cannot start shows as started being false or as a false return. The leftover-child checks use
 * waitpid(-1) with WNOHANG, which fails with ECHILD only when this process has no child at all.
 */
#include "kit/Process.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "support/Eventually.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(ProcessRun, CapturesOutputAndExitStatus) {
    // The script also writes to standard error, and out must still be exactly "a b\n", so standard
    // error is kept out of the captured text.
    auto r = kit::process::run({"sh", "-c", "printf 'a b\\n'; echo err >&2; exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "a b\n");

    auto missing = kit::process::run({"bw-no-such-program"});
    EXPECT_FALSE(missing.started);
    // -1 stands for no exit status, since the program never ran.
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_FALSE(kit::process::run({}).started);
}

TEST(ProcessRun, ArgumentsReachTheProgramUnchanged) {
    bw::test::TempDir dir;
    const fs::path marker = dir / "marker";
    // Each argument would change meaning in a shell: the first would run touch and create marker,
    // and the others hold spaces, quotes, separators, a leading dash or nothing. printf repeats
    // "[%s]" for each argument, so the empty one shows as "[]".
    const std::vector<std::string> tricky = {
        "$(touch " + marker.string() + ")", "a b", "'q'\"", ";ls|", "-x", ""};
    std::vector<std::string> argv = {"printf", "[%s]"};
    argv.insert(argv.end(), tricky.begin(), tricky.end());
    auto r = kit::process::run(argv);
    std::string expected;
    for (const auto& a : tricky) expected += "[" + a + "]";
    EXPECT_EQ(r.out, expected);
    // A missing marker shows that nothing expanded the command substitution.
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ProcessRun, PassesOnNoOtherDescriptor) {
    // An inherited serial port would stay open (and locked) in the started program.
    int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    // A descriptor at 3 or above is a fresh one, not standard input, output or error, which the
    // child is expected to have.
    ASSERT_GE(fd, 3);
    auto r = kit::process::run({"sh", "-c", "test -e /proc/self/fd/" + std::to_string(fd)});
    ::close(fd);
    // test -e exits 1 when the path is absent, so 1 means the descriptor did not reach the child.
    EXPECT_EQ(r.exitCode, 1);
}

TEST(ProcessStart, StartsWithoutWaitingAndLeavesNoChild) {
    bw::test::TempDir dir;
    const fs::path done = dir / "done";
    // Inside sh -c, "$0" is the first word after the script, here the path of done.
    ASSERT_TRUE(kit::process::start({"sh", "-c", "echo x > \"$0\"", done.string()}));
    EXPECT_FALSE(kit::process::start({"bw-no-such-program"}));

    // The program runs on its own; wait (bounded) for its trace.
    EXPECT_TRUE(bw::test::eventually([&] { return fs::exists(done); }));

    int status;
    // A passing check means start left no child behind, neither running nor finished.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);  // nothing of ours left to reap
    EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessSpawn, GathersOutputWithoutBlockingAndEndsTheProgramWithItsOwner) {
    auto missing = kit::process::spawn({"bw-no-such-program"});
    // A program that cannot start is reported by the first poll as a finished Output with started
    // false.
    auto failed = missing->poll();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->started);

    bw::test::TempDir dir;
    const fs::path go = dir / "go";
    auto child = kit::process::spawn(
        {"sh", "-c", "printf 'a'; while [ ! -e \"$0\" ]; do sleep 0.01; done; printf 'b\\n'; exit 4",
         go.string()});
    // The script loops until go exists, so every one of these polls must return at once with
    // nothing.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(child->poll()) << "still running";
    std::ofstream(go) << "";
    std::optional<kit::process::Output> done;
    ASSERT_TRUE(bw::test::eventually([&] { return (done = child->poll()).has_value(); }));
    EXPECT_TRUE(done->started);
    EXPECT_EQ(done->exitCode, 4);
    // "ab\n" joins what was printed before the wait with what came after it, so output gathered
    // across several polls is kept whole.
    EXPECT_EQ(done->out, "ab\n");

    // An owner that goes first ends the program and reaps it: no child is left behind.
    auto held = kit::process::spawn({"sleep", "30"});
    EXPECT_FALSE(held->poll());
    // Destroying the owner of a still running sleep must end and reap it before reset returns.
    held.reset();
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A process pinned to fewer cores than the machine has (taskset, a container's quota) counts only those.
TEST(ProcessCores, CountsTheCoresTheAffinityMaskAllows) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(kit::process::usableCores(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = kit::process::usableCores();
    // The full mask is restored before the check, so a failure does not leave the rest of the
    // tests pinned to one core.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, 1);
}
