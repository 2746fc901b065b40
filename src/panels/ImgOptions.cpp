/*
 * Builds and runs the options panel for picture elements: a title and size line above three
 * collapsible sections (sizing, transformations, adjustments), whose widgets are bound to the
 * panel's `edited*` fields. Each frame update() decides whether the panel shows the prototype that
 * new elements copy (default mode) or a real element. It then reloads the edited values from that
 * element when the element, its duration or its options change. Otherwise it pushes each edited
 * value that differs from its `applied*` twin to the prototype and to every selected picture
 * element on every track. Setters that move a second value write it into both its edited and
 * applied fields, so the same pass does not write it back. Reset buttons in the section headers
 * show only while their section differs from its defaults, and they act through the action queue.
 */
#include "panels/ImgOptions.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "model/ImageStore.h"
#include "panels/ImgThumbnail.h"
#include "ui/Accordion.h"
#include "ui/CheckBox.h"
#include "ui/Draw.h"
#include "ui/Fader.h"
#include "ui/ImgButton.h"
#include "ui/ImgToggle.h"
#include "ui/SimpleText.h"
#include "ui/TextArrayNumeric.h"
#include "ui/TextDrawable.h"
#include "ui/TextureIcon.h"
#include "utils/TextUtils.h"

#include <cmath>
#include <limits>

namespace bw {

namespace {

// The grey is used for the size line, the inactive keep-original icon, the saturation track's low
// end and the recolor "off" text; the blue marks the active keep-original icon.
constexpr kit::Color GREY{0.442f, 0.442f, 0.458f};
constexpr kit::Color BLUE{0.074f, 0.549f, 0.87f};
// Indices into `sections` and `resetButtons`. They hold only because the constructor builds
// sizing, transformations and adjustments in this order, which is also the order of the states in
// updateResetButtons.
constexpr int SECTION_SIZING = 0;
constexpr int SECTION_TRANSFORMATIONS = 1;
constexpr int SECTION_ADJUSTMENTS = 2;

// A component of no size: moves the running height of a column by its spacing, so that a widget
// appended after it with a negative spacing sits at a fixed offset in a row without taking space.
class ColumnStep : public UiComponent {
public:
    ColumnStep(const kit::Rect* parent, const kit::Rect* clip) : UiComponent(parent, clip, {0, 0}) {}
};

// Appends a widget that shares the row appended next: at `dy` below the running height, taking no
// height of the column.
void place(Content& body, const std::shared_ptr<UiComponent>& component, float dy, const kit::Rect* parent,
           const kit::Rect* clip) {
    // The step is skipped at zero, so no empty component is added. The component's negative
    // spacing cancels both its own height and `dy`, which leaves the running height where the next
    // widget of the row expects it.
    if (dy != 0) body.appendComponent(std::make_shared<ColumnStep>(parent, clip), dy);
    body.appendComponent(component, -component->getHeight() - dy);
}

// Fader options with the shared 200 by 32 size. `doubleClick` becomes the fader's default value;
// `stops`, `decimals` and `unit` pass through as given.
template <class T>
FaderOptions<T> fader(const std::string& label, T min, T max, std::vector<float> stops, T doubleClick,
                      int decimals, const std::string& unit = "") {
    FaderOptions<T> o;
    o.label = label;
    o.min = min;
    o.max = max;
    o.stops = std::move(stops);
    o.defaultValue = doubleClick;
    o.displayPrecision = decimals;
    o.unit = unit;
    o.size = {200, 32};
    return o;
}

// Rounds half up to a whole number: 2.5 gives "3", 2.4 gives "2" and -2.5 gives "-2".
std::string whole(double v) {
    return std::to_string(static_cast<long long>(std::floor(v + 0.5)));
}

}  // namespace

ImgOptions::ImgOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> list,
                       PreviewRedraw redraw)
    : ElementOptions(areaRect, viewportRect, std::move(list), std::move(redraw)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = BACKGROUND;
    title = DEFAULT_TITLE;
    topMargin = 20;
    // The panel's height starts as the top margin alone; the header and sections are appended
    // below it, and resize() then passes the new layout on to every component.
    size = {WIDTH, static_cast<float>(topMargin)};
    buildHeader();
    buildSizing();
    buildTransformations();
    buildAdjustments();
    // Only the sizing section starts open; the other two stay closed until the user opens them.
    sections[SECTION_SIZING]->setOpen(true, true);
    resize();
}

// ---- building ----

