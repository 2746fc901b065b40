/*
 * Tests that dialog requests become zenity command lines with one argument per value. They also
 * check that the chosen path reaches the caller only through pollDialog, that a second request
 * made while one is open is answered empty without being started, and that closeDialog drops the
 * pending answer. StubDialog installs a global runner that records each argv and returns a set
 * Output, and it restores the earlier runner when it goes out of scope. Answered captures what a
 * dialog callback receives. One test instead replaces the starter hook with a child process that
 * reports when it has ended.
 */
#include "kit/Dialogs.h"

#include <stdlib.h>

#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

namespace {

// The answer of the last dialog, once pollDialog handed it over.
struct Answered {
    // The callback writes into this object, so the object must outlive the answer. Tests use count
    // to tell no answer (0) from an answer with an empty path (1).
    kit::DialogAnswer take() {
        return [this](const fs::path& p) {
            path = p;
            ++count;
        };
    }
    fs::path path;
    int count = 0;
};

// Records each command and answers as zenity would.
class StubDialog {
public:
    StubDialog() {
        // setDialogRunner returns the runner it replaces, and the destructor puts it back. The
        // lambda reads answer at call time, so changing answer between dialogs changes what the
        // next one receives.
        previous_ = kit::setDialogRunner([this](const Argv& argv) {
            calls.push_back(argv);
            return answer;
        });
    }
    ~StubDialog() { kit::setDialogRunner(std::move(previous_)); }

    std::vector<Argv> calls;
    // Exit status 1 with no output is read as a cancel, per the answer table in a later test, so a
    // default answer is an empty path.
    kit::process::Output answer{true, 1, ""};

private:
    kit::DialogRunner previous_;
};

}  // namespace

