/*
 * Builds and runs the preview panel. The constructor creates the view switches, four RPM fields,
 * four monitors and the play toggle, and adds them all to components. The Dynamic-only controls
 * are also kept in dynamicControls. update drains the preview actions, catches up with settings
 * changed elsewhere, picks which RPM field shows, then updates every component. resize splits the
 * area into the vertical, half and square rectangles that the monitors draw into. Callbacks reach
 * the panel only through selfToken.
 */
#include "timeline/Preview.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "timeline/AnimatedMonitor.h"
#include "timeline/PreviewRpm.h"
#include "timeline/SquareMonitor.h"
#include "timeline/StaticMonitor.h"
#include "timeline/VerticalMonitor.h"
#include "ui/Draw.h"
#include "ui/ImgToggle.h"
#include "ui/WindowSwitch.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bw {

namespace {

constexpr const char* PLAY_IMAGE = "../resources/bPlay.png";
constexpr const char* PAUSE_IMAGE = "../resources/bPause.png";
const kit::ColorA SECONDARY_TEXT{0.442f, 0.442f, 0.458f, 1};
const kit::ColorA TRANSPARENT{0, 0, 0, 0};
const kit::ColorA BLACK{0, 0, 0, 1};
constexpr float INSET = 10;
constexpr float HALF_GAP = 5;

// %f gives six decimals, e.g. 140 becomes "140.000000"; the result becomes a field's text for an
// empty commit.
std::string formatRpm(float rpm) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(rpm));
    return text;
}

TextArrayOptions rpmFieldOptions(float defaultRpm) {
    TextArrayOptions o;
    o.setLabel("RPM:")
        .setLabelGap(2)
        .setTooltip("Visualization rotations per minute")
        .setSize(29, 16)
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_BOTTOM)
        .setBackgroundColor(TRANSPARENT)
        .setBorderColor(TRANSPARENT)
        .setLabelColor(SECONDARY_TEXT)
        .setTextColor(SECONDARY_TEXT)
        .setDefaultText(formatRpm(defaultRpm));
    o.setInputPrecision(0);  // a typed speed is rounded to a whole number
    return o;
}

// Cycles 0 to 1 to 2 and back to 0. The second modulo keeps the result in 0..2 even for a negative
// stored view: -2 gives ((-1 % 3) + 3) % 3 = 2.
int nextView(int view) {
    return ((view + 1) % 3 + 3) % 3;
}

}  // namespace