void ImgOptions::buildHeader() {
    BW_ASSERT_MAIN_THREAD();
    SimpleTextOptions titleOptions;
    titleOptions.maxWidth = 200;
    titleOptions.ellipsis = true;
    // The title is cut at 200 pixels with an ellipsis, so a long file name does not widen the
    // panel; the full name goes to the tooltip in update().
    titleText = std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{25, 0}, &title, titleOptions);
    appendComponent(titleText, 5);
    SimpleTextOptions sizeOptions;
    sizeOptions.color = GREY;
    sizeLine = std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{25, 0}, &sizeText, sizeOptions);
    appendComponent(sizeLine, 10);
}

std::shared_ptr<Accordion> ImgOptions::addSection(const std::string& sectionTitle, int resetAction) {
    BW_ASSERT_MAIN_THREAD();
    AccordionOptions options;
    options.width = 210;
    auto section =
        std::make_shared<Accordion>(areaRect, viewportRect, kit::vec2{20, 0}, sectionTitle, options);
    // Opening or closing a section changes the column's height, so the widgets below it are placed
    // again and the panel is redrawn.
    section->toggleCallback = [this] {
        relayoutColumn();
        dirty = true;
    };
    appendComponent(section, 0);
    sections.push_back(section);

    ButtonOptions reset;
    reset.setTooltip("Reset defaults").setSize({20, 20}).setPadding({3, 3}).setHorizontalAlign(ALIGN_RIGHT);
    reset.verticalAlign = 2;
    reset.backgroundColor = {0, 0, 0, 0};
    // The button sits in the section's header and sends `resetAction` when pressed;
    // handleSectionResets takes that action. It starts hidden, and updateResetButtons shows it
    // only while the section differs from its defaults.
    auto button =
        std::make_shared<ImgButton>(section->getHeaderRect(), viewportRect, resetAction, kit::vec2{5, 0},
                                    kit::loadResource("../resources/bReset.png"), reset);
    button->setHidden(true);
    section->getHeaderComponents().push_back(button);
    resetButtons.push_back(button);
    return section;
}

void ImgOptions::buildSizing() {
    BW_ASSERT_MAIN_THREAD();
    auto section = addSection("Sizing", ACTION_RESET_IMAGE_SIZING);
    Content& body = *section->getBody();
    kit::Rect* parent = section->getBodyRect();
    const kit::Rect* clip = section->getBodyClip();

    // Row 1: repeats and the lock toggle.
    ButtonOptions lockOptions;
    lockOptions.setTooltip("Lock number of repeats").setSize({22, 20}).setPadding({4, 3});
    lockOptions.backgroundColor = BACKGROUND;
    place(body,
          std::make_shared<ImgToggle>(parent, clip, &lockSizing, kit::vec2{115, 0},
                                      kit::loadResource("iconLockLocked.png"),
                                      kit::loadResource("iconLockUnlocked.png"), lockOptions),
          0, parent, clip);
    TextArrayOptions repeats = repeatsFieldOptions();
    repeats.setTextAlign(2);
    // Repeats range from zero up to the largest double. The field stays disabled until update()
    // shows a real element, and it is disabled again in default mode.
    repeatsField = std::make_shared<TextArrayNumeric<double>>(
        parent, clip, kit::vec2{5, 0}, &editedRepeats, 0.0, std::numeric_limits<double>::max(), repeats);
    // Setting the applied value to -1, which no field here allows, makes applyImg see a change on
    // Enter. A retyped value equal to the last applied one is therefore written to every selected
    // element again.
    repeatsField->setEnterCallback([this] { appliedRepeats = -1; });
    repeatsField->setEnabled(false);
    body.appendComponent(repeatsField, 20);

    // Row 2: scale with the column-rate text.
    place(body,
          columnRateLine = std::make_shared<SimpleText>(parent, clip, kit::vec2{125, 0}, &columnRateText,
                                                        SimpleTextOptions{}),
          15, parent, clip);
    // Scale runs from 0.001 to 10000 with two decimals, and a double click returns it to 1. It
    // uses a step of 0.01 and a shift step of 0.1; setLock disables it while sizing is locked.
    auto scale = fader<double>("Scale:", 0.001, 10000, {0.25f, 1, 3}, 1.0, 2);
    scale.step = 0.01;
    scale.shiftStep = 0.1;
    scaleFader = std::make_shared<Fader<double>>(parent, clip, kit::vec2{5, 0}, &editedScale, scale);
    scaleFader->getEntry()->setEnterCallback([this] { appliedScale = -1; });
    body.appendComponent(scaleFader, 20);

    // Row 3: spacing.
    auto spacing = fader<float>("Spacing:", 0, 1000, {0, 300}, 0, 0);
    spacing.inputPrecision = 1;
    spacing.step = 1;
    spacing.shiftStep = 10;
    spacingFader = std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedSpacing, spacing);
    spacingFader->getEntry()->setEnterCallback([this] { appliedSpacing = -1; });
    body.appendComponent(spacingFader, 20);

    // Row 4: vertical repeat with the keep-original toggle.
    ButtonOptions keepOptions;
    keepOptions.setTooltip("Keep original resolution").setSize({24, 20}).setPadding({5, 3});
    keepOptions.backgroundColor = BACKGROUND;
    const auto keepIcon = kit::loadResource("../resources/iconKeepOriginalSize.png");
    place(body,
          std::make_shared<ImgToggle>(parent, clip, &keepOriginalSize, kit::vec2{115, 0},
                                      std::make_shared<TextureIcon>(keepIcon, BLUE),
                                      std::make_shared<TextureIcon>(keepIcon, GREY), keepOptions),
          12, parent, clip);
    // Repeat V runs from 0.1 to 10. The keep-original toggle placed in this row disables it while
    // on (setEnabledStates, setKeepOriginal).
    auto repeatV = fader<double>("Repeat V:", 0.1, 10, {1, 2, 3, 5, 8}, 1.0, 2);
    repeatV.inputPrecision = 10;
    repeatVFader = std::make_shared<Fader<double>>(parent, clip, kit::vec2{5, 0}, &editedRepeatV, repeatV);
    body.appendComponent(repeatVFader, 20);

    // The hoop value, default mode only, below the column.
    auto hoop = repeatV;
    hoop.label = "Hoop repeat V:";
    hoopRepeatVFader = std::make_shared<Fader<double>>(parent, clip, kit::vec2{5, 0}, &hoopRepeatV, hoop);
    body.appendComponent(hoopRepeatVFader, 20);
}

