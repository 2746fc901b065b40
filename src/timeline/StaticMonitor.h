#pragma once
// The Static view's monitor: the current track group's prop at one instant. A poi is an upright bar
// of LEDs, one horizontal band per channel (channel A above channel B); a hoop is a lit ring. Like
// the animated monitor it shows the elements under the playhead or, after an element was selected,
// the active element looped on the wall clock.
//
// Its shape follows the prop kind every frame: a square for a hoop, else a bar a tenth as wide as
// high, as large as fits the parent and centred.
//
// Owned by the preview panel, which lends it the parent rectangle (the half rectangle), the clip
// rectangle, the track list and the settings. Main thread only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/DeviceType.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "timeline/MonitorChanges.h"
#include "timeline/PreviewClock.h"
#include "timeline/PropDrawing.h"
#include "ui/UiComponent.h"

#include <memory>
#include <vector>

namespace bw {

class StaticMonitor : public UiComponent {
public:
    static constexpr float BAR_WIDTH_RATIO = 0.1f;
    static constexpr float SMALL_HOOP_THICKNESS = 0.076f;  // codes 4 and 5, the two smallest hoops
    static constexpr float HOOP_THICKNESS = 0.0527f;

    StaticMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                  std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings);
    ~StaticMonitor() override = default;

    // Shows itself in the Static view only; follows the prop kind's shape.
    void update() override;
    void draw() override;
    void resize() override;
    bool needsRedraw() override;

    // The drawings of one frame, in drawing order (what draw renders).
    std::vector<PropDrawing> planDrawing();

    void setFollowPlayhead(bool follow) { BW_ON_MAIN_THREAD(followPlayhead = follow); }
    bool isFollowingPlayhead() const { return BW_ON_MAIN_THREAD(followPlayhead); }
    void setClock(PreviewClock clock) { BW_ON_MAIN_THREAD(this->clock = std::move(clock)); }

private:
    kit::Rect wantedSize() const;
    std::shared_ptr<AbstractElement> shownElement(const Track& track) const;
    bool anyElementAtPlayhead() const;

    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<PreviewSettings> settings;
    PreviewClock clock = programMilliseconds;
    int cachedView = -1;
    MonitorChanges changes;
    kit::Rect cachedSize;
    bool followPlayhead = true;
};

}  // namespace bw
