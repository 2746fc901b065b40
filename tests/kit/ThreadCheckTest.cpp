#include "kit/ThreadCheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#ifndef NDEBUG

namespace {

struct Answers {
    bool owned = false;
    bool main = false;
};

Answers askOnNewThread(const kit::HandOver& handOver) {
    Answers a;
    std::thread([&] {
        a.owned = handOver.ownedHere();
        a.main = handOver.takenByMain();
    }).join();
    return a;
}

}  // namespace

TEST(ThreadCheck, TheMainThreadIsTheOneThatLoadedTheProgram) {
    EXPECT_TRUE(kit::onMainThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = kit::onMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
}

// An object made on the main thread belongs to it alone; one made on a worker belongs to that worker
// until the main thread first uses it, and to the main thread alone from then on.
TEST(ThreadCheck, AnObjectBelongsToItsMakerUntilTheMainThreadTakesIt) {
    const kit::HandOver madeOnMain;
    EXPECT_TRUE(madeOnMain.ownedHere());
    EXPECT_TRUE(madeOnMain.takenByMain());
    const Answers worker = askOnNewThread(madeOnMain);
    EXPECT_FALSE(worker.owned);
    EXPECT_FALSE(worker.main);

    std::unique_ptr<kit::HandOver> madeElsewhere;
    bool ownedByMaker = false, mainOnlyForMaker = true, ownedAfterHandOver = true;
    Answers other;
    std::thread maker([&] {
        madeElsewhere = std::make_unique<kit::HandOver>();
        ownedByMaker = madeElsewhere->ownedHere();
        mainOnlyForMaker = madeElsewhere->takenByMain();
        other = askOnNewThread(*madeElsewhere);
    });
    maker.join();
    EXPECT_TRUE(ownedByMaker);
    EXPECT_FALSE(mainOnlyForMaker);
    EXPECT_FALSE(other.owned);
    EXPECT_FALSE(other.main);

    // The main thread takes it over at its first check; the maker (here a thread in its place) is
    // stopped from then on.
    EXPECT_TRUE(madeElsewhere->takenByMain());
    std::thread([&] { ownedAfterHandOver = madeElsewhere->ownedHere(); }).join();
    EXPECT_FALSE(ownedAfterHandOver);
}

TEST(ThreadCheck, ACopyBelongsToTheThreadThatCopiesAndAnAssignedObjectStaysWhereItWas) {
    const kit::HandOver onMain;
    bool copyOwned = false, assignedOwned = true;
    std::thread([&] {
        const kit::HandOver copy(onMain);
        copyOwned = copy.ownedHere();
        kit::HandOver assigned;
        assigned = onMain;
        assignedOwned = assigned.ownedHere();
    }).join();
    EXPECT_TRUE(copyOwned);
    EXPECT_TRUE(assignedOwned);
}

#endif
