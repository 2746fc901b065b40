#pragma once
// The music row at the bottom of the timeline window: the waveform of the loaded music under the
// tracks, a load button while there is no music, "buffering" with running dots while a file loads,
// and a strip in which a click or a drag sets the playhead. It also carries out the music actions of
// the action queue: load music (a file dialog), remove music, and Escape while a file loads.
//
// Owned by the timeline window, which lays out both rectangles and routes the frame's update, drawing
// and input to it; the track area computes globMouseTime from each mouse event before the row gets
// it. The music work itself is the Waveform's. Main thread only; draw with the GL context current.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class Waveform;

class MusicRow : public Content {
public:
    static constexpr kit::ColorA BACKGROUND{0.066f, 0.152f, 0.136f, 1};

    // areaRect: the window's content area, whose left edge is where time 0 lies (it scrolls with the
    // view); rowRect: the row. Both belong to the timeline window and outlive the row. A new row is
    // inactive and dirty.
    MusicRow(kit::Rect* areaRect, const kit::Rect* rowRect, std::shared_ptr<Waveform> waveform);

    // Load (file dialog) and remove actions, Escape while loading, the buffering dots.
    void update() override;
    // The rectangles belong to the window; nothing to lay out.
    void resize() override { BW_ASSERT_MAIN_THREAD(); }
    // Tooltips: the file name over the row with music, "Load Music..." over the button without.
    void mouseMove(kit::MouseEvent& event) override;
    // While a press in the row lasts the playhead follows globMouseTime, wherever the pointer is.
    void mouseDrag(kit::MouseEvent& event) override;
    // Without music a press on the button opens the file dialog; with music a press in the row (not
    // with Alt) sets the playhead and starts following the mouse.
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void show() override;
    void draw() override;
    void drawOverlay() override { BW_ASSERT_MAIN_THREAD(); }
    // True when the waveform changed or the row was marked dirty; both are consumed.
    bool needsRedraw() override;

    bool isDragging() const { return BW_ON_MAIN_THREAD(dragging_); }
    // The load button in window coordinates.
    kit::Rect buttonRect() const;
    // The file extensions the music dialog offers: those the audio decoder reads.
    static const std::vector<std::string>& musicExtensions();

private:
    // Asks for a music file (starting in globMusicDir) and loads it; a cancelled dialog gives an
    // empty path, which the waveform answers with "Music loading cancelled.".
    void chooseMusic();
    // globPlayhead = globMouseTime, then every cursorSeekListeners callback.
    void setPlayheadToMouse();
    bool inRow(kit::ivec2 p) const;

    const kit::Rect* rowRect_;
    std::shared_ptr<Waveform> waveform_;
    bool dragging_ = false;
};

}  // namespace bw