Preview::Preview(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> list,
                 std::shared_ptr<PreviewSettings> previewSettings)
    : Content(areaRect, viewportRect),
      trackList(std::move(list)),
      settings(std::move(previewSettings)),
      cachedView(settings->previewMode),
      selfToken(std::make_shared<Preview*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    // Gives the area a size before the first resize, which replaces it with one based on the
    // viewport.
    if (areaRect) *areaRect = {0, 0, 800, 600};
    backgroundColor = BLACK;
    // Children get the window's areaRect pointer rather than a copy, so they see every later
    // resize.
    const kit::Rect* area = areaRect;

    auto addSwitch = [&](const char* text, int action, int value, float y) {
        ButtonOptions o;
        o.setText(text).setSize({75, 20}).setHorizontalAlign(ALIGN_RIGHT).setVerticalAlign(ALIGN_TOP);
        auto s = std::make_shared<WindowSwitch>(area, viewportRect, action, value, &settings->previewMode,
                                                kit::vec2{10, y}, o);
        switches.push_back(s);
        components.push_back(s);
    };
    addSwitch("Dynamic", ACTION_PREVIEW_DYNAMIC, VIEW_DYNAMIC, 10);
    addSwitch("Static", ACTION_PREVIEW_STATIC, VIEW_STATIC, 40);
    addSwitch("Vertical", ACTION_PREVIEW_VERTICAL, VIEW_VERTICAL, 70);

    auto addField = [&](float* value, float defaultRpm) {
        // All four fields share offset {10, 10}; in the Dynamic view chooseRpmField leaves only
        // one of them shown, so they do not overlap on screen.
        auto f = std::make_shared<PreviewRpmField>(area, viewportRect, kit::vec2{10, 10}, value, RPM_MIN,
                                                   RPM_MAX, rpmFieldOptions(defaultRpm));
        components.push_back(f);
        dynamicControls.push_back(f);
        return f;
    };
    poiField = addField(&settings->previewPoiRpm, RPM_DEFAULT_POI);
    hoopField = addField(&settings->previewHoopRpm, RPM_DEFAULT_HOOP);
    vexaField = addField(&settings->previewVexaRpm, RPM_DEFAULT_HOOP);  // the club's field puts 90 back
    // deviceField edits deviceRpm, a copy; the value reaches the group's prop type only when Enter
    // commits it through setPreviewRpm.
    deviceField = addField(&deviceRpm, RPM_DEFAULT_POI);
    std::weak_ptr<Preview*> token = selfToken;
    // The group is read when Enter is pressed, so the speed goes to the group that is current
    // then.
    deviceField->setEnterCallback([token] {
        if (auto self = token.lock())
            setPreviewRpm(*(*self)->settings, (*self)->trackList->getCurrentGroup(), (*self)->deviceRpm);
    });

    // The animated and static monitors both draw into halfRect; the square monitor uses squareRect
    // and the vertical one the whole verticalRect.
    animatedMonitor =
        std::make_shared<AnimatedMonitor>(&halfRect, viewportRect, kit::vec2{0, 0}, trackList, settings);
    staticMonitor =
        std::make_shared<StaticMonitor>(&halfRect, viewportRect, kit::vec2{0, 0}, trackList, settings);
    verticalMonitor =
        std::make_shared<VerticalMonitor>(&verticalRect, viewportRect, kit::vec2{0, 0}, trackList, settings);
    squareMonitor =
        std::make_shared<SquareMonitor>(&squareRect, viewportRect, kit::vec2{0, 0}, trackList, settings);
    components.push_back(animatedMonitor);
    components.push_back(staticMonitor);
    components.push_back(verticalMonitor);
    components.push_back(squareMonitor);

    ButtonOptions toggle;
    toggle.setSize({20, 20})
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_TOP)
        .setBackgroundColor(BLACK)
        .setHoverColor(BLACK)
        .setPressedColor(BLACK)
        .setTextColor(SECONDARY_TEXT)
        .setPadding({4, 3});
    playToggle =
        std::make_shared<ImgToggle>(area, viewportRect, &settings->previewPlay, kit::vec2{86, 10},
                                    kit::loadResource(PAUSE_IMAGE), kit::loadResource(PLAY_IMAGE), toggle);
    // After the monitors: the square view's picture is opaque and the toggle reaches into it.
    components.push_back(playToggle);
    dynamicControls.push_back(playToggle);

    // Applied last, once every dynamic control exists, so each control starts shown or hidden to
    // match the stored view.
    setView(settings->previewMode);
    // The listener holds only the weak token; after the panel is destroyed it finds nothing and
    // returns.
    tracksChangedListeners.add([token] {
        if (auto self = token.lock()) (*self)->setDirty();
    });
}

Preview::~Preview() = default;

void Preview::setClock(const PreviewClock& clock) {
    BW_ASSERT_MAIN_THREAD();
    animatedMonitor->setClock(clock);
    staticMonitor->setClock(clock);
}

void Preview::setView(int view) {
    BW_ASSERT_MAIN_THREAD();
    settings->previewMode = view;
    cachedView = view;
    // Shows all four RPM fields along with the toggle; in the Dynamic view update then narrows the
    // fields to one through chooseRpmField.
    for (const auto& c : dynamicControls) {
        if (view == VIEW_DYNAMIC) {
            c->show();
        } else {
            c->hide();
        }
    }
    dirty = true;
}