void ImgOptions::buildTransformations() {
    BW_ASSERT_MAIN_THREAD();
    auto section = addSection("Transformations", ACTION_RESET_IMAGE_TRANSFORMATIONS);
    Content& body = *section->getBody();
    kit::Rect* parent = section->getBodyRect();
    const kit::Rect* clip = section->getBodyClip();
    // Each check box is bound to an edited flag. applyAll copies the flag into the element's
    // adjustments; Mirror V goes through setMirrorY.
    auto box = [&](const std::string& label, const std::string& tooltip, bool* value, float x) {
        CheckBoxOptions o;
        o.label = label;
        o.tooltip = tooltip;
        o.gap = 10;
        return std::make_shared<CheckBox>(parent, clip, kit::vec2{x, 0}, value, o);
    };
    // Each vertical box sits beside its horizontal one in the same row, placed by place() before
    // the row's own widget is appended.
    place(body, box("Flip V:", "Flip Vertically", &editedFlipY, 80), 0, parent, clip);
    body.appendComponent(box("Flip H:", "Flip Horizontally", &editedFlipX, 5), 15);
    place(body, box("Mirror V:", "Mirror Vertically", &editedMirrorY, 96), 0, parent, clip);
    body.appendComponent(box("Mirror H:", "Mirror Horizontally", &editedMirrorX, 5), 20);
    // Offsets are edited in percent and stored as fractions: -100 here is stored as -1.0 in the
    // adjustments (see applyAll).
    body.appendComponent(
        std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedOffsetTop,
                                       fader<float>("Spacing Top:", -1000, 100, {-100, 0, 50}, 0, 0, "%")),
        20);
    body.appendComponent(
        std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedOffsetBottom,
                                       fader<float>("Spacing Bottom:", -1000, 100, {-100, 0, 50}, 0, 0, "%")),
        20);
}

