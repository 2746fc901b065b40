/*
 * Checks StatusMessageQueue as the tests show it. A drain returns the posted messages in order,
 * with the latest progress text and value, and then the queue is back to empty, "" and -1. A
 * clearFirst post drops whatever still waited before it. Several poster threads each keep their
 * own order and lose nothing while one thread drains. The concurrent tests share
 * postAndDrainConcurrently, which gathers the drained batches, and expectPerThreadOrder, which
 * parses each "thread:index" text to check order and count.
 */
#include "core/StatusMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bw {
namespace {

// Reduces drained messages to their texts, leaving clearFirst out, so a test can compare them with
// a plain list.
std::vector<std::string> textsOf(const std::vector<StatusMessage>& messages) {
    std::vector<std::string> texts;
    for (const StatusMessage& m : messages) texts.push_back(m.text);
    return texts;
}

TEST(StatusMessageQueueTest, DrainTakesMessagesInOrderAndEmptiesEverything) {
    StatusMessageQueue queue;
    queue.post("Saving...", false);
    queue.post("Saved.", false);
    queue.setProgressText("Composing...");
    queue.setProgress(40);

    StatusMessageQueue::Drained first = queue.drain();
    EXPECT_EQ(textsOf(first.messages), (std::vector<std::string>{"Saving...", "Saved."}));
    EXPECT_EQ(first.progressText, "Composing...");
    EXPECT_EQ(first.progress, 40);

    // Nothing was posted or set between the two drains, so this one shows the reset state: no
    // messages, an empty progress text and -1 for progress.
    StatusMessageQueue::Drained second = queue.drain();
    EXPECT_TRUE(second.messages.empty());
    EXPECT_EQ(second.progressText, "");
    EXPECT_EQ(second.progress, -1);
}

TEST(StatusMessageQueueTest, ClearFirstDropsWhatWasNotYetShown) {
    StatusMessageQueue queue;
    queue.post("one", false);
    queue.post("two", false);
    queue.post("three", true);
    queue.post("four", false);
    // "three" carries clearFirst, so "one" and "two", still waiting, are dropped; "four", posted
    // after it, stays.
    EXPECT_EQ(queue.drain().messages, (std::vector<StatusMessage>{{"three", true}, {"four", false}}));

    // Messages already drained are not the queue's to drop.
    queue.post("five", true);
    EXPECT_EQ(queue.drain().messages, (std::vector<StatusMessage>{{"five", true}}));
}

// Runs `threads` posters of `perThread` messages each ("thread:index"; clearFirst on every index for
// which `clearFirstAt` says so) while this thread keeps draining; returns every drained batch.
std::vector<std::vector<StatusMessage>> postAndDrainConcurrently(StatusMessageQueue& queue, int threads,
                                                                 int perThread, bool (*clearFirstAt)(int)) {
    // The drain loop stops on this count rather than on join, so draining keeps going for as long
    // as any poster still posts.
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&queue, &finished, t, perThread, clearFirstAt] {
            for (int i = 0; i < perThread; ++i)
                queue.post(std::to_string(t) + ":" + std::to_string(i), clearFirstAt(i));
            ++finished;
        });
    }
    std::vector<std::vector<StatusMessage>> batches;
    auto drainOnce = [&] {
        StatusMessageQueue::Drained d = queue.drain();
        // Empty drains are not kept, so every returned batch holds at least one message.
        if (!d.messages.empty()) batches.push_back(std::move(d.messages));
    };
    while (finished.load() < threads) drainOnce();
    // Once every poster is joined nothing more can be posted, so one last drain collects what
    // arrived after the loop's final drain; without it the counts could come up short.
    for (std::thread& p : posters) p.join();
    drainOnce();
    return batches;
}