void Preview::chooseRpmField() {
    BW_ASSERT_MAIN_THREAD();
    const DeviceType dt = trackList->getCurrentDeviceType();
    // A prop with its own default speed is edited through deviceField, and all three shared fields
    // are hidden.
    if (dt.customDefaultRpm > -1) {
        const float rpm = getPreviewRpm(*settings, trackList->getCurrentGroup());
        if (rpm != deviceRpm) deviceRpm = rpm;
        // Always this prop's default: two custom props may share a speed but not their defaults.
        deviceField->setDefaultText(formatRpm(dt.customDefaultRpm));
        poiField->hide();
        hoopField->hide();
        vexaField->hide();
        deviceField->show();
        return;
    }
    deviceField->hide();
    const PreviewRpmField* shown = poiField.get();
    // The hoop check comes before the club code; every other prop kind uses the poi field.
    if (dt.getVisualization() == VisualizationType::Hoop) {
        shown = hoopField.get();
    } else if (dt.type == VEXA_DEVICE_CODE) {
        shown = vexaField.get();
    }
    // All three fields are visited on every call, so whichever was shown before, exactly one
    // shared field ends up shown.
    for (const auto& f : {poiField, hoopField, vexaField}) {
        if (f.get() == shown) {
            f->show();
        } else {
            f->hide();
        }
    }
}

void Preview::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (takeAction(ACTION_PREVIEW_STATIC)) setView(VIEW_STATIC);
    if (takeAction(ACTION_PREVIEW_DYNAMIC)) {
        if (settings->previewMode == VIEW_DYNAMIC) {
            settings->previewPlay = !settings->previewPlay;
            dirty = true;
        } else {
            setView(VIEW_DYNAMIC);
        }
    }
    if (takeAction(ACTION_PREVIEW_VERTICAL)) setView(VIEW_VERTICAL);
    if (takeAction(ACTION_NEXT_PREVIEW_VIEW)) setView(nextView(settings->previewMode));
    // The settings may have been replaced, by opening a project for example.
    if (settings->previewMode != cachedView) setView(settings->previewMode);
    // Speeds come from files: the fields show them within their range.
    limitPreviewRpms(*settings);
    // Runs every frame in the Dynamic view, so a change of the current group or of its prop type
    // switches the field without any event.
    if (settings->previewMode == VIEW_DYNAMIC) chooseRpmField();
    if (takeAction(ACTION_CLEAR_PREVIEW)) {
        animatedMonitor->setFollowPlayhead(false);
        staticMonitor->setFollowPlayhead(false);
    }
    if (takeAction(ACTION_REFRESH_PREVIEW)) {
        animatedMonitor->setFollowPlayhead(true);
        staticMonitor->setFollowPlayhead(true);
    }
    // Components update after the panel has settled the view and the fields, so they see this
    // frame's choices.
    for (const auto& c : components) c->update();
}

void Preview::resize() {
    BW_ASSERT_MAIN_THREAD();
    kit::Rect area = viewportRect ? *viewportRect : kit::Rect{};
    // Only the area grows, not the viewport: a 300 px wide viewport gives a 400 px area that
    // reaches 100 px past its right edge.
    if (area.width() < MIN_WIDTH) area.x2 = area.x1 + MIN_WIDTH;
    if (area.height() < MIN_HEIGHT) area.y2 = area.y1 + MIN_HEIGHT;
    if (areaRect) *areaRect = area;
    const kit::Rect inner{area.x1 + INSET, area.y1 + INSET, area.x2 - INSET, area.y2 - INSET};
    // Example: a viewport with x from 0 to 800 gives inner x from 10 to 790 and verticalRect x
    // from 10 to 700, with the switch column taking the rest (w = 690). halfRect then runs from 10
    // to 350 and squareRect from 360 to 700, 10 px apart.
    verticalRect = {inner.x1, inner.y1, area.x2 - SWITCH_COLUMN, inner.y2};
    const float w = verticalRect.width();
    halfRect = verticalRect;
    halfRect.x2 = verticalRect.x1 + w / 2 - HALF_GAP;
    squareRect = verticalRect;
    squareRect.x1 = verticalRect.x1 + w / 2 + HALF_GAP;
    // Children resize after the three rectangles are set, because the monitors are laid out from
    // them.
    for (const auto& c : components) c->resize();
    dirty = true;
}

void Preview::draw() {
    BW_ASSERT_MAIN_THREAD();
    // The negated tests also reject NaN sizes.
    if (!active || !viewportRect || !(viewportRect->width() > 0) || !(viewportRect->height() > 0)) return;
    Draw::fillRect(*viewportRect, BLACK);
    for (const auto& c : components) c->draw();
}

}  // namespace bw
