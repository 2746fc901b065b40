#include "kit/ThreadCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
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

// Accessors written the way the main-thread objects write theirs.
class Labelled {
public:
    const std::string& label() const { return BW_ON_MAIN_THREAD(label_); }
    std::string& label() { return BW_ON_MAIN_THREAD(label_); }
    void setCount(int count) { BW_ON_MAIN_THREAD(count_ = count); }
    int count() const { return BW_ON_MAIN_THREAD(count_); }
    std::map<int, std::string> table() const {
        return BW_ON_MAIN_THREAD(std::map<int, std::string>{{count_, label_}});
    }

private:
    std::string label_ = "first";
    int count_ = 0;
};

}  // namespace

// The one-line check gives the expression itself: a reference accessor hands out the member, not a
// copy or a temporary, and a setter's assignment happens once.
TEST(ThreadCheck, TheOneLineCheckGivesTheExpressionItself) {
    Labelled object;
    const Labelled& constObject = object;
    EXPECT_EQ(&object.label(), &constObject.label());
    object.label() = "second";
    EXPECT_EQ(constObject.label(), "second");
    object.setCount(3);
    EXPECT_EQ(object.count(), 3);
    EXPECT_EQ(object.table().at(3), "second");
}

TEST(ThreadCheckDeathTest, TheOneLineCheckStopsAnotherThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Labelled object;
    EXPECT_DEATH(std::thread([&] { (void)object.count(); }).join(), "for the main thread only");
}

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
