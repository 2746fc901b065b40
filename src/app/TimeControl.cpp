#include "app/TimeControl.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "comm/DeviceList.h"
#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/Clock.h"
#include "kit/Log.h"
#include "timeline/Waveform.h"

namespace bw {

namespace {

// The timeline stops following the playhead for this long after the user scrolled it.
constexpr double FOLLOW_PAUSE_AFTER_SCROLL = 1.0;  // s
// The playhead may lie this far left of the view before the timeline follows it.
constexpr int32_t FOLLOW_LEFT_MARGIN = 500;  // ms

// anchorPlayhead + elapsed time rounded to whole ms, kept within the 32-bit range so that a clock far
// ahead of the anchor cannot overflow the conversion.
int32_t playheadAt(int32_t anchorPlayhead, double elapsed) {
    const double ms = std::floor(elapsed * 1000.0 + 0.5) + anchorPlayhead;
    const double clamped = std::clamp(ms, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(clamped);
}

}  // namespace

TimeControl::TimeControl(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(kit::elapsedSeconds)),
      self_(std::make_shared<TimeControl*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    // The raiser has set globPlayhead already; the callback reads it rather than its argument.
    cursorSeekListeners.add([weak = std::weak_ptr<TimeControl*>(self_)](int32_t) {
        if (auto self = weak.lock()) (*self)->onSeek();
    });
}

TimeControl::~TimeControl() = default;

void TimeControl::setup(std::shared_ptr<Waveform> waveform, std::shared_ptr<DeviceList> deviceList) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("time controll setup ");
    waveform_ = std::move(waveform);
    deviceList_ = std::move(deviceList);
}

double TimeControl::now() const {
    BW_ASSERT_MAIN_THREAD();
    return clock_();
}

void TimeControl::anchor() {
    BW_ASSERT_MAIN_THREAD();
    anchorPlayhead_ = globPlayhead;
    anchorTime_ = now();
}

void TimeControl::play() {
    BW_ASSERT_MAIN_THREAD();
    globPlaying = true;
    anchor();
    if (waveform_) waveform_->play();
}

void TimeControl::startDevices() {
    BW_ASSERT_MAIN_THREAD();
    if (deviceList_) deviceList_->forEachDevice([](SerialDevice& device) { device.playShow(); });
    devicesRunning_ = true;
}

void TimeControl::stopDevices() {
    BW_ASSERT_MAIN_THREAD();
    if (deviceList_) deviceList_->forEachDevice([](SerialDevice& device) { device.stopShow(); });
    devicesRunning_ = false;
}

void TimeControl::leaveDeviceMode() {
    BW_ASSERT_MAIN_THREAD();
    if (!globRunOnDevices) return;
    globRunOnDevices = false;
    stopDevices();
}

void TimeControl::noteUserScroll() {
    BW_ASSERT_MAIN_THREAD();
    lastUserScroll_ = now();
}

void TimeControl::onSeek() {
    BW_ASSERT_MAIN_THREAD();
    anchor();
    if (!globRunOnDevices) return;
    // Running props restart from the new position, so startDevices runs whatever devicesRunning says.
    if (globPlayhead >= globShowStart) {
        startDevices();
    } else if (devicesRunning_) {
        stopDevices();
    }
}

void TimeControl::update() {
    BW_ASSERT_MAIN_THREAD();
    // Props of a run begun before the show start start in the first frame that reaches it.
    if (globRunOnDevices && !devicesRunning_ && globPlayhead >= globShowStart) startDevices();

    if (globPlaying) {
        globPlayhead = playheadAt(anchorPlayhead_, now() - anchorTime_);

        if (globPlayhead >= globShowEnd) {
            globPlayhead = globShowStart.load();
            globPlaying = false;
            if (waveform_) waveform_->stop();
            // An empty show range cannot loop: it would restart the music every frame.
            if (globSeqRepeat && globShowEnd > globShowStart) {
                // Props already running are left alone.
                play();
            } else {
                leaveDeviceMode();
            }
        }

        // In 64 bits, so that a view scrolled far left cannot overflow the margin.
        const int64_t playhead = globPlayhead;
        const bool outOfView =
            playhead < int64_t{globVisibleStart} - FOLLOW_LEFT_MARGIN || playhead > globVisibleEnd;
        if (outOfView && now() - lastUserScroll_ >= FOLLOW_PAUSE_AFTER_SCROLL) {
            pushAction(ACTION_SCROLL_TO_PLAYHEAD);
        }
    }

    if (takeAction(ACTION_PLAY)) {
        lastUserScroll_ = now();
        play();
        leaveDeviceMode();
    }
    if (takeAction(ACTION_PLAY_FROM_START)) {
        globPlayhead = globShowStart.load();
        play();
        leaveDeviceMode();
    }
    if (takeAction(ACTION_PAUSE)) {
        globPlaying = false;
        if (waveform_) waveform_->pause();
        leaveDeviceMode();
    }
    if (takeAction(ACTION_PAUSE_AND_RETURN)) {
        globPlaying = false;
        if (waveform_) waveform_->pause();
        globPlayhead = anchorPlayhead_;
        pushAction(ACTION_SCROLL_TO_PLAYHEAD);
        leaveDeviceMode();
    }
    if (takeAction(ACTION_STOP)) {
        globPlayhead = globShowStart.load();
        globPlaying = false;
        if (waveform_) waveform_->stop();
        pushAction(ACTION_CENTER_SHOW_START);
        leaveDeviceMode();
    }
    if (takeAction(ACTION_RUN_ON_DEVICES)) {
        globRunOnDevices = true;
        if (globPlayhead >= globShowStart) {
            startDevices();
        } else if (devicesRunning_) {
            stopDevices();
        }
        play();
    }
}

}  // namespace bw
