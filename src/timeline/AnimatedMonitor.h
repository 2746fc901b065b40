#pragma once
// The Dynamic view's monitor: the current track group's prop spinning, animated in real time. A poi
// or club sweeps a ring, a hoop circles; an A/B prop shows channel A on the outer half of the ring
// and channel B on the inner half.
//
// It shows either the elements under the playhead (from the start, whenever the transport plays, and
// after a click on the time ruler) or, after an element was selected, placed or moved with the keys,
// that track's active element looped on the wall clock. The preview panel switches the source.
// While previewPlay is on and the transport plays, an element stays one turn past its end so that
// its trail can leave the ring, and the next one fades in from its start.
//
// Owned by the preview panel, which outlives nothing it lends: the parent rectangle (the panel's
// half rectangle), the clip rectangle (its viewport), the track list and the settings. Main thread
// only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/DeviceType.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "timeline/MonitorChanges.h"
#include "timeline/PreviewClock.h"
#include "timeline/PropDrawing.h"
#include "ui/UiComponent.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

class AnimatedMonitor : public UiComponent {
public:
    using ElementVector = TrackList::ElementVector;

    // Registers in elementChangedListeners: while an option panel changes an element the animation
    // of the active element stands still.
    AnimatedMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                    std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings);
    ~AnimatedMonitor() override;

    // Shows itself in the Dynamic view only; takes ACTION_TOGGLE_PREVIEW_ANIMATION.
    void update() override;
    void draw() override;
    // A square as large as fits the parent, centred.
    void resize() override;
    bool needsRedraw() override;

    // The current group's speed (always usable, see getPreviewRpm), and storing a new one.
    float getRpm() const;
    void setRpm(float rpm);
    // Turns the prop makes in ms at the current speed.
    float toTurns(int64_t ms) const;
    // What the monitor shows on channel 0 (track A) or 1 (track B; track A for a one-track group).
    // Sets or clears beginAndEnd as a side effect, as the source requires.
    ElementVector collectElements(int channel);
    size_t countElements();
    // The drawings of one frame, in drawing order (what draw renders).
    std::vector<PropDrawing> planDrawing();

    void setFollowPlayhead(bool follow) { BW_ON_MAIN_THREAD(followPlayhead = follow); }
    bool isFollowingPlayhead() const { return BW_ON_MAIN_THREAD(followPlayhead); }
    bool isElementEditing() const { return BW_ON_MAIN_THREAD(elementEditing); }
    bool getBeginAndEnd() const { return BW_ON_MAIN_THREAD(beginAndEnd); }
    void setClock(PreviewClock clock) { BW_ON_MAIN_THREAD(this->clock = std::move(clock)); }

private:
    std::shared_ptr<Track> currentTrack(int channel) const;

    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<PreviewSettings> settings;
    PreviewClock clock = programMilliseconds;
    uint64_t previousCount = 0;
    int cachedView = -1;
    MonitorChanges changes;
    bool elementEditing = false;
    bool followPlayhead = true;
    bool beginAndEnd = true;
    // The listener list keeps its callback for the whole run; it reaches the monitor through this
    // token, which dies with the monitor.
    std::shared_ptr<AnimatedMonitor*> selfToken;
};

}  // namespace bw
