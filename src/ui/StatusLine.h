#pragma once
// The line of status messages at the bottom of the main window. Any thread posts to the status queue
// (postStatusMessage); once per frame update() takes everything posted, keeps the six newest lines
// waiting and shows them one after another: 179 frames when nothing waits behind a line, 60 frames
// when something does, with one empty frame between two lines. A message posted with clearFirst drops
// what is shown and waiting and shows at once. A text is cut with "..." to fit the line, unless it was
// posted in full (postStatusInFull): then it is broken into as many lines as it needs, shown in turn,
// except a file's name after its head (StatusMessage::name), which stays on the head's line, shortened
// in its middle when the line is too short.
//
// The queue's progress label and percentage are taken in the same drain and kept here for whoever shows
// them; the line itself does not draw them.
//
// A plain object owned by the status bar, not a widget. Main thread only (the queue does its own
// locking).

#include <cstdint>
#include <string>
#include <vector>

#include "core/StatusMessageQueue.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

class StatusLine {
public:
    static constexpr size_t MAX_PENDING = 6;
    static constexpr int32_t FRAME_CYCLE = 180;         // the counter wraps to 0 here
    static constexpr int32_t FIRST_FRAME_ALONE = 1;     // start of a line nothing waits behind
    static constexpr int32_t FIRST_FRAME_QUEUED = 120;  // start of a line others wait behind
    static constexpr float MAX_WIDTH = 225;
    static constexpr float FONT_SIZE = 13;

    // Drains the program's status queue.
    StatusLine();
    // Drains the given queue (tests).
    explicit StatusLine(StatusMessageQueue& queue);

    // The top-left corner of the line, owned by the caller and read at every draw; none: no drawing.
    void setPosition(const kit::vec2* position);
    void update();
    void draw();
    void addLine(const StatusMessage& message);

    // What draw() paints this frame: the current message made ASCII and cut to the width, or empty
    // when no message is shown.
    std::string displayText() const;

    // The texts posted in full that the last update took, joined by blanks in posting order (a
    // failure and its reason), or empty: the main window gives them to the open dialog as well.
    const std::string& getToldInFull() const { return BW_ON_MAIN_THREAD(toldInFull); }

    int32_t getFrameCounter() const { return BW_ON_MAIN_THREAD(frameCounter); }
    const std::string& getCurrentMessage() const { return BW_ON_MAIN_THREAD(currentMessage); }
    const std::vector<std::string>& getPendingLines() const { return BW_ON_MAIN_THREAD(pendingLines); }
    // The latest progress label and percentage posted (-1: none since the start).
    const std::string& getProgressText() const { return BW_ON_MAIN_THREAD(progressText); }
    int32_t getProgress() const { return BW_ON_MAIN_THREAD(progress); }

private:
    StatusMessageQueue& queue;
    const kit::vec2* position = nullptr;
    int32_t frameCounter = 0;
    std::string currentMessage;
    std::string shownText;                  // currentMessage as drawn
    std::vector<std::string> pendingLines;  // oldest first
    std::string progressText;
    int32_t progress = -1;
    std::string toldInFull;
};

}  // namespace bw
