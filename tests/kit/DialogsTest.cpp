#include "kit/Dialogs.h"

#include <stdlib.h>

#include <fstream>

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

namespace {

// Records each command and answers as zenity would.
class StubDialog {
public:
    StubDialog() {
        previous_ = kit::setDialogRunner([this](const Argv& argv) {
            calls.push_back(argv);
            return answer;
        });
    }
    ~StubDialog() { kit::setDialogRunner(std::move(previous_)); }

    std::vector<Argv> calls;
    kit::process::Output answer{true, 1, ""};

private:
    kit::DialogRunner previous_;
};

}  // namespace

TEST(Dialogs, CommandLinesForEachKindAndStart) {
    bw::test::TempDir dir;
    const std::string folder = dir.path().string();
    StubDialog stub;

    kit::openFileDialog(dir.path(), {"bwp", "qpp"});
    kit::saveFileDialog(dir / "show 1.bwp", {"bwp"});
    kit::folderDialog({});
    kit::openFileDialog({}, {});
    kit::openFileDialog(dir.path().string() + "/", {"3gp2", "a b", "M4A"});

    const std::vector<Argv> expected = {
        {"zenity", "--file-selection", "--filename=" + folder + "/",
         "--file-filter=*.bwp *.qpp | *.[bB][wW][pP] *.[qQ][pP][pP]"},
        {"zenity", "--file-selection", "--save", "--confirm-overwrite",
         "--filename=" + folder + "/show 1.bwp", "--file-filter=*.bwp | *.[bB][wW][pP]"},
        {"zenity", "--file-selection", "--directory"},
        {"zenity", "--file-selection"},
        {"zenity", "--file-selection", "--filename=" + folder + "/",
         "--file-filter=*.3gp2 *.M4A | *.3[gG][pP]2 *.[mM]4[aA]"},
    };
    ASSERT_EQ(stub.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(stub.calls[i], expected[i]) << "call " << i;
}

TEST(Dialogs, NamesThatLookLikeOptionsOrShellStayOneArgument) {
    StubDialog stub;
    const fs::path odd = "/tmp/--save $(rm -rf x); 'a'\n\"b\".bwp";
    kit::openFileDialog(odd, {"bwp"});
    ASSERT_EQ(stub.calls.size(), 1u);
    EXPECT_EQ(stub.calls[0][2], "--filename=" + odd.string());
}

TEST(Dialogs, ResultIsThePrintedPathOrEmpty) {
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
        EXPECT_EQ(kit::saveFileDialog("/home/u", {"bwp"}), c.expected) << c.answer.out;
        EXPECT_EQ(kit::folderDialog("/home/u"), c.expected) << c.answer.out;
    }
}

TEST(Dialogs, DefaultRunnerStartsTheDialogProgramFromPath) {
    // A stand-in zenity that records its arguments and prints a choice, run through the real runner.
    bw::test::TempDir dir;
    const fs::path log = dir / "args";
    kit::writeFile(dir / "bin" / "zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                               log.string() + "'; done\nprintf '/chosen/file.kcfg\\n'\n");
    fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);

    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    fs::path chosen = kit::openFileDialog("/start here", {"kcfg"});
    ::setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(chosen, "/chosen/file.kcfg");
    EXPECT_EQ(kit::readFile(log),
              "--file-selection\n--filename=/start here\n--file-filter=*.kcfg | *.[kK][cC][fF][gG]\n");
}
