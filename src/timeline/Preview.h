#pragma once
// The preview panel: the show as spinning props would show it. Three views, numbered as the settings
// store them: 0 "Dynamic" (the current group spinning, left, and every group as a square, right),
// 1 "Static" (the current group's LEDs at one instant, left, and the squares, right) and 2
// "Vertical" (every group as an upright LED bar). The Dynamic view also shows a play toggle and the
// rotation speed of the current prop kind (poi, hoop, club, or a custom prop's own speed).
//
// The view, the speeds and the play flag live in the shared PreviewSettings (kept by the settings
// file and the project) and are read and written in place. The panel is driven by actions:
// ACTION_PREVIEW_DYNAMIC (selects the view, or toggles play when it is shown), ACTION_PREVIEW_STATIC,
// ACTION_PREVIEW_VERTICAL, ACTION_NEXT_PREVIEW_VIEW (the 'p' key), ACTION_CLEAR_PREVIEW (show the
// active element) and ACTION_REFRESH_PREVIEW (follow the playhead again); its animated monitor takes
// ACTION_TOGGLE_PREVIEW_ANIMATION. A click on a group's square or bar makes it current and pushes
// ACTION_SCROLL_TO_CURRENT_GROUP.
//
// Its area follows the viewport but is never smaller than 400 × 100 (it then reaches past the
// viewport to the right or bottom).
//
// Built once by the main window with its window's rectangles, which outlive it. Main thread only;
// draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "timeline/PreviewClock.h"
#include "timeline/PreviewViews.h"
#include "ui/Content.h"
#include "ui/TextArrayNumeric.h"

#include <memory>
#include <vector>

namespace bw {

class AnimatedMonitor;
class StaticMonitor;
class SquareMonitor;
class VerticalMonitor;
class WindowSwitch;
class ImgToggle;

// An RPM field whose text for an empty commit can change with the prop shown.
class PreviewRpmField : public TextArrayNumeric<float> {
public:
    using TextArrayNumeric<float>::TextArrayNumeric;
    void setDefaultText(const std::string& s) { BW_ON_MAIN_THREAD(defaultText = s); }
    const std::string& getDefaultText() const { return BW_ON_MAIN_THREAD(defaultText); }
};

class Preview : public Content {
public:
    static constexpr int VIEW_DYNAMIC = PREVIEW_VIEW_DYNAMIC;
    static constexpr int VIEW_STATIC = PREVIEW_VIEW_STATIC;
    static constexpr int VIEW_VERTICAL = PREVIEW_VIEW_VERTICAL;
    static constexpr float MIN_WIDTH = 400;
    static constexpr float MIN_HEIGHT = 100;
    static constexpr float SWITCH_COLUMN = 100;  // px at the right kept for the switches

    // Builds the monitors and controls, selects the stored view and registers in
    // tracksChangedListeners (a change of the tracks redraws the panel).
    Preview(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
            std::shared_ptr<PreviewSettings> settings);
    ~Preview() override;

    void update() override;
    void resize() override;
    // Clears the viewport to black and draws every component (nothing for an empty viewport).
    void draw() override;

    // Stores the view and shows the Dynamic view's controls for view 0 only.
    void setView(int view);
    // The wall clock of the monitors that loop the active element.
    void setClock(const PreviewClock& clock);

    const std::shared_ptr<AnimatedMonitor>& getAnimatedMonitor() const {
        return BW_ON_MAIN_THREAD(animatedMonitor);
    }
    const std::shared_ptr<StaticMonitor>& getStaticMonitor() const {
        return BW_ON_MAIN_THREAD(staticMonitor);
    }
    const std::shared_ptr<VerticalMonitor>& getVerticalMonitor() const {
        return BW_ON_MAIN_THREAD(verticalMonitor);
    }
    const std::shared_ptr<SquareMonitor>& getSquareMonitor() const {
        return BW_ON_MAIN_THREAD(squareMonitor);
    }
    const std::shared_ptr<PreviewRpmField>& getPoiField() const { return BW_ON_MAIN_THREAD(poiField); }
    const std::shared_ptr<PreviewRpmField>& getHoopField() const { return BW_ON_MAIN_THREAD(hoopField); }
    const std::shared_ptr<PreviewRpmField>& getVexaField() const { return BW_ON_MAIN_THREAD(vexaField); }
    const std::shared_ptr<PreviewRpmField>& getDeviceField() const { return BW_ON_MAIN_THREAD(deviceField); }
    const std::shared_ptr<ImgToggle>& getPlayToggle() const { return BW_ON_MAIN_THREAD(playToggle); }
    const std::vector<std::shared_ptr<WindowSwitch>>& getSwitches() const {
        return BW_ON_MAIN_THREAD(switches);
    }
    float getDeviceRpm() const { return BW_ON_MAIN_THREAD(deviceRpm); }
    const kit::Rect& getVerticalRect() const { return BW_ON_MAIN_THREAD(verticalRect); }
    const kit::Rect& getHalfRect() const { return BW_ON_MAIN_THREAD(halfRect); }
    const kit::Rect& getSquareRect() const { return BW_ON_MAIN_THREAD(squareRect); }

private:
    void chooseRpmField();

    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<PreviewSettings> settings;
    std::shared_ptr<AnimatedMonitor> animatedMonitor;
    std::shared_ptr<StaticMonitor> staticMonitor;
    std::shared_ptr<VerticalMonitor> verticalMonitor;
    std::shared_ptr<SquareMonitor> squareMonitor;
    std::shared_ptr<PreviewRpmField> poiField;
    std::shared_ptr<PreviewRpmField> hoopField;
    std::shared_ptr<PreviewRpmField> vexaField;
    std::shared_ptr<PreviewRpmField> deviceField;
    std::shared_ptr<ImgToggle> playToggle;
    std::vector<std::shared_ptr<WindowSwitch>> switches;
    std::vector<std::shared_ptr<UiComponent>> dynamicControls;  // shown in the Dynamic view only
    int cachedView = 0;
    float deviceRpm = 100;
    kit::Rect verticalRect;
    kit::Rect halfRect;
    kit::Rect squareRect;
    std::shared_ptr<Preview*> selfToken;
};

}  // namespace bw
