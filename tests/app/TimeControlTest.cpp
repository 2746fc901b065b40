/*
 * Exercises TimeControl, which moves globPlayhead from an injected clock, drives the music
 * waveform and the serial props, and queues scroll actions. The fixture wires it to a lambda
 * reading the member now, a FakeWaveform and a DeviceList with devices A and B, all logging into
 * one CallLog, so tests can check the order of music and prop calls. Each frame sets the clock,
 * pushes ids, calls update once and drains what is left queued; seek stands in for a user move
 * through cursorSeekListeners. SetUp and TearDown reset the globals, since TimeControl reads and
 * writes them directly.
 */
#include "app/TimeControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/DeviceList.h"
#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "timeline/Waveform.h"

namespace bw::test {
namespace {

// Everything the music and the props were told, in order.
using CallLog = std::vector<std::string>;

class FakeWaveform : public Waveform {
public:
    explicit FakeWaveform(CallLog& log) : log_(log) {}
    void play() override { log_.push_back("music play"); }
    void pause() override { log_.push_back("music pause"); }
    void stop() override { log_.push_back("music stop"); }

private:
    CallLog& log_;
};

// Entries carry the device name; A is added first in SetUp, and every log lists A before B.
class FakeDevice : public SerialDevice {
public:
    FakeDevice(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    void playShow() override { log_.push_back(name_ + " play"); }
    void stopShow() override { log_.push_back(name_ + " stop"); }

private:
    CallLog& log_;
    std::string name_;
};

std::vector<int32_t> drainQueuedActions() {
    std::vector<int32_t> ids = globActionQueue.ids();
    for (int32_t id : ids) takeAction(id);
    return ids;
}

class TimeControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        drainQueuedActions();
        globPlayhead = 0;
        globShowStart = 0;
        // A show end of 60000 and a visible range far wider keep the playhead in view, so frames
        // push no scroll actions unless a test narrows the range.
        globShowEnd = 60000;
        globPlaying = false;
        globRunOnDevices = false;
        globSeqRepeat = false;
        globVisibleStart = 0;
        globVisibleEnd = 1000000;
        auto devices = std::make_shared<DeviceList>();
        devices->addDevice(std::make_shared<FakeDevice>(calls, "A"));
        devices->addDevice(std::make_shared<FakeDevice>(calls, "B"));
        transport.setup(std::make_shared<FakeWaveform>(calls), devices);
    }
    void TearDown() override {
        drainQueuedActions();
        globPlaying = false;
        globRunOnDevices = false;
        globSeqRepeat = false;
        globPlayhead = 0;
        globShowStart = 0;
        globShowEnd = 0;
        globVisibleStart = 0;
        globVisibleEnd = 60000;
    }

    // One frame at the given clock time with these ids queued; returns what the frame pushed.
    std::vector<int32_t> frame(double at, std::vector<int32_t> ids = {}) {
        // The clock is set before update, so the frame reads its own time.
        now = at;
        for (int32_t id : ids) pushAction(id);
        transport.update();
        return drainQueuedActions();
    }

    // The playhead moved by the user (ruler click, arrow keys): the raiser sets it first.
    void seek(double at, int32_t ms) {
        now = at;
        globPlayhead = ms;
        // TimeControl reacts during the raise itself, not at the next frame: it re-anchors
        // playback and restarts or stops running props, as the device test checks right after a
        // seek.
        cursorSeekListeners.raise(ms);
    }

    CallLog takeCalls() { return std::exchange(calls, {}); }

