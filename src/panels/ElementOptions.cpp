/*
 * Base of the element option panels. The constructor links the repeats shortcut to the panel
 * through a weak token. Mouse and key releases go to the components while the panel is active and
 * then raise elementChangedListeners(false). Each frame begins with beginUpdate, and edits reach
 * the selected elements of the current view through forEachSelected, followed by markShowChanged
 * unless the prototype is shown. Also provides the drawing helpers and builds the repeats field
 * and the lock toggle.
 */
#include "panels/ElementOptions.h"

#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/ButtonOptions.h"
#include "ui/Draw.h"
#include "ui/ImgToggle.h"
#include "ui/TextArrayNumeric.h"

namespace bw {

namespace {
constexpr const char* LOCK_ON_RESOURCE = "iconLockLocked.png";
constexpr const char* LOCK_OFF_RESOURCE = "iconLockUnlocked.png";
constexpr double REPEATS_MAX = 1000000;
}  // namespace

ElementOptionsBase::ElementOptionsBase(kit::Rect* areaRect, const kit::Rect* viewportRect,
                                       std::shared_ptr<TrackList> list, PreviewRedraw redraw)
    : Content(areaRect, viewportRect),
      trackList(std::move(list)),
      previewRedraw(std::move(redraw)),
      selfToken(std::make_shared<ElementOptionsBase*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    // The listener keeps only a weak copy, so once the panel and its selfToken are gone, lock
    // fails and the shortcut does nothing instead of reaching a destroyed panel.
    std::weak_ptr<ElementOptionsBase*> token = selfToken;
    repeatsListeners.add([token](double repeats) {
        if (const auto self = token.lock()) (*self)->applyToSelected(repeats, true);
    });
}

void ElementOptionsBase::resize() {
    BW_ASSERT_MAIN_THREAD();
    Content::resize();
    dirty = true;
}

void ElementOptionsBase::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A hidden panel passes no event to its components and raises no edit end.
    if (!active) return;
    Content::mouseUp(event);
    elementChangedListeners.raise(false);
}

void ElementOptionsBase::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Content::keyUp(event);
    elementChangedListeners.raise(false);
}

bool ElementOptionsBase::updateShownElement(const std::shared_ptr<AbstractElement>& element) {
    BW_ASSERT_MAIN_THREAD();
    // Compares pointers, not contents: the same element with changed values returns false and
    // leaves dirty alone.
    if (element == shownElement) return false;
    shownElement = element;
    dirty = true;
    return true;
}

bool ElementOptionsBase::beginUpdate() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return false;
    if (takeAction(ACTION_TOGGLE_LOCK_SIZING)) toggleLockSizing();
    if (takeAction(ACTION_TOGGLE_KEEP_RESOLUTION)) toggleKeepOrigSize();
    return true;
}

void ElementOptionsBase::forEachSelected(const std::function<void(const std::shared_ptr<AbstractElement>&,
                                                                  const std::shared_ptr<Track>&)>& fn) const {
    BW_ASSERT_MAIN_THREAD();
    // Passes each element together with its own track, so setters can use that track's device
    // type.
    for (const auto& track : trackList->getTracks(false))
        for (const auto& element : track->getSelectedElements()) fn(element, track);
}

void ElementOptionsBase::requestPreviewRedraw() const {
    BW_ASSERT_MAIN_THREAD();
    if (previewRedraw) previewRedraw();
}

void ElementOptionsBase::markShowChanged() {
    BW_ASSERT_MAIN_THREAD();
    trackList->markDirty();
    requestPreviewRedraw();
}

std::shared_ptr<Track> ElementOptionsBase::emptyTrack() {
    BW_ASSERT_MAIN_THREAD();
    // The static rect outlives every call, so the pointers the new Track keeps stay valid. Each
    // call still builds a fresh track.
    static const kit::Rect nowhere;
    return std::make_shared<Track>(&nowhere, &nowhere, 0.0f);
}

void ElementOptionsBase::toggleLockSizing() {
    BW_ASSERT_MAIN_THREAD();
    // Flips the panel flag first, then writes it to every selected element; the prototype is not
    // touched here.
    lockSizing = !lockSizing;
    forEachSelected([this](const std::shared_ptr<AbstractElement>& e, const std::shared_ptr<Track>& track) {
        e->setLockSizing(lockSizing, track->getDeviceType());
    });
    if (!showingPrototype) markShowChanged();
}

void ElementOptionsBase::toggleKeepOrigSize() {
    BW_ASSERT_MAIN_THREAD();
    keepOriginalSize = !keepOriginalSize;
    KIT_LOG_INFO("Toggle original size");
    forEachSelected([this](const std::shared_ptr<AbstractElement>& e, const std::shared_ptr<Track>& track) {
        e->setKeepOriginalSize(keepOriginalSize, track->getDeviceType());
    });
    if (!showingPrototype) markShowChanged();
}

