#pragma once
// The transport clock. While playing it computes the playhead from the application clock, stops or loops
// at the show's end mark, asks the timeline to keep the playhead in view, and starts, pauses, stops and
// re-seeks the music. In run-on-devices mode it also starts and stops the show on every connected prop.
//
// The program commands it through the transport action ids and cursorSeekListeners, and it shows its
// state through globPlayhead, globPlaying and globRunOnDevices. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include "kit/ThreadCheck.h"

namespace bw {

class Waveform;
class DeviceList;

class TimeControl {
public:
    // Seconds of the application clock, as a double.
    using Clock = std::function<double()>;

    // Registers the seek callback in cursorSeekListeners. The clock defaults to the kit's application
    // clock; tests pass their own.
    explicit TimeControl(Clock clock = {});
    ~TimeControl();
    TimeControl(const TimeControl&) = delete;
    TimeControl& operator=(const TimeControl&) = delete;

    // Keeps the music player and the device list (either may be empty).
    void setup(std::shared_ptr<Waveform> waveform, std::shared_ptr<DeviceList> deviceList);

    // Once per frame: device catch-up, the playhead while playing, then the transport action ids.
    void update();

    // Starts / stops the show on every connected device, in list order.
    void startDevices();
    void stopDevices();

    // The user turned the mouse wheel in the running main window: the timeline stops following the
    // playhead for a second.
    void noteUserScroll();

    bool devicesRunning() const { return BW_ON_MAIN_THREAD(devicesRunning_); }

private:
    double now() const;
    void anchor();
    void onSeek();
    void play();
    void leaveDeviceMode();

    Clock clock_;
    double anchorTime_ = 0;       // application-clock seconds at which the play run was anchored
    int32_t anchorPlayhead_ = 0;  // the playhead (ms) at that moment
    bool devicesRunning_ = false;
    double lastUserScroll_ = 0;  // application-clock seconds
    std::shared_ptr<Waveform> waveform_;
    std::shared_ptr<DeviceList> deviceList_;
    // The seek callback outlives this object in the program-wide list; it holds only a weak reference
    // to this, so that it does nothing once the transport is gone.
    std::shared_ptr<TimeControl*> self_;
};

}  // namespace bw