void ImgOptions::buildAdjustments() {
    BW_ASSERT_MAIN_THREAD();
    auto section = addSection("Adjustments", ACTION_RESET_IMAGE_ADJUSTMENTS);
    Content& body = *section->getBody();
    kit::Rect* parent = section->getBodyRect();
    const kit::Rect* clip = section->getBodyClip();
    const std::vector<kit::Color> hues{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
                                       {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const std::vector<kit::Color> light{{0, 0.4765f, 0.7968f}, {1, 1, 1}};

    // Brightness is edited in percent from 5 to 1000, and a double click returns it to 100. It is
    // stored divided by 100, so the range becomes 0.05 to 10.
    auto brightness = fader<float>("Brightness:", 5, 1000, {10, 200}, 100, 0, "%");
    brightness.trackColors = light;
    body.appendComponent(
        std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedBrightness, brightness), 20);
    auto contrast = fader<float>("Contrast:", 1, 10, {1, 1.5f, 2, 3}, 1, 1);
    contrast.trackColors = light;
    body.appendComponent(
        std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedContrast, contrast), 20);
    auto saturation = fader<float>("Saturation:", 0, 10, {0, 0.5f, 0.75f, 1, 1.25f, 1.5f, 3}, 1, 1);
    saturation.trackColors = {GREY, {1, 0, 0}};
    body.appendComponent(
        std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedSaturation, saturation), 20);
    // The hue shift is edited in degrees and stored as a fraction of a turn: 180 deg becomes 0.5.
    auto hue = fader<float>("Hue shift:", 0, 360, {0, 360}, 0, 0, "deg");
    hue.trackColors = hues;
    body.appendComponent(std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedHueShift, hue),
                         20);

    ButtonOptions recolorOptions;
    recolorOptions.setTooltip("Toggle Recoloring")
        .setSize({22, 20})
        .setPadding({4, 3})
        .setHorizontalAlign(ALIGN_RIGHT);
    recolorOptions.backgroundColor = BACKGROUND;
    place(body,
          std::make_shared<ImgToggle>(parent, clip, &editedRecolor, kit::vec2{5, 0},
                                      makeTextDrawable("on", 2, {0.274f, 0.749f, 1.0f}),
                                      makeTextDrawable("off", 2, GREY), recolorOptions),
          14, parent, clip);
    // Moving the recolor fader also turns recoloring on (see applyAll). The toggle above switches
    // recoloring and enables or disables this fader.
    auto recolor = fader<float>("Recolor:", 0, 360, {0, 360}, 0, 0, "deg");
    recolor.trackColors = hues;
    recolorFader = std::make_shared<Fader<float>>(parent, clip, kit::vec2{5, 0}, &editedRecolorHue, recolor);
    body.appendComponent(recolorFader, 20);
}

// ---- per frame ----

void ImgOptions::resize() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& c : components) c->resize();
    dirty = true;
}

void ImgOptions::draw() {
    BW_ASSERT_MAIN_THREAD();
    // An inactive panel draws nothing at all.
    if (!active) return;
    drawBackground();
    // The prototype has no picture of its own, so default mode draws only the title and the sizing
    // section. An element whose picture is missing shows its title and the missing text in the
    // size line.
    if (defaultMode) {
        titleText->draw();
        sections[SECTION_SIZING]->draw();
        return;
    }
    if (pictureMissing) {
        titleText->draw();
        sizeLine->draw();
        return;
    }
    for (const auto& c : components) c->draw();
}

bool ImgOptions::isResetShown(int section) const {
    BW_ASSERT_MAIN_THREAD();
    // at() throws std::out_of_range for an index past the three sections.
    return !resetButtons.at(static_cast<size_t>(section))->isHidden();
}

void ImgOptions::forEachSelectedImage(
    const std::function<void(const std::shared_ptr<ImgElement>&)>& fn) const {
    BW_ASSERT_MAIN_THREAD();
    // Only picture elements are visited; other selected elements are skipped.
    for (const auto& track : trackList->getTracks(false))
        for (const auto& element : track->getSelectedElements())
            if (auto image = std::dynamic_pointer_cast<ImgElement>(element)) fn(image);
}

template <class F>
void ImgOptions::adjust(const std::shared_ptr<ImgElement>& e, F change) {
    BW_ASSERT_MAIN_THREAD();
    // The adjustments are copied, changed and set back whole, so every change goes through
    // setAdjustments.
    ImgAdjustments a = e->getAdjustments();
    change(a);
    e->setAdjustments(a);
}

