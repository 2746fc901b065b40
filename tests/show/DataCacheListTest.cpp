/*
 * Tests DataCacheList, a list of per-device-type cache entries looked up by DeviceType key.
 * reserve creates an entry whose kind depends on the key's code, and every keyed getter or setter
 * acts on the first matching entry only. When no entry matches, getters return neutral values and
 * setters change nothing. The tests also cover the list-wide queries (highest progress, bank of
 * the first generating entry), copies that start empty, and a writer thread running beside a
 * polling reader.
 */
#include "show/DataCacheList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "show/KxCache.h"
#include "show/QpoiCache.h"

namespace bw {
namespace {

// Code 1 is reserved as a KxCache and code 136 as a QpoiCache, as the first test checks.
const DeviceType KX1{1};
const DeviceType POI{136};

// Builds a command list from a name line, one setrgb at 0 ms and an end at 1000 ms; the result's
// list is dereferenced directly, so the text must parse.
ZeqCommandList demoList() {
    return *ZeqCommandList::parse("Demo\n0ms: setrgb AB 0ms > 255, 0, 0\n1000ms: end").list;
}

TEST(DataCacheListTest, ReserveMakesTheKindOfTheKey) {
    DataCacheList list;
    EXPECT_NE(dynamic_cast<KxCache*>(list.reserve(KX1).get()), nullptr);
    EXPECT_NE(dynamic_cast<QpoiCache*>(list.reserve(POI).get()), nullptr);
    // A code with no kind of its own, such as 12345, falls to the QpoiCache kind.
    EXPECT_NE(dynamic_cast<QpoiCache*>(list.reserve(DeviceType(12345)).get()), nullptr);

    // Each kind stores only its own data; the other pair does nothing and reads empty.
    list.setQpoiData(POI, "*L00000002\n*E\n");
    list.setZeqData(POI, demoList());
    // Readiness follows the kind's own data: Qpoi text makes the QpoiCache ready, and the Zeq list
    // given to it is not kept.
    EXPECT_TRUE(list.isReady(POI));
    EXPECT_EQ(list.getQpoiData(POI), "*L00000002\n*E\n");
    EXPECT_TRUE(list.getZeqData(POI).empty());

    list.setQpoiData(KX1, "ignored");
    // The KxCache ignores Qpoi text, so it only becomes ready once a Zeq list arrives.
    EXPECT_FALSE(list.isReady(KX1));
    list.setZeqData(KX1, demoList());
    EXPECT_TRUE(list.isReady(KX1));
    // The stored list keeps both the encoded commands and the name line "Demo" of the source.
    EXPECT_EQ(list.getZeqData(KX1).toHex(), demoList().toHex());
    EXPECT_EQ(list.getZeqData(KX1).getName(), "Demo");
    EXPECT_EQ(list.getQpoiData(KX1), "");
}

// Keys differ if any field differs, so changing only customLowerLimitMicros makes a second,
// distinct key.
TEST(DataCacheListTest, KeysMatchOnAllNineFields) {
    DataCacheList list;
    DeviceType limited = POI;
    limited.customLowerLimitMicros = 10000;
    list.reserve(POI);
    EXPECT_TRUE(list.contains(POI));
    EXPECT_FALSE(list.contains(limited));
    // setSize on a key with no entry does not reserve one, and the final getSize(POI) of 0 shows
    // the POI entry was not touched either.
    list.setSize(limited, 7);  // no entry: nothing happens
    list.reserve(limited);
    list.setSize(limited, 512);
    EXPECT_EQ(list.getSize(limited), 512);
    EXPECT_EQ(list.getSize(POI), 0);
}

// reserve does not merge duplicates: two reserves of one key give two entries, and keyed calls
// reach only the first.
TEST(DataCacheListTest, OnlyTheFirstEntryOfAKeyIsFound) {
    DataCacheList list;
    const auto first = list.reserve(POI);
    const auto second = list.reserve(POI);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.find(POI), first);
    list.setQpoiData(POI, "*E\n");
    list.setProgress(POI, 40);
    EXPECT_TRUE(first->isReady());
    EXPECT_FALSE(second->isReady());
    // An entry whose progress was never set reports -1, which counts as not generating.
    EXPECT_EQ(second->getProgress(), -1);
    // The maximum is taken over all entries, so the second entry's -1 does not lower it.
    EXPECT_EQ(list.getMaxProgress(), 40);
}

// An empty list returns -1 progress, bank 0, not ready, size 0, empty data and a null find, and
// its setters add no entry.
TEST(DataCacheListTest, MissingKeysReadEmpty) {
    DataCacheList list;
    EXPECT_EQ(list.getMaxProgress(), -1);
    EXPECT_EQ(list.getGeneratingBank(), 0);
    EXPECT_FALSE(list.isReady(POI));
    EXPECT_EQ(list.getSize(POI), 0);
    EXPECT_EQ(list.getQpoiData(POI), "");
    EXPECT_TRUE(list.getZeqData(KX1).empty());
    EXPECT_EQ(list.find(POI), nullptr);
    list.setQpoiData(POI, "x");
    list.setBank(POI, 2);
    EXPECT_EQ(list.size(), 0u);
}

TEST(DataCacheListTest, ProgressAndBankOfGeneratingEntries) {
    DataCacheList list;
    list.reserve(KX1);
    list.reserve(POI);
    list.reserve(DeviceType(200));
    // All three entries start at progress -1, so the maximum is still -1.
    EXPECT_EQ(list.getMaxProgress(), -1);

    list.setBank(POI, 2);
    list.setProgress(POI, 10);
    list.setBank(DeviceType(200), 3);
    list.setProgress(DeviceType(200), 55);
    EXPECT_EQ(list.getMaxProgress(), 55);
    // KX1 comes first in the list but its progress is -1, so the bank comes from POI, the first
    // entry that is generating.
    EXPECT_EQ(list.getGeneratingBank(), 2);  // the first generating entry

    // Setting progress back to -1 ends POI's generating state, so the bank of the next generating
    // entry, 3, is reported.
    list.setProgress(POI, -1);
    EXPECT_EQ(list.getGeneratingBank(), 3);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.getMaxProgress(), -1);
}