// Checks that each thread's messages arrive in the order that thread posted them; returns how many
// arrived per thread.
std::map<int, int> expectPerThreadOrder(const std::vector<std::vector<StatusMessage>>& batches) {
    std::map<int, int> lastIndex;
    std::map<int, int> count;
    for (const auto& batch : batches) {
        for (const StatusMessage& m : batch) {
            const auto colon = m.text.find(':');
            const int t = std::stoi(m.text.substr(0, colon));
            const int i = std::stoi(m.text.substr(colon + 1));
            // try_emplace inserts only on a thread's first message; each later one must carry a
            // larger index than the last and then replaces it.
            auto [it, fresh] = lastIndex.try_emplace(t, i);
            if (!fresh) {
                EXPECT_LT(it->second, i) << m.text;
                it->second = i;
            }
            ++count[t];
        }
    }
    return count;
}

TEST(StatusMessageQueueTest, SeveralThreadsPostWhileTheMainThreadDrains) {
    const int threads = 4;
    const int perThread = 500;
    StatusMessageQueue queue;
    const auto batches = postAndDrainConcurrently(queue, threads, perThread, [](int) { return false; });
    const std::map<int, int> count = expectPerThreadOrder(batches);
    // Strictly rising indexes plus a full count of perThread for each of the threads means no
    // message was lost or delivered twice.
    ASSERT_EQ(count.size(), static_cast<std::size_t>(threads));
    for (const auto& [t, n] : count) EXPECT_EQ(n, perThread) << "thread " << t;
}

// A clearFirst message drops whatever waited before it, so in every drained batch it can only stand
// first, whichever threads posted around it.
TEST(StatusMessageQueueTest, ClearFirstFromSeveralThreadsOnlyEverHeadsABatch) {
    StatusMessageQueue queue;
    // Indexes 49, 99, …, 499 post with clearFirst, ten per thread. Dropped messages make counts
    // unpredictable, so only per-thread order and batch heads are checked.
    const auto batches = postAndDrainConcurrently(queue, 4, 500, [](int i) { return i % 50 == 49; });
    expectPerThreadOrder(batches);
    for (const auto& batch : batches)
        for (std::size_t k = 1; k < batch.size(); ++k) EXPECT_FALSE(batch[k].clearFirst) << batch[k].text;
}

// The main thread sees progress only move forward, and the last value set is never lost.
TEST(StatusMessageQueueTest, ProgressFromAWorkerThread) {
    StatusMessageQueue queue;
    std::atomic<bool> done{false};
    std::thread worker([&queue, &done] {
        queue.setProgressText("Composing...");
        // Steps of one from 0 to 100, so any two drains that see progress must see different
        // values.
        for (int p = 0; p <= 100; ++p) queue.setProgress(p);
        done = true;
    });
    int last = -1;
    std::string label;
    auto drainOnce = [&] {
        const StatusMessageQueue::Drained d = queue.drain();
        // -1 means nothing was set since the previous drain; any other value must exceed the last
        // one seen.
        if (d.progress != -1) {
            EXPECT_GT(d.progress, last);
            last = d.progress;
        }
        if (!d.progressText.empty()) label = d.progressText;
    };
    while (!done.load()) drainOnce();
    worker.join();
    // A drain after join catches a final value of 100 that the loop's last drain may have missed.
    drainOnce();
    EXPECT_EQ(last, 100);
    EXPECT_EQ(label, "Composing...");
}

TEST(StatusMessageQueueTest, FreeFunctionsUseTheProgramWideQueue) {
    // Empties the program-wide queue first, so anything left there by earlier code does not reach
    // the checks.
    globStatusMessageQueue.drain();
    postStatusMessage("Music loading cancelled.");
    setGlobProgressText("Composing...");
    setGlobProgress(7);
    StatusMessageQueue::Drained d = globStatusMessageQueue.drain();
    EXPECT_EQ(d.messages, (std::vector<StatusMessage>{{"Music loading cancelled.", false}}));
    EXPECT_EQ(d.progressText, "Composing...");
    EXPECT_EQ(d.progress, 7);
}

}  // namespace
}  // namespace bw