void ImgOptions::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!beginUpdate()) return;
    const std::shared_ptr<ImgElement> shown = getShownElement();
    // The panel is in default mode whenever ElementOptions is showing the prototype rather than an
    // element.
    defaultMode = showingPrototype;
    // When ImgThumbnail reports the shown element as newly taken from the library, it gets the
    // prototype's settings, sized for the current track's device, or for a default DeviceType when
    // there is no current track.
    if (!defaultMode && ImgThumbnail::takeNewFromLibrary(shown.get())) {
        const auto track = trackList->getCurrentTrack();
        applyNewElementDefaults(shown, track ? track->getDeviceType() : DeviceType());
    }
    hoopRepeatVFader->setHidden(!defaultMode);
    // Without its picture an element has no sizes to show or edit: the panel says what is wrong
    // instead of showing numbers computed from nothing.
    const bool missing = !defaultMode && shown->isPictureMissing();
    if (missing != pictureMissing) dirty = true;
    pictureMissing = missing;
    // Index 0 is the sizing section. Default mode keeps only that section, and a missing picture
    // hides all three.
    for (size_t i = 0; i < sections.size(); ++i) sections[i]->setHidden(missing || (i > 0 && defaultMode));
    // Texts change only while a current track exists; its device type is the one the rates and
    // device sizes are computed for.
    if (const auto track = trackList->getCurrentTrack()) {
        if (defaultMode) {
            columnRateText.clear();
            columnRateTooltip.clear();
        } else {
            shownDeviceType = track->getDeviceType();
            updateTexts(shown);
        }
    }
    bool changed = updateShownElement(shown);
    const int32_t duration = shown->getDuration();
    // Titles, the repeats field and the enabled states are rebuilt only when updateShownElement
    // reports a change. Setting lastDuration here keeps that change from also counting as a
    // duration change below.
    if (changed) {
        lastDuration = duration;
        setEnabledStates(shown);
        if (defaultMode) {
            title = DEFAULT_TITLE;
            titleTooltip.clear();
            repeatsField->setEnabled(false);
        } else {
            std::string name;
            // An id missing from the store (a damaged project) must not take the panel down.
            try {
                // Non-ASCII characters of the stored path show as '?'.
                name = utils::replaceNonAscii(trackList->getImageStore().getPath(shown->getImageId()), '?');
                title = "Image: " + name;
            } catch (const std::out_of_range&) {
                title = "Image: missing image";
            }
            // When the id is missing, `name` stays empty, so the tooltip is empty.
            titleTooltip = name;
            repeatsField->setEnabled(true);
        }
    }
    // A duration that changed between frames reloads scale and repeats from the element
    // (sizingReload in applyAll).
    const bool durationChanged = duration != lastDuration;
    lastDuration = duration;
    const bool optionsChanged = shown->takeOptionsChanged();
    // A reset counts as a change, so applyAll reloads every edited value from the reset element
    // instead of writing the old values back.
    if (handleSectionResets()) changed = true;
    applyAll(shown, changed, durationChanged, optionsChanged);
    updateResetButtons(shown);
    for (const auto& c : components) c->update();
}

void ImgOptions::setEnabledStates(const std::shared_ptr<ImgElement>& shown) {
    BW_ASSERT_MAIN_THREAD();
    // Keep-original-size fixes the vertical repeat, locked sizing fixes the scale, and the recolor
    // hue can be edited only while recoloring is on.
    repeatVFader->setEnabled(!shown->isKeepOriginalSize());
    hoopRepeatVFader->setEnabled(!shown->isKeepOriginalSize());
    scaleFader->setEnabled(!shown->lockSizing);
    recolorFader->setEnabled(shown->getAdjustments().adjRecolor);
}

void ImgOptions::updateTexts(const std::shared_ptr<ImgElement>& shown) {
    BW_ASSERT_MAIN_THREAD();
    if (pictureMissing) {
        sizeText = MISSING_TEXT;
        sizeTooltip.clear();
        columnRateText.clear();
        columnRateTooltip.clear();
        return;
    }
    // `c` is in microseconds per column, and its inverse per second gives the rate: 250 uS gives
    // 1000000 / 250 = 4000 px/s.
    const double c = shown->getLimitedScaleMicros(shownDeviceType);
    columnRateText = whole(1000000 / c) + " px/s";
    columnRateTooltip = whole(c) + " uS";
    // The sizes are those of the picture the store keeps; an id missing from it shows no size.
    kit::SurfaceRef surface;
    try {
        surface = trackList->getImageStore().getSurface(shown->getImageId());
    } catch (const std::out_of_range&) {
    }
    if (surface) {
        // Height comes first: a picture 600 high and 800 wide reads "600 x 800 px". The tooltip
        // gives rows and pattern width as computed for the device.
        sizeText = std::to_string(surface->height()) + " x " + std::to_string(surface->width()) + " px";
        sizeTooltip = std::to_string(shown->getImageRows(shownDeviceType)) + " x " +
                      std::to_string(shown->getPatternWidthInt(shownDeviceType)) + " px on device";
    } else {
        sizeText.clear();
        sizeTooltip.clear();
    }
}

