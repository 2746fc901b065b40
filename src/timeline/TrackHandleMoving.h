#pragma once
// The editing tool that moves the selected track groups to another place in the active view by
// dragging one of their headers, or with Ctrl held puts selected copies there. Armed by a press on
// a header (TrackHandleSelection), it starts moving once the pointer has travelled past a threshold
// or half a second has passed, shows the insertion place as a line between the rows, and reorders
// the groups at the release as one undo step. Escape abandons the move.
//
// Owned by the track area; main thread only. The clock (seconds) is injectable for tests.

#include "kit/ThreadCheck.h"
#include "timeline/TrackEventManager.h"

#include <functional>

namespace bw {

class TrackHandleMoving : public TrackEventManager {
public:
    using Clock = std::function<double()>;
    static constexpr double START_DELAY_S = 0.5;
    static constexpr float DROP_DISTANCE = 15;
    static constexpr int32_t CURSOR_MOVE = 4;
    static constexpr int32_t CURSOR_COPY = 5;

    explicit TrackHandleMoving(std::shared_ptr<TrackList> trackList, Clock clock = {});

    void setClock(Clock value) {
        BW_ASSERT_MAIN_THREAD();
        if (value) clock = std::move(value);
    }
    void arm(kit::vec2 point, float threshold);
    void mouseUp(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void draw() override;
    bool cancel() override;

    bool hasStarted(kit::vec2 point) const;
    void updateDropIndex(kit::vec2 point);
    // The y of the drop line, or a negative value when there is none to draw.
    float dropLineY() const;
    void drop();

    bool isMoving() const { return BW_ON_MAIN_THREAD(moving); }
    bool isCopying() const { return BW_ON_MAIN_THREAD(copying); }
    int32_t getDropIndex() const { return BW_ON_MAIN_THREAD(dropIndex); }

private:
    void setCopying(bool value);
    void updateCursor() const;

    Clock clock;
    bool copying = false;
    int32_t dropIndex = -1;
    float threshold = 10;
    kit::vec2 pressPoint{0, 0};
    double pressTime = 0;
    bool moving = false;
};

}  // namespace bw