    double now = 100.0;
    CallLog calls;
    // The lambda reads now on each call, so tests move time by assigning it. Members are destroyed
    // in reverse order, so transport goes before calls.
    TimeControl transport{[this] { return now; }};
};

TEST_F(TimeControlTest, PlayheadFollowsTheClockFromTheAnchor) {
    globPlayhead = 1000;
    frame(100.0, {ACTION_PLAY});
    // Play anchors at clock 100 with playhead 1000, then playhead is 1000 + (t - 100) * 1000
    // rounded to nearest: 100.0004 gives 1000.4, so 1000; 100.0006 gives 1001; 102.3456 gives
    // 3345.6, so 3346.
    const std::vector<std::pair<double, int32_t>> cases = {
        {100.0, 1000}, {100.0004, 1000}, {100.0006, 1001}, {101.0, 2000}, {102.3456, 3346}, {130.0, 31000},
    };
    for (auto [at, playhead] : cases) {
        frame(at);
        EXPECT_EQ(globPlayhead, playhead) << "at " << at;
    }
    // Seeking while playing goes on from the new place at once.
    seek(130.0, 5000);
    frame(130.5);
    EXPECT_EQ(globPlayhead, 5500);
    EXPECT_TRUE(globPlaying);
}

TEST_F(TimeControlTest, EachTransportCommand) {
    globShowStart = 2000;
    globPlayhead = 5000;

    frame(100.0, {ACTION_PLAY});
    EXPECT_TRUE(globPlaying);
    EXPECT_EQ(takeCalls(), CallLog{"music play"});
    frame(101.0);
    EXPECT_EQ(globPlayhead, 6000);

    // Play again while playing re-anchors where the playhead is; it does not jump.
    frame(101.0, {ACTION_PLAY});
    frame(101.5);
    EXPECT_EQ(globPlayhead, 6500);
    EXPECT_EQ(takeCalls(), CallLog{"music play"});

    // Pause first advances to the frame's time (6000 anchored at 101.0, plus 1.0 s, gives 7000),
    // then holds there; it queues nothing.
    EXPECT_TRUE(frame(102.0, {ACTION_PAUSE}).empty());
    EXPECT_FALSE(globPlaying);
    EXPECT_EQ(globPlayhead, 7000);
    EXPECT_EQ(takeCalls(), CallLog{"music pause"});
    frame(110.0);
    EXPECT_EQ(globPlayhead, 7000);

    frame(110.0, {ACTION_PLAY_FROM_START});
    EXPECT_TRUE(globPlaying);
    EXPECT_EQ(globPlayhead, 2000);
    EXPECT_EQ(takeCalls(), CallLog{"music play"});

    // Pause and return goes back to the last seek, not to where play was pressed.
    seek(111.0, 9000);
    // The seek to 9000 at clock 111 re-anchors, so 112 gives 10000; pause and return then goes to
    // 9000 and queues a scroll.
    frame(112.0);
    EXPECT_EQ(globPlayhead, 10000);
    EXPECT_EQ(frame(112.0, {ACTION_PAUSE_AND_RETURN}), std::vector<int32_t>{ACTION_SCROLL_TO_PLAYHEAD});
    EXPECT_FALSE(globPlaying);
    EXPECT_EQ(globPlayhead, 9000);
    EXPECT_EQ(takeCalls(), CallLog{"music pause"});

    frame(113.0, {ACTION_PLAY});
    // Stop puts the playhead on the show start and queues centring it, where pause keeps the
    // playhead.
    EXPECT_EQ(frame(114.0, {ACTION_STOP}), std::vector<int32_t>{ACTION_CENTER_SHOW_START});
    EXPECT_FALSE(globPlaying);
    EXPECT_EQ(globPlayhead, 2000);
    EXPECT_EQ(takeCalls(), (CallLog{"music play", "music stop"}));
}

TEST_F(TimeControlTest, EndOfShowStopsOrLoops) {
    struct Case {
        const char* what;
        bool repeat;
        int32_t start, end, playhead;
        bool playingAfter;
        CallLog calls;
    };
    // Each case plays at clock 200 and checks at 201, one second on, which carries the playhead to
    // or past the end (2500 + 1000 = 3500 > 3000). With no show length, or the end before the
    // start, it stops even with repeat on; a loop logs stop, then play.
    const std::vector<Case> cases = {
        {"repeat off", false, 1000, 3000, 2500, false, {"music play", "music stop"}},
        {"repeat on", true, 1000, 3000, 2500, true, {"music play", "music stop", "music play"}},
        {"started at the end", false, 1000, 3000, 3000, false, {"music play", "music stop"}},
        {"started past the end", true, 1000, 3000, 9000, true, {"music play", "music stop", "music play"}},
        {"repeat on an empty show", true, 3000, 3000, 3000, false, {"music play", "music stop"}},
        {"repeat on, end before start", true, 3000, 1000, 3500, false, {"music play", "music stop"}},
    };
    for (const auto& c : cases) {
        globSeqRepeat = c.repeat;
        globShowStart = c.start;
        globShowEnd = c.end;
        globPlayhead = c.playhead;
        frame(200.0, {ACTION_PLAY});
        frame(201.0);
        EXPECT_EQ(globPlaying, c.playingAfter) << c.what;
        EXPECT_EQ(globPlayhead, c.start) << c.what;
        // A loop starts afresh from the show start; a stop stays stopped without touching the music.
        frame(201.25);
        EXPECT_EQ(globPlayhead, c.playingAfter ? c.start + 250 : c.start) << c.what;
        EXPECT_EQ(takeCalls(), c.calls) << c.what;
        // Pausing ends any loop still playing; discarding its log gives the next case a clean
        // start.
        frame(202.0, {ACTION_PAUSE});
        takeCalls();
    }
}

TEST_F(TimeControlTest, FollowsThePlayheadOutsideTheView) {
    globVisibleStart = 10000;
    globVisibleEnd = 20000;
    globPlaying = true;
    // With the view at 10000..20000, a playhead up to 500 before the start still counts as in
    // view, while any step past the end is followed.
    const std::vector<std::pair<int32_t, bool>> cases = {
        {9500, false}, {9499, true}, {15000, false}, {20000, false}, {20001, true},
    };
    for (auto [playhead, follows] : cases) {
        seek(300.0, playhead);
        EXPECT_EQ(frame(300.0),
                  follows ? std::vector<int32_t>{ACTION_SCROLL_TO_PLAYHEAD} : std::vector<int32_t>{})
            << playhead;
    }

    // A wheel turn, or play from the playhead, holds following off for one second.
    seek(400.0, 30000);
    // The hold runs from the clock at noteUserScroll: 400.999 is still inside it, 401.0 is not.
    transport.noteUserScroll();
    EXPECT_TRUE(frame(400.999).empty());
    EXPECT_EQ(frame(401.0), std::vector<int32_t>{ACTION_SCROLL_TO_PLAYHEAD});
    EXPECT_EQ(frame(401.0), std::vector<int32_t>{ACTION_SCROLL_TO_PLAYHEAD});  // every frame
    frame(410.0, {ACTION_PLAY});
    EXPECT_TRUE(frame(410.9).empty());
    EXPECT_EQ(frame(411.0), std::vector<int32_t>{ACTION_SCROLL_TO_PLAYHEAD});

    globPlaying = false;
    EXPECT_TRUE(frame(500.0).empty());
}

TEST_F(TimeControlTest, RunOnDevicesStartsThePropsAtTheShowStart) {
    globShowStart = 1000;
    globPlayhead = 0;
    // From playhead 0, with the show starting at 1000, only the music starts; the props wait for
    // the playhead.
    frame(100.0, {ACTION_RUN_ON_DEVICES});
    EXPECT_TRUE(globPlaying);
    EXPECT_TRUE(globRunOnDevices);
    EXPECT_EQ(takeCalls(), CallLog{"music play"});

    frame(100.9);
    frame(101.0);  // the playhead reaches the show start ...
    EXPECT_TRUE(takeCalls().empty());
    frame(101.5);  // ... and the next frame starts the props
    EXPECT_EQ(takeCalls(), (CallLog{"A play", "B play"}));
    EXPECT_TRUE(transport.devicesRunning());

    // Seeking restarts running props from the new place, or stops them before the show start.
    seek(102.0, 5000);
    EXPECT_EQ(takeCalls(), (CallLog{"A play", "B play"}));
    seek(103.0, 500);
    EXPECT_EQ(takeCalls(), (CallLog{"A stop", "B stop"}));
    EXPECT_FALSE(transport.devicesRunning());
    // From 500 at clock 103, clock 103.6 gives 1100: the frame passing the show start only notes
    // it, and 103.7 starts the props, as at 101.0 and 101.5.
    frame(103.6);
    EXPECT_TRUE(takeCalls().empty());
    frame(103.7);
    EXPECT_EQ(takeCalls(), (CallLog{"A play", "B play"}));

    // Any transport command ends device mode and stops the props.
    frame(104.0, {ACTION_PAUSE});
    EXPECT_EQ(takeCalls(), (CallLog{"music pause", "A stop", "B stop"}));
    EXPECT_FALSE(globRunOnDevices);
    frame(105.0, {ACTION_PLAY});
    EXPECT_EQ(takeCalls(), CallLog{"music play"});
}

TEST_F(TimeControlTest, DeviceModeAtTheEndOfTheShow) {
    globShowStart = 1000;
    globShowEnd = 2000;
    globPlayhead = 1500;

    globSeqRepeat = true;
    // Playhead 1500 is already inside the show, so the props start in the same frame as the music,
    // ahead of it in the log; one second later, 2500 passes the end 2000.
    frame(100.0, {ACTION_RUN_ON_DEVICES});
    EXPECT_EQ(takeCalls(), (CallLog{"A play", "B play", "music play"}));
    frame(101.0);  // loops; the running props are not told again
    EXPECT_TRUE(globPlaying);
    EXPECT_TRUE(globRunOnDevices);
    EXPECT_EQ(takeCalls(), (CallLog{"music stop", "music play"}));

    // With repeat off, the next pass of the end stops the music, ends device mode and stops the
    // props, in that order.
    globSeqRepeat = false;
    frame(102.0);
    EXPECT_FALSE(globPlaying);
    EXPECT_FALSE(globRunOnDevices);
    EXPECT_EQ(takeCalls(), (CallLog{"music stop", "A stop", "B stop"}));
    frame(103.0);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(TimeControlTest, NewProjectLeavesDeviceModeRunning) {
    globShowStart = 0;
    frame(100.0, {ACTION_RUN_ON_DEVICES});
    takeCalls();
    // Device mode and the running props survive resetAppState, and the next frame tells no one
    // anything.
    resetAppState();
    frame(101.0);
    EXPECT_TRUE(globRunOnDevices);
    EXPECT_TRUE(transport.devicesRunning());
    EXPECT_TRUE(takeCalls().empty());
    frame(102.0, {ACTION_STOP});
    EXPECT_EQ(takeCalls(), (CallLog{"music stop", "A stop", "B stop"}));
}

}  // namespace
}  // namespace bw::test