void ImgOptions::updateResetButtons(const std::shared_ptr<ImgElement>& shown) {
    BW_ASSERT_MAIN_THREAD();
    // In default mode a non-zero repeats value also shows the sizing reset button.
    const bool sizing = shown->isSizingChanged() || (defaultMode && editedRepeats != 0);
    // The order must match the sections and `resetButtons`: sizing, transformations, adjustments.
    const bool shownStates[] = {sizing, shown->isTransformed(), shown->isAdjusted()};
    for (size_t i = 0; i < resetButtons.size(); ++i) {
        // Visibility is changed only when the state flips, so the panel is not marked dirty every
        // frame.
        if (resetButtons[i]->isHidden() != !shownStates[i]) {
            resetButtons[i]->setHidden(!shownStates[i]);
            dirty = true;
        }
    }
}

bool ImgOptions::handleSectionResets() {
    BW_ASSERT_MAIN_THREAD();
    bool ran = false;
    if (takeAction(ACTION_RESET_IMAGE_SIZING)) {
        // The sizing reset also reaches the shown element, which is the prototype in default mode.
        // The other two resets reach only the selected elements.
        std::static_pointer_cast<ImgElement>(shownElement)->resetSizing();
        forEachSelectedImage([](const std::shared_ptr<ImgElement>& e) { e->resetSizing(); });
        ran = true;
    }
    if (takeAction(ACTION_RESET_IMAGE_ADJUSTMENTS)) {
        forEachSelectedImage([](const std::shared_ptr<ImgElement>& e) { e->resetAdjustments(); });
        ran = true;
    }
    if (takeAction(ACTION_RESET_IMAGE_TRANSFORMATIONS)) {
        forEachSelectedImage([](const std::shared_ptr<ImgElement>& e) { e->resetTransformations(); });
        ran = true;
    }
    if (!ran) return false;
    if (!defaultMode) markShowChanged();
    dirty = true;
    return true;
}

template <class V>
void ImgOptions::applyImg(V elementValue, V& edited, V& applied, bool reload, const ImgSetter<V>& setter) {
    BW_ASSERT_MAIN_THREAD();
    // A reload copies the element's value into both fields, so the widget shows it and nothing is
    // written back.
    if (reload) {
        edited = elementValue;
        applied = elementValue;
        return;
    }
    // Equal fields mean the user has not changed the value since it was last loaded or applied.
    if (edited == applied) return;
    const V value = edited;
    // In default mode the prototype takes the value with a default DeviceType. Every selected
    // picture element also takes it, each with its own track's device type.
    if (defaultMode) setter(prototype, DeviceType(), value);
    for (const auto& track : trackList->getTracks(false))
        for (const auto& element : track->getSelectedElements())
            if (auto image = std::dynamic_pointer_cast<ImgElement>(element))
                setter(image, track->getDeviceType(), value);
    if (!defaultMode) markShowChanged();
    // Bool toggles raise no elementChangedListeners; numeric values raise them with true.
    if constexpr (!std::is_same_v<V, bool>) elementChangedListeners.raise(true);
    // Set after the setters, which may already have rewritten other edited/applied pairs of the
    // shown element.
    applied = value;
}

