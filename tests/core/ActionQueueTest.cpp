#include "core/ActionQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace bw {
namespace {

ActionQueue queueOf(const std::vector<int32_t>& ids) {
    ActionQueue queue;
    for (int32_t id : ids) queue.push(id);
    return queue;
}

TEST(ActionQueueTest, TakeRemovesOnlyTheFirstOccurrence) {
    struct Case {
        std::vector<int32_t> before;
        int32_t id;
        bool taken;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {{}, 45, false, {}},
        {{43, 71}, 45, false, {43, 71}},
        {{45, 43, 45}, 45, true, {43, 45}},
        {{43, 45, 45, 71}, 45, true, {43, 45, 71}},
        {{2, 2, 2}, 2, true, {2, 2}},
        {{-1, 0, 82}, 0, true, {-1, 82}},
    };
    for (const Case& c : cases) {
        ActionQueue queue = queueOf(c.before);
        EXPECT_EQ(queue.take(c.id), c.taken) << "id " << c.id;
        EXPECT_EQ(queue.ids(), c.after) << "id " << c.id;
    }
}

// A taker takes each of its ids once per frame, so duplicates are handled in successive frames, and
// an id whose taker does not run waits for it however long that takes.
TEST(ActionQueueTest, IdsWaitForTheirTakerOneOccurrencePerFrame) {
    ActionQueue queue = queueOf({ACTION_PLAY, ACTION_UNDO, ACTION_PLAY});

    const int idleFrames = 1000;  // the taker of ACTION_UNDO does not run in these frames
    std::vector<int> playFrames;
    for (int frame = 0; frame < idleFrames; ++frame)
        if (queue.take(ACTION_PLAY)) playFrames.push_back(frame);
    EXPECT_EQ(playFrames, (std::vector<int>{0, 1}));
    EXPECT_EQ(queue.ids(), std::vector<int32_t>{ACTION_UNDO});

    EXPECT_TRUE(queue.take(ACTION_UNDO));
    EXPECT_TRUE(queue.empty());
}

TEST(ActionQueueTest, FreeFunctionsUseTheProgramWideQueue) {
    const std::size_t before = globActionQueue.size();
    pushAction(ACTION_ZOOM_IN);
    pushAction(ACTION_ZOOM_IN);
    EXPECT_EQ(globActionQueue.size(), before + 2);
    EXPECT_TRUE(takeAction(ACTION_ZOOM_IN));
    EXPECT_TRUE(takeAction(ACTION_ZOOM_IN));
    EXPECT_FALSE(takeAction(ACTION_ZOOM_IN));
    EXPECT_EQ(globActionQueue.size(), before);
}

}  // namespace
}  // namespace bw
