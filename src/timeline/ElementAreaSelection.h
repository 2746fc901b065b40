#pragma once
// The editing tool that selects elements with a rubber band: a left press on an empty place of the
// track area (or anywhere with Alt held) starts it, and every element whose rectangle meets the band
// (touching counts) is selected while the pointer drags. Shift adds the band's elements to the
// selection of the press, Ctrl toggles them against it (Shift wins when both are held); pressing or
// releasing either key during the drag applies at once. The band is anchored to the scrolled
// content, so it stays with the elements when the view scrolls.
//
// A Ctrl press released without a band gives back the selection of the press: click selection,
// which sees the press after this tool, clears the selection on an empty place.
//
// Owned by the track area; main thread only.

#include "kit/Types.h"
#include "timeline/TrackEventManager.h"

#include <memory>
#include <vector>

namespace bw {

class AbstractElement;

class ElementAreaSelection : public TrackEventManager {
public:
    static inline const kit::Color BAND_COLOR{0, 0.4765f, 0.7968f};
    static constexpr float BAND_FILL_ALPHA = 0.3f;

    explicit ElementAreaSelection(std::shared_ptr<TrackList> trackList);

    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    // Follow Shift and Ctrl while active; no shortcuts, and Escape does not end the band.
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void draw() override;

    // The band in window pixels, smaller corner first.
    kit::Rect getBand() const;

private:
    void begin(const kit::MouseEvent& event);
    void apply();
    void followKeys(kit::KeyEvent& event);
    kit::vec2 contentOrigin() const;

    kit::vec2 anchor{0, 0};  // relative to the content's top-left corner
    kit::vec2 corner{0, 0};  // window pixels
    std::vector<std::shared_ptr<AbstractElement>> initialSelection;
    bool adding = false;
    bool toggling = false;
    bool applied = false;  // the band was applied since the press
};

}  // namespace bw