void ImgOptions::applyAll(const std::shared_ptr<ImgElement>& e, bool changed, bool durationChanged,
                          bool optionsChanged) {
    BW_ASSERT_MAIN_THREAD();
    using P = std::shared_ptr<ImgElement>;
    const ImgAdjustments& a = e->getAdjustments();
    const DeviceType& d = shownDeviceType;
    // Scale and repeats also reload when the duration or the element's options change, and repeat
    // V reloads on an options change. All other values reload only when the shown element changes.
    const bool sizingReload = changed || durationChanged || optionsChanged;
    // Scale is applied before repeats. setScale writes the resulting repeats into both repeat
    // fields, so the repeats call below sees no change in the same pass.
    applyImg<double>(e->scale, editedScale, appliedScale, sizingReload,
                     [this](const P& x, const DeviceType& t, double v) { setScale(x, t, v); });
    applyImg<float>(static_cast<float>(e->spacing), editedSpacing, appliedSpacing, changed,
                    [this](const P& x, const DeviceType& t, float v) { setSpacing(x, t, v); });
    applyImg<bool>(e->lockSizing, lockSizing, appliedLock, changed,
                   [this](const P& x, const DeviceType& t, bool v) { setLock(x, t, v); });
    applyImg<double>(e->getRepeats(d), editedRepeats, appliedRepeats, sizingReload,
                     [this](const P& x, const DeviceType& t, double v) { setRepeats(x, t, v); });
    applyImg<bool>(a.adjFlipX, editedFlipX, appliedFlipX, changed, [](const P& x, const DeviceType&, bool v) {
        adjust(x, [v](ImgAdjustments& m) { m.adjFlipX = v; });
    });
    applyImg<bool>(a.adjFlipY, editedFlipY, appliedFlipY, changed, [](const P& x, const DeviceType&, bool v) {
        adjust(x, [v](ImgAdjustments& m) { m.adjFlipY = v; });
    });
    applyImg<bool>(a.adjMirrorX, editedMirrorX, appliedMirrorX, changed,
                   [](const P& x, const DeviceType&, bool v) {
                       adjust(x, [v](ImgAdjustments& m) { m.adjMirrorX = v; });
                   });
    applyImg<bool>(a.adjMirrorY, editedMirrorY, appliedMirrorY, changed,
                   [this](const P& x, const DeviceType& t, bool v) { setMirrorY(x, t, v); });
    // The offset shows as the fraction times 100 and is stored as the entered percent times 0.01:
    // 0.25 shows as 25, and entering -100 stores -1.
    applyImg<float>(a.adjOffsetTop * 100, editedOffsetTop, appliedOffsetTop, changed,
                    [](const P& x, const DeviceType&, float v) {
                        adjust(x, [v](ImgAdjustments& m) { m.adjOffsetTop = v * 0.01f; });
                    });
    applyImg<float>(a.adjOffsetBottom * 100, editedOffsetBottom, appliedOffsetBottom, changed,
                    [](const P& x, const DeviceType&, float v) {
                        adjust(x, [v](ImgAdjustments& m) { m.adjOffsetBottom = v * 0.01f; });
                    });
    applyImg<double>(a.adjRepeatV, editedRepeatV, appliedRepeatV, changed || optionsChanged,
                     [this](const P& x, const DeviceType& t, double v) { setRepeatV(x, t, v); });
    applyImg<bool>(e->isKeepOriginalSize(), keepOriginalSize, appliedKeep, changed,
                   [this](const P& x, const DeviceType& t, bool v) { setKeepOriginal(x, t, v); });
    // Brightness 1.0 shows as 100 %; entering 50 stores 0.5.
    applyImg<float>(a.adjBrightness * 100, editedBrightness, appliedBrightness, changed,
                    [](const P& x, const DeviceType&, float v) {
                        adjust(x, [v](ImgAdjustments& m) { m.adjBrightness = v * 0.01f; });
                    });
    applyImg<float>(a.adjContrast, editedContrast, appliedContrast, changed,
                    [](const P& x, const DeviceType&, float v) {
                        adjust(x, [v](ImgAdjustments& m) { m.adjContrast = v; });
                    });
    applyImg<float>(a.adjSaturation, editedSaturation, appliedSaturation, changed,
                    [](const P& x, const DeviceType&, float v) {
                        adjust(x, [v](ImgAdjustments& m) { m.adjSaturation = v; });
                    });
    // Hue fractions of a turn show as degrees: 0.25 reads 90, and entering 90 stores 0.25.
    applyImg<float>(a.adjHueShift * 360, editedHueShift, appliedHueShift, changed,
                    [](const P& x, const DeviceType&, float v) {
                        adjust(x, [v](ImgAdjustments& m) { m.adjHueShift = v / 360; });
                    });
    applyImg<bool>(a.adjRecolor, editedRecolor, appliedRecolor, changed,
                   [this](const P& x, const DeviceType&, bool v) { setRecolor(x, v); });
    // Changing the recolor hue stores it and turns recoloring on in the same adjustment.
    applyImg<float>(a.adjRecolorHue * 360, editedRecolorHue, appliedRecolorHue, changed,
                    [](const P& x, const DeviceType&, float v) {
                        adjust(x, [v](ImgAdjustments& m) {
                            m.adjRecolorHue = v / 360;
                            m.adjRecolor = true;
                        });
                    });
}

// ---- setters ----

void ImgOptions::setRepeats(const std::shared_ptr<ImgElement>& e, const DeviceType& d, double v) {
    BW_ASSERT_MAIN_THREAD();
    // Repeats and scale are tied, so setting repeats moves the scale. The new scale goes into both
    // scale fields of the shown element, so it is not applied back.
    e->setRepeats(v, d);
    if (isShown(e)) editedScale = appliedScale = e->getScale(d);
}

void ImgOptions::setScale(const std::shared_ptr<ImgElement>& e, const DeviceType& d, double v) {
    BW_ASSERT_MAIN_THREAD();
    e->scale = v;
    // Setting the scale moves the repeats; the shown element's repeat fields take the new count in
    // both halves.
    if (isShown(e)) editedRepeats = appliedRepeats = e->getRepeats(d);
}

