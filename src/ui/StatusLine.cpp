#include "ui/StatusLine.h"

#include <algorithm>

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/TextUtils.h"

namespace bw {

StatusLine::StatusLine() : StatusLine(globStatusMessageQueue) {
    BW_ASSERT_MAIN_THREAD();
}

StatusLine::StatusLine(StatusMessageQueue& q) : queue(q) {
    BW_ASSERT_MAIN_THREAD();
}

void StatusLine::setPosition(const kit::vec2* point) {
    BW_ASSERT_MAIN_THREAD();
    position = point;
}

void StatusLine::update() {
    BW_ASSERT_MAIN_THREAD();
    StatusMessageQueue::Drained drained = queue.drain();
    toldInFull.clear();
    for (const StatusMessage& message : drained.messages) {
        addLine(message);
        if (message.inFull || !message.name.empty()) {
            if (!toldInFull.empty()) toldInFull += ' ';
            toldInFull += message.whole();
        }
    }
    if (!drained.progressText.empty()) progressText = std::move(drained.progressText);
    if (drained.progress != -1) progress = drained.progress;

    if (frameCounter > 0) {
        frameCounter = (frameCounter + 1) % FRAME_CYCLE;
        return;
    }
    if (pendingLines.empty()) return;
    currentMessage = std::move(pendingLines.front());
    // Cut once per message: fitting shortens byte by byte and would cost that much every frame.
    shownText = utils::fitTextToWidth(utils::replaceNonAscii(currentMessage, '?'), MAX_WIDTH, FONT_SIZE);
    frameCounter = pendingLines.size() == 1 ? FIRST_FRAME_ALONE : FIRST_FRAME_QUEUED;
    pendingLines.erase(pendingLines.begin());
}

void StatusLine::addLine(const StatusMessage& message) {
    BW_ASSERT_MAIN_THREAD();
    if (message.clearFirst) {
        pendingLines.clear();
        frameCounter = 0;
    }
    if (!message.inFull && message.name.empty()) {
        if (pendingLines.size() >= MAX_PENDING) pendingLines.erase(pendingLines.begin());
        pendingLines.push_back(message.text);
        return;
    }
    // Told whole: one line after another, each fitting the line; a name on the line of its head. A
    // text longer than the six lines that may wait keeps all its lines; older lines make room for it.
    const std::string text = utils::replaceNonAscii(message.text, '?');
    std::vector<std::string> lines =
        message.name.empty() ? utils::wrapTextToWidth(text, MAX_WIDTH, FONT_SIZE)
                             : std::vector<std::string>{utils::fitNameToWidth(
                                   text, utils::replaceNonAscii(message.name, '?'), MAX_WIDTH, FONT_SIZE)};
    const size_t keep = std::max(MAX_PENDING, lines.size());
    for (std::string& line : lines) pendingLines.push_back(std::move(line));
    if (pendingLines.size() > keep)
        pendingLines.erase(pendingLines.begin(),
                           pendingLines.begin() + static_cast<std::ptrdiff_t>(pendingLines.size() - keep));
}

std::string StatusLine::displayText() const {
    BW_ASSERT_MAIN_THREAD();
    return frameCounter > 0 ? shownText : std::string();
}

void StatusLine::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (frameCounter <= 0 || !position) return;
    Draw::drawText(displayText(), *position + kit::vec2{13, 16}, {1, 1, 1, 1}, FONT_SIZE);
}

}  // namespace bw
