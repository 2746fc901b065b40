/*
 * Turns the timeline window's frame calls into work on the shared Waveform. update drains the
 * music actions. The mouse handlers choose between the load button (no music) and the playhead
 * strip (music loaded). draw paints the background, the waveform and the button. dragging_ links
 * mouseDown to mouseDrag until mouseUp clears it, and needsRedraw combines dirty with the
 * waveform's own change flag.
 */
#include "timeline/MusicRow.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/AudioDecoder.h"
#include "kit/Dialogs.h"
#include "kit/ThreadCheck.h"
#include "timeline/Waveform.h"
#include "ui/Draw.h"
#include "ui/TooltipRequest.h"

namespace bw {

MusicRow::MusicRow(kit::Rect* areaRect, const kit::Rect* rowRect, std::shared_ptr<Waveform> waveform)
    : Content(areaRect, rowRect), rowRect_(rowRect), waveform_(std::move(waveform)) {
    BW_ASSERT_MAIN_THREAD();
}

const std::vector<std::string>& MusicRow::musicExtensions() {
    BW_ASSERT_MAIN_THREAD();
    return kit::audio::readableExtensions();
}

kit::Rect MusicRow::buttonRect() const {
    BW_ASSERT_MAIN_THREAD();
    // BUTTON_RECT is relative to the row's upper-left corner; the offset puts it in the window
    // coordinates that event positions use.
    return Waveform::BUTTON_RECT.offset(rowRect_->upperLeft());
}

bool MusicRow::inRow(kit::ivec2 p) const {
    BW_ASSERT_MAIN_THREAD();
    return rowRect_->contains(kit::vec2(p));
}

void MusicRow::chooseMusic() {
    BW_ASSERT_MAIN_THREAD();
    // The waveform is shared, so the answer may safely come after this row has gone.
    kit::openFileDialog(
        globMusicDir, musicExtensions(),
        [waveform = waveform_](const std::filesystem::path& path) { waveform->loadMusic(path, true); });
}

void MusicRow::setPlayheadToMouse() {
    BW_ASSERT_MAIN_THREAD();
    // The global is set before the listeners run, so each listener reads the new playhead.
    globPlayhead = globMouseTime;
    cursorSeekListeners.raise(globMouseTime);
}

void MusicRow::update() {
    BW_ASSERT_MAIN_THREAD();
    // Load and remove are checked separately, so both in one frame open the dialog and then reset
    // the waveform.
    if (takeAction(ACTION_LOAD_MUSIC)) chooseMusic();
    if (takeAction(ACTION_REMOVE_MUSIC)) waveform_->reset();
    // Escape abandons a load; otherwise it stays queued for its other takers.
    if (waveform_->isLoading() && takeAction(ACTION_ESCAPE)) waveform_->reset();
    waveform_->animateBuffering();
}

void MusicRow::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !active) return;
    // With music, or while loading, the button plays no part: only the file-name tooltip is
    // offered, and the hover state is left as it is.
    if (waveform_->isLoaded() || waveform_->isLoading()) {
        if (inRow(event.pos())) TooltipRequest::offer(waveform_->getFileName(), *rowRect_);
        return;
    }
    const kit::Rect button = buttonRect();
    if (button.contains(kit::vec2(event.pos()))) {
        waveform_->setButtonHovered(true);
        TooltipRequest::offer("Load Music...", button);
        dirty = true;
    } else if (waveform_->isButtonHovered()) {
        waveform_->setButtonHovered(false);
        dirty = true;
    }
}

void MusicRow::mouseDrag(kit::MouseEvent&) {
    BW_ASSERT_MAIN_THREAD();
    if (dragging_) setPlayheadToMouse();
}

void MusicRow::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !active) return;
    if (!waveform_->isLoaded()) {
        // Also while loading: choosing another file abandons the running load.
        if (buttonRect().contains(kit::vec2(event.pos()))) chooseMusic();
        return;
    }
    // Alt-presses are left to other handlers; a press outside the row neither seeks nor starts a
    // drag.
    if (inRow(event.pos()) && !event.alt()) {
        setPlayheadToMouse();
        dragging_ = true;
        globSnapPlayhead = false;
    }
}

void MusicRow::mouseUp(kit::MouseEvent&) {
    BW_ASSERT_MAIN_THREAD();
    // Cleared on any release, including one whose press was not taken by this row.
    dragging_ = false;
}

void MusicRow::show() {
    BW_ASSERT_MAIN_THREAD();
    active = true;
    // Resizes the row's components each time it is shown, then marks the row dirty so the next
    // frame draws it.
    for (const auto& c : components) c->resize();
    dirty = true;
}

void MusicRow::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Draw::fillRect(*rowRect_, BACKGROUND);
    // The waveform starts at areaRect's left edge (time 0, which scrolls with the view), one pixel
    // below the row's top; the button is placed from the row itself.
    waveform_->draw({areaRect->x1, rowRect_->y1 + 1});
    waveform_->drawLoadButton(rowRect_->upperLeft());
}

bool MusicRow::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // takeChanged is called first and unconditionally, so the waveform's flag is cleared even when
    // dirty alone would already ask for a redraw.
    const bool changed = waveform_->takeChanged();
    const bool wasDirty = dirty;
    dirty = false;
    return changed || wasDirty;
}

}  // namespace bw
