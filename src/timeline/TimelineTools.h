#pragma once
// The bar of controls above the timeline: from the left the "New track" menu, the playhead time,
// play, pause and stop, the start time and duration of the selected elements, running the show on
// the connected devices with a bank and a brightness; from the right edge the sequence repeat, the
// realtime display mode, undo, redo and zoom. Almost every control is bound to a program-wide value
// or pushes an action id; the bar itself keeps the start and duration fields in step with the show
// model and enables the run button and the bank choice while a device can play shows.
//
// Program-wide values that other threads read (the playhead, bank and brightness) are atomics; the
// bar's fields work on plain copies that it exchanges with them once per frame: a value the user
// committed in the bar is written out, a value changed elsewhere is taken in.
//
// Made once by the main window and kept for the run; main thread only.

#include "kit/ThreadCheck.h"
#include "ui/Content.h"

#include <functional>
#include <memory>

namespace bw {

class TrackList;
class Dropdown;
class Menu;
class PlayBankButton;
class TextArrayTime;
template <class T>
class Combobox;

class TimelineTools : public Content {
public:
    // The bar keeps its controls in place when narrower than this; the window clips them.
    static constexpr float MIN_WIDTH = 940;

    TimelineTools(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList);
    ~TimelineTools() override;

    void update() override;
    void resize() override;

    // The device-type menu of the "New track" dropdown, built by whoever knows the device types.
    // Until one is installed the menu is a flat list of the prop types.
    void setNewTrackMenu(std::shared_ptr<Menu> menu);

    const std::shared_ptr<Dropdown>& getNewTrackDropdown() const { return BW_ON_MAIN_THREAD(newTrack); }
    const std::shared_ptr<PlayBankButton>& getRunButton() const { return BW_ON_MAIN_THREAD(runButton); }
    const std::shared_ptr<Combobox<int>>& getBankDropdown() const { return BW_ON_MAIN_THREAD(bank); }
    const std::shared_ptr<Combobox<int>>& getBrightnessDropdown() const {
        return BW_ON_MAIN_THREAD(brightness);
    }
    const std::shared_ptr<TextArrayTime>& getCurrentTimeField() const {
        return BW_ON_MAIN_THREAD(currentTime);
    }
    const std::shared_ptr<TextArrayTime>& getStartField() const { return BW_ON_MAIN_THREAD(startField); }
    const std::shared_ptr<TextArrayTime>& getDurationField() const {
        return BW_ON_MAIN_THREAD(durationField);
    }
    int getStartValue() const { return BW_ON_MAIN_THREAD(startValue); }
    int getDurationValue() const { return BW_ON_MAIN_THREAD(durationValue); }

private:
    void buildControls();
    void exchangeProgramValues();
    void followSelection();
    void applyToSelection(const std::function<void()>& edit);

    std::shared_ptr<TrackList> trackList;
    int startValue = 0;
    int lastStart = 0;
    int durationValue = 0;
    int lastDuration = 0;
    bool deviceFlag = false;
    std::shared_ptr<PlayBankButton> runButton;
    std::shared_ptr<Dropdown> newTrack;
    std::shared_ptr<Combobox<int>> bank;
    std::shared_ptr<Combobox<int>> brightness;
    std::shared_ptr<TextArrayTime> currentTime;
    std::shared_ptr<TextArrayTime> startField;
    std::shared_ptr<TextArrayTime> durationField;
    // Copies of the program-wide atomics that the fields are bound to, and what was seen of them.
    int playheadValue = 0;
    int playheadSeen = 0;
    int bankValue = 0;
    int bankSeen = 0;
    int brightnessValue = 5;
    int brightnessSeen = 5;
    // The callbacks on program-wide lists reach the bar through this token, which dies with it.
    std::shared_ptr<TimelineTools*> selfToken;
};

}  // namespace bw
