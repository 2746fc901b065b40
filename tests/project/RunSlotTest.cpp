// Copies of the program sharing one application-data folder: each holds a slot of its own, a killed
// copy's work is offered to a later start (never a live copy's), and a copy's clean end never clears
// another's mark. Objects in this process stand for copies (each lock is a separate open file); a
// forked process stands for a copy that is killed with SIGKILL.

#include "project/RunSlot.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "core/Constants.h"
#include "kit/Files.h"
#include "support/TempDir.h"

namespace bw::test {
namespace {

namespace fs = std::filesystem;

class RunSlotTest : public ::testing::Test {
protected:
    std::unique_ptr<RunSlot> start() { return std::make_unique<RunSlot>(folder); }

    // Whether a start is offered work; a start without an offer ends in order.
    bool offersWork() {
        auto slot = start();
        if (slot->offer()) return true;
        slot->end(false);
        return false;
    }

    // A copy that takes a slot, autosaves into it with the file open, and is killed; its slot's index.
    int killedCopy(const std::string& work, const fs::path& open) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            RunSlot slot(folder);
            slot.setProjectPath(open);
            kit::writeFile(slot.autosaveFile(), work);
            const char index = static_cast<char>(slot.index());
            if (write(fds[1], &index, 1) != 1) _exit(1);
            pause();  // until killed
            _exit(0);
        }
        close(fds[1]);
        char index = -1;
        const bool told = read(fds[0], &index, 1) == 1;
        close(fds[0]);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return told ? index : -1;
    }

    TempDir dir;
    fs::path folder = dir / "appdata";
};

TEST_F(RunSlotTest, LiveCopiesNeverShareNorOfferEachOthersWork) {
    auto first = start();
    ASSERT_TRUE(first->held());
    EXPECT_EQ(first->autosaveFile(), folder / AUTOSAVE_NAME) << "a single copy keeps the usual name";
    first->setProjectPath(dir / "a.bwp");
    kit::writeFile(first->autosaveFile(), "first's work");

    auto second = start();
    EXPECT_FALSE(second->offer()) << "a live copy's autosave is not on offer";
    EXPECT_EQ(second->autosaveFile(), folder / "autosave-1.bwp");
    EXPECT_TRUE(second->isOpenElsewhere(dir / "a.bwp"));
    EXPECT_TRUE(second->isOpenElsewhere(dir / "." / "a.bwp"));
    EXPECT_FALSE(first->isOpenElsewhere(dir / "a.bwp")) << "its own file";
    EXPECT_FALSE(second->isOpenElsewhere(dir / "c.bwp"));

    // The second ends in order; the first crashes: only the first's work is offered next.
    second->end(false);
    first.reset();
    auto third = start();
    ASSERT_TRUE(third->offer());
    EXPECT_EQ(third->offer()->autosave, folder / AUTOSAVE_NAME);
    EXPECT_EQ(third->offer()->projectPath, dir / "a.bwp");
    EXPECT_FALSE(third->isOpenElsewhere(dir / "a.bwp")) << "nobody runs with it any more";
    EXPECT_TRUE(third->autosaveFile().empty()) << "no autosave over work still on offer";
}

TEST_F(RunSlotTest, AKilledCopysWorkIsOfferedUntilAnsweredAndUnsavedWorkAtExitOnce) {
    auto live = start();
    const int killed = killedCopy("killed copy's work", dir / "a.bwp");
    ASSERT_EQ(killed, 1);

    // A start that crashes before the question is answered offers it again to the next one.
    start().reset();
    auto next = start();
    ASSERT_TRUE(next->offer());
    EXPECT_EQ(kit::readFile(next->offer()->autosave), "killed copy's work");
    EXPECT_FALSE(live->offer());

    next->offerAnswered();
    EXPECT_FALSE(next->offer());
    EXPECT_EQ(next->autosaveFile(), RunSlot::autosaveFileOf(folder, killed)) << "the slot is its own now";
    next->end(false);
    EXPECT_FALSE(offersWork()) << "answered once, not offered again";

    // A clean end with unsaved work in the autosave offers it at the next start, and only then.
    auto evening = start();
    kit::writeFile(evening->autosaveFile(), "unsaved at exit");
    evening->end(true);
    auto morning = start();
    ASSERT_TRUE(morning->offer());
    EXPECT_EQ(kit::readFile(morning->offer()->autosave), "unsaved at exit");
    morning->offerAnswered();
    morning->end(false);
    EXPECT_FALSE(offersWork());
}

// A version that kept no run marks told of its last run only in the settings file. Its autosave is
// offered, and kept from this copy's autosaves, while no run mark exists; a copy of this version that
// runs (it writes "crashed" into the settings too) stops that.
TEST_F(RunSlotTest, AnEarlierVersionsAutosaveIsOfferedWhileNoRunMarkExists) {
    const RunSlot::EarlierRun crashed{true, dir / "a.bwp"};
    kit::writeFile(folder / AUTOSAVE_NAME, "earlier version's work");
    auto quiet = std::make_unique<RunSlot>(folder, RunSlot::EarlierRun{false, dir / "a.bwp"});
    EXPECT_FALSE(quiet->offer()) << "the settings say nothing was left";
    quiet->end(false);

    for (int start = 0; start < 2; ++start) {  // the first ends without an answer, as in a crash
        RunSlot slot(folder, crashed);
        ASSERT_TRUE(slot.offer());
        EXPECT_EQ(slot.offer()->autosave, folder / AUTOSAVE_NAME);
        EXPECT_EQ(slot.offer()->projectPath, dir / "a.bwp");
        EXPECT_TRUE(slot.autosaveFile().empty());
    }
    auto answered = std::make_unique<RunSlot>(folder, crashed);
    ASSERT_TRUE(answered->offer());
    answered->offerAnswered();
    EXPECT_EQ(answered->autosaveFile(), folder / AUTOSAVE_NAME) << "its own autosaves take over";

    // A copy of this version runs: neither a start beside it nor one in slot 0 after it is offered.
    auto beside = std::make_unique<RunSlot>(folder, crashed);
    EXPECT_FALSE(beside->offer());
    answered->end(false);
    auto inSlot0 = std::make_unique<RunSlot>(folder, crashed);
    EXPECT_EQ(inSlot0->index(), 0);
    EXPECT_FALSE(inSlot0->offer());
}

}  // namespace
}  // namespace bw::test