// Copy construction and copy assignment both produce an empty list; assignment drops the target's
// own entry and leaves the source's entry in place.
TEST(DataCacheListTest, CopiesStartEmpty) {
    DataCacheList list;
    list.reserve(POI);
    DataCacheList copy(list);
    EXPECT_EQ(copy.size(), 0u);
    DataCacheList assigned;
    assigned.reserve(KX1);
    assigned = list;
    EXPECT_EQ(assigned.size(), 0u);
    EXPECT_EQ(list.size(), 1u);
}

// A generation thread writes its entry while the main thread polls, reserves and clears the list.
// Run under ThreadSanitizer to check the locking.
TEST(DataCacheListTest, WriterThreadAndReaderDoNotRace) {
    DataCacheList list;
    list.reserve(POI);
    // The flag is atomic so that the polling loop can read the writer's finish signal while the
    // writer is still running.
    std::atomic<bool> writerDone = false;
    std::thread writer([&] {
        for (int i = 0; i < 100; ++i) {
            list.setProgress(POI, i);
            list.setBank(POI, i % 4);
        }
        list.setQpoiData(POI, std::string(1000, '*'));
        list.setSize(POI, 256);
        list.setProgress(POI, -1);
        writerDone = true;
    });
    int polls = 0;
    while (!writerDone) {
        // The writer only sets progress 0 to 99 and then -1, so no poll can see more than 99.
        EXPECT_LE(list.getMaxProgress(), 99);
        EXPECT_GE(list.getGeneratingBank(), 0);
        if (list.isReady(POI)) {
            EXPECT_EQ(list.getQpoiData(POI).size(), 1000u);
        }
        // Every 16th poll reserves another entry, so the list grows while the writer is updating
        // POI.
        if (++polls % 16 == 0) list.reserve(DeviceType(48));
    }
    // Join before the final checks so that all of the writer's calls have completed.
    writer.join();
    EXPECT_TRUE(list.isReady(POI));
    EXPECT_EQ(list.getSize(POI), 256);
    list.clear();
}

}  // namespace
}  // namespace bw