void ImgOptions::setSpacing(const std::shared_ptr<ImgElement>& e, const DeviceType& d, float v) {
    BW_ASSERT_MAIN_THREAD();
    // The repeats are read before the spacing changes. A locked element therefore keeps its repeat
    // count while its scale gives way, and the shown fields take both results.
    const double repeats = e->getRepeats(d);
    e->spacing = v;
    if (e->lockSizing) e->setRepeats(repeats, d);
    if (isShown(e)) {
        editedRepeats = appliedRepeats = e->getRepeats(d);
        editedScale = appliedScale = e->scale;
    }
}

void ImgOptions::setLock(const std::shared_ptr<ImgElement>& e, const DeviceType& d, bool v) {
    BW_ASSERT_MAIN_THREAD();
    e->setLockSizing(v, d);
    if (isShown(e)) {
        editedScale = appliedScale = e->getScale(d);
        // A locked element's scale can no longer be edited by hand.
        scaleFader->setEnabled(!v);
    }
}

void ImgOptions::setRepeatV(const std::shared_ptr<ImgElement>& e, const DeviceType& d, double v) {
    BW_ASSERT_MAIN_THREAD();
    // A vertical repeat set by hand ends keep-original-size and re-enables both vertical faders
    // for the shown element.
    adjust(e, [v](ImgAdjustments& m) { m.adjRepeatV = v; });
    e->setKeepOriginalSize(false, d);
    if (isShown(e)) {
        keepOriginalSize = appliedKeep = false;
        repeatVFader->setEnabled(true);
        hoopRepeatVFader->setEnabled(true);
        // With locked sizing the repeats field keeps its value; otherwise it takes the count that
        // results from the new vertical repeat.
        if (!e->lockSizing) editedRepeats = appliedRepeats = e->getRepeats(d);
    }
}

void ImgOptions::setKeepOriginal(const std::shared_ptr<ImgElement>& e, const DeviceType& d, bool v) {
    BW_ASSERT_MAIN_THREAD();
    e->setKeepOriginalSize(v, d);
    // Turning keep-original off starts the vertical repeat over at 1.0; turning it on leaves the
    // vertical repeat to the element.
    if (!v) adjust(e, [](ImgAdjustments& m) { m.adjRepeatV = 1.0; });
    if (isShown(e)) {
        editedRepeatV = appliedRepeatV = e->getAdjustments().adjRepeatV;
        repeatVFader->setEnabled(!v);
        hoopRepeatVFader->setEnabled(!v);
        if (!e->lockSizing) editedRepeats = appliedRepeats = e->getRepeats(d);
    }
}

void ImgOptions::setMirrorY(const std::shared_ptr<ImgElement>& e, const DeviceType& d, bool v) {
    BW_ASSERT_MAIN_THREAD();
    adjust(e, [v](ImgAdjustments& m) { m.adjMirrorY = v; });
    // The vertical repeat follows the original scale only under keep-original-size. That scale is
    // read after the mirror flag is set.
    if (!e->isKeepOriginalSize()) return;
    const double original = e->getOriginalScale(d);
    adjust(e, [original](ImgAdjustments& m) { m.adjRepeatV = original; });
    if (isShown(e)) editedRepeatV = appliedRepeatV = original;
}

void ImgOptions::setRecolor(const std::shared_ptr<ImgElement>& e, bool v) {
    BW_ASSERT_MAIN_THREAD();
    adjust(e, [v](ImgAdjustments& m) { m.adjRecolor = v; });
    if (isShown(e)) recolorFader->setEnabled(v);
}

void ImgOptions::applyNewElementDefaults(const std::shared_ptr<ImgElement>& e, const DeviceType& d) {
    BW_ASSERT_MAIN_THREAD();
    e->spacing = prototype->spacing;
    e->scale = prototype->scale;
    // The receiving track decides whether the element is on a hoop, which takes the hoop value.
    const double repeatV = d.isHoop() ? hoopRepeatV : prototype->getAdjustments().adjRepeatV;
    e->lockSizing = prototype->lockSizing;
    // Keep-original is set for the receiving device first, because the original scale below is
    // asked of that device.
    e->setKeepOriginalSize(prototype->isKeepOriginalSize(), d);
    if (e->isKeepOriginalSize()) {
        const double original = e->getOriginalScale(d);
        adjust(e, [original](ImgAdjustments& m) { m.adjRepeatV = original; });
    } else {
        adjust(e, [repeatV](ImgAdjustments& m) { m.adjRepeatV = repeatV; });
    }
    // The texture is rendered only after all the settings are in place, so it reflects them.
    e->renderTexture();
}

}  // namespace bw