TEST(Dialogs, CommandLinesForEachKindAndStart) {
    bw::test::TempDir dir;
    const std::string folder = dir.path().string();
    const std::string home = kit::homeFolder().string();
    StubDialog stub;

    // Each dialog is asked once the previous one has answered.
    const auto ask = [](const std::function<void()>& open) {
        open();
        // Polling answers and closes each dialog before the next one opens. Without the poll, the
        // next open would meet an open dialog and would not be started.
        kit::pollDialog();
    };
    // Each extension is listed as given, then again as a per-letter case-insensitive pattern with
    // digits kept, so "bwp" gives "*.[bB][wW][pP]".
    ask([&] { kit::openFileDialog(dir.path(), {"bwp", "qpp"}, {}); });
    ask([&] { kit::saveFileDialog(dir / "show 1.bwp", {"bwp"}, {}); });
    ask([&] { kit::folderDialog({}, {}); });
    ask([&] { kit::openFileDialog({}, {}, {}); });
    // The trailing slash is not doubled. "a b" is dropped from the filter, and "M4A" is kept as
    // given before the bar.
    ask([&] { kit::openFileDialog(dir.path().string() + "/", {"3gp2", "a b", "M4A"}, {}); });
    // The folder is missing, so the home folder is used and the proposed name is still appended.
    // An empty extension list gives no --file-filter.
    ask([&] { kit::saveFileDialog(dir / "gone" / "show 2.bwp", {}, {}); });
    // A nonzero parent adds --modal and --attach with the value in decimal. Resetting it to 0
    // keeps later dialogs unattached.
    kit::setDialogParent(0x2a00007);
    ask([&] { kit::folderDialog(dir.path(), {}); });
    kit::setDialogParent(0);

    // The home folder may or may not end in '/'. The expected folder argument ends in exactly one
    // slash either way.
    const std::string homeFolder = home.back() == '/' ? home : home + "/";
    const std::vector<Argv> expected = {
        {"zenity", "--file-selection", "--filename=" + folder + "/",
         "--file-filter=*.bwp *.qpp | *.[bB][wW][pP] *.[qQ][pP][pP]"},
        {"zenity", "--file-selection", "--save", "--confirm-overwrite",
         "--filename=" + folder + "/show 1.bwp", "--file-filter=*.bwp | *.[bB][wW][pP]"},
        // Nothing remembered: the home folder.
        {"zenity", "--file-selection", "--directory", "--filename=" + homeFolder},
        {"zenity", "--file-selection", "--filename=" + homeFolder},
        {"zenity", "--file-selection", "--filename=" + folder + "/",
         "--file-filter=*.3gp2 *.M4A | *.3[gG][pP]2 *.[mM]4[aA]"},
        // A remembered folder that has gone: the home folder, still proposing the name.
        {"zenity", "--file-selection", "--save", "--confirm-overwrite",
         "--filename=" + homeFolder + "show 2.bwp"},
        // Tied to the program's window, which it stays above.
        {"zenity", "--file-selection", "--directory", "--modal", "--attach=" + std::to_string(0x2a00007),
         "--filename=" + folder + "/"},
    };
    ASSERT_EQ(stub.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(stub.calls[i], expected[i]) << "call " << i;
}

TEST(Dialogs, NamesThatLookLikeOptionsOrShellStayOneArgument) {
    bw::test::TempDir dir;
    StubDialog stub;
    // The name starts like an option and holds quoting, a shell substitution and a newline.
    const fs::path odd = dir / "--save $(rm -rf x); 'a'\n\"b\".bwp";
    kit::openFileDialog(odd, {"bwp"}, {});
    kit::pollDialog();
    ASSERT_EQ(stub.calls.size(), 1u);
    // Element 2 is the --filename argument. It arrives as one argv entry, unquoted and unsplit.
    EXPECT_EQ(stub.calls[0][2], "--filename=" + odd.string());
}

TEST(Dialogs, AnswerIsThePrintedPathOrEmptyHandedOverByThePoll) {
    StubDialog stub;
    struct Case {
        kit::process::Output answer;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {{true, 0, "/home/u/My show .bwp \n"}, "/home/u/My show .bwp "},  // only the line end goes
        {{true, 0, "/home/u/no-extension\n"}, "/home/u/no-extension"},    // nothing is added
        {{true, 1, ""}, ""},                                              // cancelled
        {{true, 5, "/home/u/x\n"}, ""},                                   // the dialog failed
        {{false, -1, ""}, ""},                                            // no dialog program
    };
    for (const Case& c : cases) {
        stub.answer = c.answer;
        Answered answered;
        // The path starts non-empty, so an answer that sets an empty path shows up as a change.
        answered.path = "unset";
        kit::saveFileDialog("/home/u", {"bwp"}, answered.take());
        // The runner has already returned, yet the dialog counts as open until the next poll.
        EXPECT_TRUE(kit::isDialogOpen());
        EXPECT_EQ(answered.count, 0) << "the answer waits for the frame's poll";
        kit::pollDialog();
        EXPECT_EQ(answered.count, 1);
        EXPECT_EQ(answered.path, c.expected) << c.answer.out;
        EXPECT_FALSE(kit::isDialogOpen());
    }
}

TEST(Dialogs, OneDialogAtATimeAndAClosedOneNeverAnswers) {
    // A dialog program that stays open until the test lets it end.
    struct Held : kit::process::Child {
        explicit Held(std::shared_ptr<std::optional<kit::process::Output>> a) : answer(std::move(a)) {}
        // While the shared optional is empty, poll reports that the program is still running. The
        // shared_ptr lets the test decide later what every started Held returns.
        std::optional<kit::process::Output> poll() override { return *answer; }
        std::shared_ptr<std::optional<kit::process::Output>> answer;
    };
    auto answer = std::make_shared<std::optional<kit::process::Output>>();
    int started = 0;
    // The starter hook returns its predecessor, which is restored at the end of the test.
    auto previous = kit::setDialogStarter([&](const Argv&) {
        ++started;
        return std::make_unique<Held>(answer);
    });

    Answered first, second;
    kit::openFileDialog("/", {}, first.take());
    kit::folderDialog("/", second.take());
    EXPECT_EQ(started, 1) << "the second is not shown over the first";
    for (int frame = 0; frame < 5; ++frame) kit::pollDialog();
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(second.path, fs::path());
    EXPECT_TRUE(kit::isDialogOpen());

    *answer = kit::process::Output{true, 0, "/chosen\n"};
    kit::pollDialog();
    EXPECT_EQ(first.path, "/chosen");
    EXPECT_FALSE(kit::isDialogOpen());

    // Closed by an owner that goes: no answer, ever.
    answer->reset();
    Answered dropped;
    kit::openFileDialog("/", {}, dropped.take());
    kit::closeDialog();
    *answer = kit::process::Output{true, 0, "/late\n"};
    kit::pollDialog();
    EXPECT_EQ(dropped.count, 0);
    EXPECT_FALSE(kit::isDialogOpen());
    kit::setDialogStarter(std::move(previous));
}

TEST(Dialogs, DefaultStarterRunsTheDialogProgramFromPathWithoutWaitingForIt) {
    // A stand-in zenity that records its arguments, waits for a go-ahead file, then prints a choice.
    bw::test::TempDir dir;
    const fs::path log = dir / "args";
    const fs::path go = dir / "go";
    kit::writeFile(dir / "bin" / "zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                               log.string() + "'; done\nwhile [ ! -e '" + go.string() +
                                               "' ]; do sleep 0.01; done\n"
                                               "printf '/chosen/file.kcfg\\n'\n");
    // The script must be executable for the starter to run it.
    fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
    fs::create_directories(dir / "start here");

    // PATH points only at the script while openFileDialog runs, so the program must be found at
    // start and not during later polls.
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    Answered answered;
    kit::openFileDialog(dir / "start here", {"kcfg"}, answered.take());
    ::setenv("PATH", saved.c_str(), 1);

    // The program runs on its own while the caller goes on; it answers once it has ended.
    for (int frame = 0; frame < 20; ++frame) kit::pollDialog();
    // Twenty polls pass without an answer while the script waits, so starting and polling do not
    // block on it.
    EXPECT_EQ(answered.count, 0);
    kit::writeFile(go, "");
    EXPECT_TRUE(bw::test::eventually([&] {
        kit::pollDialog();
        return answered.count == 1;
    }));
    EXPECT_EQ(answered.path, "/chosen/file.kcfg");
    // The log holds every argument after the program name, one per line.
    EXPECT_EQ(kit::readFile(log), "--file-selection\n--filename=" + (dir / "start here").string() +
                                      "/\n--file-filter=*.kcfg | *.[kK][cC][fF][gG]\n");
}
