// A save killed at any moment never costs the user the file: child processes save the project over and
// over and are killed with SIGKILL at random points, and each file must then open completely, holding
// the last save that finished (or the one that was just being put in place when the kill came).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "model/KxFlashElement.h"
#include "project/ProjectFixture.h"

namespace bw::test {
namespace {

using SaveCrashTest = ProjectFixture;
using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

constexpr int ROUNDS = 10;
constexpr int CHILDREN = 5;  // per round, each saving its own file

struct Saver {
    pid_t pid = -1;
    int pipe = -1;  // one byte per finished save
    Clock::time_point started;
    Micros killAfter{0};  // from its start
    int32_t base = 0;     // the n-th save writes the show end base + n
};

// Forks a process that saves the project to the target until it is killed. Like every instance of the
// program it has a temporary folder of its own.
Saver startSaver(ProjectTree& tree, const fs::path& target, int32_t base) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test that stops early never kills it: it then ends on its own.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        close(fds[0]);
        globTmpDir /= "saver-" + std::to_string(getpid());
        std::error_code ec;
        fs::create_directories(globTmpDir, ec);
        for (int32_t n = 1; n < 10000; ++n) {
            globShowEnd = base + n;
            const auto before = tree.lastPlaced(target);
            tree.saveProject(target);
            tree.joinSaveThreads();
            globStatusMessageQueue.drain();
            // A save that failed ends the count: every landed save puts a new file in place.
            if (tree.lastPlaced(target) == before) _exit(2);
            const char done = 1;
            if (write(fds[1], &done, 1) != 1) _exit(1);
            if (getppid() != parent || Clock::now() > deadline) _exit(3);
        }
        _exit(0);
    }
    close(fds[1]);
    Saver saver;
    saver.started = Clock::now();
    saver.pid = pid;
    saver.pipe = fds[0];
    saver.base = base;
    return saver;
}

// Waits until the saver has finished a save (or ended on its own) and returns 1 when it has.
int awaitFirstSave(const Saver& saver) {
    char done = 0;
    return read(saver.pipe, &done, 1) == 1 ? 1 : 0;
}

// Kills the saver and returns how many saves it finished, besides those already counted.
int killSaver(const Saver& saver, int counted = 0) {
    kill(saver.pid, SIGKILL);
    int status = 0;
    waitpid(saver.pid, &status, 0);
    int finished = counted;
    char buffer[64];
    for (ssize_t n; (n = read(saver.pipe, buffer, sizeof buffer)) > 0;) finished += static_cast<int>(n);
    close(saver.pipe);
    return finished;
}

TEST_F(SaveCrashTest, AKilledSaveAlwaysLeavesAProjectThatOpens) {
    for (const char* name : {"Left", "Right"}) {
        auto group = addGroup(name);
        for (int32_t t = 0; t < 4; ++t) {
            auto flash = std::make_shared<KxFlashElement>(kit::Color{1, 0, 0}, kit::Color{0, 0, 1}, 40, 100);
            flash->setTimes(t * 200, t * 200 + 150);
            group->getTrackA()->insertElement(flash);
        }
    }
    std::vector<fs::path> targets;
    std::vector<int32_t> inPlace;  // the show end of each file on disk
    std::vector<Micros> saveTimes;
    for (int c = 0; c < CHILDREN; ++c) {
        targets.push_back(dir / ("show" + std::to_string(c) + ".bwp"));
        globShowEnd = 5000 + c;
        const auto started = Clock::now();
        tree->saveProject(targets.back());
        tree->joinSaveThreads();
        saveTimes.push_back(std::chrono::duration_cast<Micros>(Clock::now() - started));
        inPlace.push_back(5000 + c);
    }

    // A forked process's first save is several times slower than one here (its memory is copied as it
    // is written), so the drawn kill points spread over a few of ours.
    std::sort(saveTimes.begin(), saveTimes.end());
    const Micros range = 4 * saveTimes[CHILDREN / 2];
    std::mt19937 random(20261213);
    int finishedSaves = 0;
    int killedBeforeAnySave = 0;
    // Both kinds of kill must come, whatever the machine's load does to the drawn kill points: each
    // round one saver is killed as soon as it has started and one only once it has finished a save, and
    // the rounds go on past ROUNDS until both kinds were seen (within the suite's wait limit).
    const auto giveUp = Clock::now() + WAIT_LIMIT;
    int rounds = 0;
    for (int round = 0;
         round < ROUNDS || ((finishedSaves == 0 || killedBeforeAnySave == 0) && Clock::now() < giveUp);
         ++round, ++rounds) {
        std::vector<Saver> savers;
        std::uniform_int_distribution<int64_t> killPoint(0, range.count());
        const int early = round % CHILDREN;
        const int late = (round + 1) % CHILDREN;
        for (int c = 0; c < CHILDREN; ++c) {
            savers.push_back(startSaver(*tree, targets[c], 10000 * (round + 1) + 1000 * c));
            ASSERT_GT(savers.back().pid, 0);
            savers.back().killAfter = c == early ? Micros(0) : Micros(killPoint(random));
        }
        std::vector<int> finished(CHILDREN);
        std::vector<int> order(CHILDREN);
        for (int c = 0; c < CHILDREN; ++c) order[c] = c;
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return savers[a].started + savers[a].killAfter < savers[b].started + savers[b].killAfter;
        });
        for (int c : order) {
            std::this_thread::sleep_until(savers[c].started + savers[c].killAfter);
            finished[c] = killSaver(savers[c], c == late ? awaitFirstSave(savers[c]) : 0);
        }

        for (int c = 0; c < CHILDREN; ++c) {
            SCOPED_TRACE("round " + std::to_string(round) + ", file " + std::to_string(c));
            finishedSaves += finished[c];
            if (finished[c] == 0) ++killedBeforeAnySave;
            // The last finished save is in place, or the next one if the kill came just after it was put
            // there; before any finished save, the previous file.
            const int32_t base = savers[c].base;
            const int32_t last = finished[c] == 0 ? inPlace[c] : base + finished[c];
            resetModel();
            globShowEnd = 0;
            ASSERT_TRUE(tree->openProject(targets[c], true)) << "the file no longer opens";
            const int32_t end = globShowEnd.load();
            EXPECT_TRUE(end == last || end == base + finished[c] + 1)
                << end << " on disk, " << last << " expected";
            const auto& groups = trackList->getGroups(true);
            ASSERT_EQ(groups.size(), 2u);
            EXPECT_EQ(groups[1]->getName(), "Right");
            EXPECT_EQ(groups[1]->getTrackA()->getElementCount(), 4);
            inPlace[c] = end;
            takeMessages();
        }
    }
    // Kills came both in the middle of a first save and after finished ones.
    EXPECT_GT(finishedSaves, 0);
    EXPECT_GT(killedBeforeAnySave, 0);
    std::cout << rounds * CHILDREN << " saves killed; " << killedBeforeAnySave << " before any finished, "
              << finishedSaves << " saves finished in all\n";
}

}  // namespace
}  // namespace bw::test