void ElementOptionsBase::applyToSelected(double repeats, bool lock) {
    BW_ASSERT_MAIN_THREAD();
    forEachSelected([&](const std::shared_ptr<AbstractElement>& e, const std::shared_ptr<Track>& track) {
        if (lock) e->setLockSizing(true, track->getDeviceType());
        e->setRepeats(repeats, track->getDeviceType());
    });
    if (!showingPrototype) markShowChanged();
    // Dropping the remembered element makes the next updateShownElement return true even for the
    // same element, so the controls reload the values just written.
    shownElement.reset();
}

kit::vec2 ElementOptionsBase::at(kit::vec2 offset) const {
    BW_ASSERT_MAIN_THREAD();
    // Without an area rect, offsets count from (0, 0).
    const kit::vec2 origin = areaRect ? areaRect->upperLeft() : kit::vec2{0, 0};
    return origin + offset;
}

void ElementOptionsBase::drawBackground() const {
    BW_ASSERT_MAIN_THREAD();
    if (viewportRect) Draw::fillRect(*viewportRect, BACKGROUND);
}

void ElementOptionsBase::drawTitle() const {
    BW_ASSERT_MAIN_THREAD();
    Draw::drawText(title, at(TITLE_POSITION), {1, 1, 1, 1}, TEXT_SIZE);
}

void ElementOptionsBase::drawSwatch(kit::vec2 offset, float radius, const kit::Color& color,
                                    bool framed) const {
    BW_ASSERT_MAIN_THREAD();
    // The ring in the background colour goes down first, so the swatch sits on a 3-pixel border.
    if (framed) Draw::fillCircle(at(offset), radius + 3, BACKGROUND);
    // The swatch alpha is forced to 1 whatever the colour carries.
    Draw::fillCircle(at(offset), radius, kit::ColorA(color, 1));
}

TextArrayOptions ElementOptionsBase::repeatsFieldOptions() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ColorA disabled{0.159f, 0.159f, 0.159f, 1};
    TextArrayOptions options;
    options.setLabel("Repeats:")
        .setTooltip("Number of repeats")
        .setSize(50, 20)
        .setTextAlign(1)
        .setMaxLength(8)
        .setBackgroundColor({0.2421f, 0.2421f, 0.2578f, 1})
        .setFocusedBackgroundColor({0, 0, 0, 1})
        .setDisabledBackgroundColor(disabled)
        .setDisabledBorderColor(disabled)
        .setDisabledText("")
        .setDisplayPrecision(2);
    return options;
}

std::shared_ptr<TextArrayNumeric<double>> ElementOptionsBase::makeRepeatsField(double* repeats) {
    BW_ASSERT_MAIN_THREAD();
    repeatsField = std::make_shared<TextArrayNumeric<double>>(
        areaRect, viewportRect, kit::vec2{25, 87}, repeats, 0.0, REPEATS_MAX, repeatsFieldOptions());
    repeatsField->setEnabled(false);
    return repeatsField;
}

std::shared_ptr<ImgToggle> ElementOptionsBase::makeLockToggle() {
    BW_ASSERT_MAIN_THREAD();
    ButtonOptions options;
    options.setTooltip("Lock number of repeats")
        .setSize({22, 20})
        .setPadding({4, 3})
        .setBackgroundColor(BACKGROUND)
        .setHoverColor({0.159f, 0.159f, 0.159f, 1});
    // Bound to the lockSizing member itself, so a click flips lockSizing and syncLockSizing then
    // sees it differ from lockSizingSeen.
    return std::make_shared<ImgToggle>(areaRect, viewportRect, &lockSizing, kit::vec2{135, 87},
                                       kit::loadResource(LOCK_ON_RESOURCE),
                                       kit::loadResource(LOCK_OFF_RESOURCE), options);
}

void ElementOptionsBase::updateRepeatsEnabled() {
    BW_ASSERT_MAIN_THREAD();
    // The field's state is wrong exactly when enabled equals showingPrototype; setEnabled is
    // called only then.
    if (repeatsField && repeatsField->isEnabled() == showingPrototype)
        repeatsField->setEnabled(!showingPrototype);
}

bool ElementOptionsBase::trackDuration(const std::shared_ptr<AbstractElement>& element) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t duration = element->getDuration();
    // With no current track, the device type from the previous call stays.
    if (const auto track = trackList->getCurrentTrack()) deviceType = track->getDeviceType();
    // durationSeen starts at -1, so the first call returns true for any duration other than -1.
    const bool changed = duration != durationSeen;
    durationSeen = duration;
    return changed;
}

}  // namespace bw
