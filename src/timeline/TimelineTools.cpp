/*
 * Builds the tool bar above the timeline and keeps it in step with the program each frame. Its
 * controls are the new-track menu, the time fields, the playback buttons, the bank, brightness and
 * repeat settings, the realtime switch and the undo, redo and zoom buttons. Some controls write
 * program globals directly; the playhead, bank and brightness go through local copies that update
 * swaps with their atomics. Update then copies the track list's selection start and duration into
 * their fields and applies typed values back as edits. The run button and bank choice are enabled
 * only while playable devices exist. A tracks-changed listener marks the bar dirty through a token
 * that dies with the bar.
 */
#include "timeline/TimelineTools.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "timeline/PlayBankButton.h"
#include "ui/CheckBox.h"
#include "ui/ColorIndicator.h"
#include "ui/Combobox.h"
#include "ui/Draw.h"
#include "ui/FocusGroup.h"
#include "ui/ImgButton.h"
#include "ui/ImgSwitch.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/PlusIcon.h"
#include "ui/SimpleText.h"
#include "ui/TextArrayTime.h"
#include "ui/TextDrawable.h"
#include "ui/TextureIcon.h"

#include <array>
#include <string>
#include <utility>

namespace bw {

namespace {

const kit::ColorA BAR_COLOR{0.159f, 0.159f, 0.159f, 1};
const kit::Color MENU_BACKGROUND{0.159f, 0.159f, 0.159f};
const kit::Color MENU_HIGHLIGHT{0.2421f, 0.2421f, 0.2578f};
const kit::ColorA BOX_COLOR{0.12f, 0.12f, 0.12f, 1};
const kit::ColorA GREY{0.442f, 0.442f, 0.458f, 1};
const kit::ColorA HOVER{0.2421f, 0.2421f, 0.2578f, 1};
const kit::ColorA PLAYHEAD_TEXT{0, 0.4765f, 0.7968f, 1};
const kit::ColorA SELECTION_TEXT{1, 0, 0.8f, 1};

// A choice list that ignores the pointer while it is disabled and shows its text grey.
class LockableCombobox : public Combobox<int> {
public:
    using Combobox<int>::Combobox;
    // The text turns grey while disabled and white again when enabled.
    void setEnabled(bool on) override {
        Combobox<int>::setEnabled(on);
        setColor(on ? kit::ColorA(1, 1, 1, 1) : GREY);
    }
    // A press is dropped while disabled, so the list cannot open.
    void mouseDown(kit::MouseEvent& event) override {
        if (enabled) Combobox<int>::mouseDown(event);
    }
    void mouseMove(kit::MouseEvent& event) override {
        if (enabled) Combobox<int>::mouseMove(event);
    }
};

// The letter "A" (automatic realtime display), centred in its rectangle.
class LetterIcon : public DrawableBase {
public:
    void draw(const kit::Rect& rect, bool enabled, bool hovered) override {
        const kit::vec2 size = Draw::measureText("A", 13);
        // Centred across; the point lies half the measured text height below the centre, less one
        // point.
        const kit::vec2 at{(rect.x1 + rect.x2 - size.x) * 0.5f, (rect.y1 + rect.y2 + size.y) * 0.5f - 1};
        Draw::drawText("A", at, stateColor(enabled, hovered), 13);
    }
    float getWidth() const override { return 12; }
};

// Makes a 20 by 20 image button for an action, with the image inset by the padding, aligned left
// or, with right set, right, at horizontal offset x.
std::shared_ptr<ImgButton> imageButton(kit::Rect* area, const kit::Rect* view, int action, bool right,
                                       float x, const char* image, kit::vec2 inset, const std::string& tip) {
    ButtonOptions o;
    o.setTooltip(tip).setSize({20, 20}).setPadding(inset).setHorizontalAlign(right ? ALIGN_RIGHT
                                                                                   : ALIGN_LEFT);
    o.setVerticalAlign(ALIGN_MIDDLE);
    return std::make_shared<ImgButton>(area, view, action, kit::vec2{x, 0}, kit::loadResource(image), o);
}

TextArrayOptions timeOptions(float width, const kit::ColorA& color, const std::shared_ptr<FocusGroup>& group,
                             const std::string& tip) {
    TextArrayOptions o;
    // At most 9 characters.
    o.setSize(width, 18).setMaxLength(9).setTextAlign(2).setVerticalAlign(ALIGN_MIDDLE).setTooltip(tip);
    // The text, focused text and focused border share one colour, and every field made here joins
    // the given focus group.
    o.setTextColor(color).setFocusedTextColor(color).setFocusedBorderColor(color).setFocusGroup(group);
    return o;
}

}  // namespace

TimelineTools::TimelineTools(kit::Rect* areaRect, const kit::Rect* viewportRect,
                             std::shared_ptr<TrackList> list)
    : Content(areaRect, viewportRect),
      trackList(std::move(list)),
      selfToken(std::make_shared<TimelineTools*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = BAR_COLOR;
    // Value and seen start equal, so the first exchange changes nothing unless the program value
    // moves.
    playheadValue = playheadSeen = globPlayhead;
    bankValue = bankSeen = globPlayBank;
    brightnessValue = brightnessSeen = globBrightness;
    buildControls();
    std::weak_ptr<TimelineTools*> token = selfToken;
    // The listener outlives the bar; once the destructor frees selfToken the lock fails and the
    // call does nothing.
    tracksChangedListeners.add([token] {
        if (const auto self = token.lock(); self && *self) (*self)->setDirty();
    });
}

TimelineTools::~TimelineTools() = default;

void TimelineTools::buildControls() {
    BW_ASSERT_MAIN_THREAD();
    kit::Rect* a = areaRect;
    const kit::Rect* v = viewportRect;

    MenuOptions newTrackOptions;
    newTrackOptions.setBackgroundColor(MENU_BACKGROUND).setHighlightColor(MENU_HIGHLIGHT).setIconWidth(10);
    newTrackOptions.setVerticalAlign(ALIGN_MIDDLE).setBarHeight(20);
    newTrack = std::make_shared<Dropdown>(a, v, kit::vec2{0, 0}, "New track", newTrackOptions);
    newTrack->setLeftIcon(makePlusIcon());
    newTrack->setRightIcon(nullptr);
    // Until the grouped device-type menu is installed, a flat list of the prop types adds a track.
    auto fallback = std::make_shared<Menu>();
    // Each code becomes a DeviceType whose full name labels one item, in this order.
    for (int32_t code : {136, 200, 80, 72, 48, 199, 32, 4, 5, 6, 7, 8, 9, 1, 2, 3}) {
        const DeviceType type(code);
        // The item holds the track list weakly, so it adds nothing once the list is gone.
        std::weak_ptr<TrackList> weakList = trackList;
        fallback->addItem(std::make_shared<MenuItem>(type.getFullName(), [weakList, type] {
            if (const auto list = weakList.lock()) list->newTrack(type);
        }));
    }
    newTrack->setMenu(fallback);
    components.push_back(newTrack);

    const auto group = FocusGroup::create();
    // The field edits playheadValue, which exchangeProgramValues swaps with globPlayhead.
    currentTime = std::make_shared<TextArrayTime>(a, v, kit::vec2{100, 0}, &playheadValue,
                                                  timeOptions(80, PLAYHEAD_TEXT, group, "Current time"));
    components.push_back(currentTime);

    components.push_back(
        imageButton(a, v, ACTION_PLAY, false, 200, "../resources/bPlay.png", {1, 2}, "Play (Space)"));
    components.push_back(
        imageButton(a, v, ACTION_PAUSE, false, 230, "../resources/bPause.png", {0, 0}, "Pause (Space)"));
    components.push_back(
        imageButton(a, v, ACTION_STOP, false, 260, "../resources/bStop.png", {0, 0}, "Stop"));

    startField = std::make_shared<TextArrayTime>(a, v, kit::vec2{300, 0}, &startValue,
                                                 timeOptions(66, SELECTION_TEXT, group, "Start time"));
    components.push_back(startField);
    durationField = std::make_shared<TextArrayTime>(a, v, kit::vec2{370, 0}, &durationValue,
                                                    timeOptions(66, SELECTION_TEXT, group, "Duration"));
    // Enter applies the typed duration again even when it did not change.
    durationField->setEnterCallback([this] { lastDuration = -1; });
    components.push_back(durationField);
    group->add(currentTime);
    group->add(startField);
    group->add(durationField);

    ButtonOptions runOptions;
    runOptions.setTooltip("Run show on devices").setSize({20, 20}).setVerticalAlign(ALIGN_MIDDLE);
    // Bound straight to globPlayBank; it stays disabled until update sees playable devices.
    runButton = std::make_shared<PlayBankButton>(a, v, kit::vec2{456, 0}, &globPlayBank, runOptions);
    runButton->setEnabled(false);
    components.push_back(runButton);

    MenuOptions listOptions;
    listOptions.setBackgroundColor(MENU_BACKGROUND).setHighlightColor(MENU_HIGHLIGHT).setIconWidth(4);
    listOptions.setVerticalAlign(ALIGN_MIDDLE).setBarHeight(20);
    bank = std::make_shared<LockableCombobox>(a, v, kit::vec2{478, 0}, &bankValue, listOptions);
    // Item values are 0 to 3 while the list shows "Bank 1" to "Bank 4" with each bank's colour;
    // the short options show the same numbers 1 to 4.
    for (int i = 0; i < 4; ++i) {
        bank->addItem("Bank " + std::to_string(i + 1), i, false)
            ->setIcon(std::make_shared<ColorIndicator>(PlayBankButton::bankColor(i)));
        bank->addOption(std::to_string(i + 1), i);
    }
    // The value is 0-based, so bank value 2 shows as "3".
    bank->setText(std::to_string(bankValue + 1));
    components.push_back(bank);

    brightness = std::make_shared<LockableCombobox>(a, v, kit::vec2{516, 0}, &brightnessValue, listOptions);
    brightness->setLeftIcon(makeTextureIcon(kit::loadResource("../resources/iconBrightness.png")));
    const std::array<const char*, 6> names{"Darkest", "Darker", "Dark", "Bright", "Brighter", "Brightest"};
    const std::array<const char*, 6> percents{"10%", "20%", "40%", "60%", "80%", "100%"};
    // Items run from level 5 down to 0, so the open list starts at 100%.
    for (int level = 5; level >= 0; --level) {
        const auto i = static_cast<size_t>(level);
        brightness->addItem(names[i], level, false)
            ->setIcon(makeTextDrawable(percents[i], TextDrawable::ALIGN_START, kit::Color(1, 1, 1)));
    }
    for (int level = 0; level <= 5; ++level)
        brightness->addOption(std::string("  ") + percents[static_cast<size_t>(level)], level);
    components.push_back(brightness);

    CheckBoxOptions repeatOptions;
    repeatOptions.label = "Seq. repeat:";
    repeatOptions.tooltip = "Sequence repeat";
    repeatOptions.horizontalAlign = ALIGN_RIGHT;
    repeatOptions.verticalAlign = ALIGN_MIDDLE;
    repeatOptions.boxBackgroundColor = BOX_COLOR;
    // The repeat box writes globSeqRepeat directly, not through exchangeProgramValues.
    components.push_back(std::make_shared<CheckBox>(a, v, kit::vec2{250, 0}, &globSeqRepeat, repeatOptions));

    SimpleTextOptions labelOptions;
    labelOptions.horizontalAlign = ALIGN_RIGHT;
    labelOptions.verticalAlign = ALIGN_MIDDLE;
    components.push_back(std::make_shared<SimpleText>(a, v, kit::vec2{184, -1}, "Realtime:", labelOptions));

    ButtonOptions switchOptions;
    switchOptions.setSize({16, 16})
        .setPadding({2, 2})
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_MIDDLE);
    switchOptions.setBackgroundColor(BOX_COLOR).setPressedColor(GREY).setHoverColor(HOVER);
    // Three switch images: nothing, a check mark and the letter A.
    std::vector<DrawableRef> modes{nullptr, makeTextureIcon(kit::loadResource("../resources/bCheckedOn.png")),
                                   std::make_shared<LetterIcon>()};
    components.push_back(std::make_shared<ImgSwitch>(a, v, &globRealtimeDisplay, std::move(modes),
                                                     kit::vec2{160, 0}, switchOptions));

    components.push_back(imageButton(a, v, ACTION_UNDO, true, 120, "../resources/bUndo.png", {3, 3}, "Undo"));
    components.push_back(imageButton(a, v, ACTION_REDO, true, 90, "../resources/bRedo.png", {3, 3}, "Redo"));
    components.push_back(
        imageButton(a, v, ACTION_ZOOM_OUT, true, 50, "../resources/bMinus.png", {3, 3}, "Zoom out"));
    components.push_back(
        imageButton(a, v, ACTION_ZOOM_IN, true, 20, "../resources/bPlus.png", {3, 3}, "Zoom in"));
}

void TimelineTools::setNewTrackMenu(std::shared_ptr<Menu> menu) {
    BW_ASSERT_MAIN_THREAD();
    // A null menu leaves the flat fallback list in place.
    if (menu) newTrack->setMenu(std::move(menu));
}

void TimelineTools::exchangeProgramValues() {
    BW_ASSERT_MAIN_THREAD();
    // A value committed in the bar goes out first; otherwise a change made elsewhere comes in.
    const auto exchange = [](int& value, int& seen, std::atomic<int32_t>& program) {
        if (value != seen) {
            program = value;
            seen = value;
        } else if (program != seen) {
            value = seen = program;
        }
    };
    exchange(playheadValue, playheadSeen, globPlayhead);
    exchange(bankValue, bankSeen, globPlayBank);
    exchange(brightnessValue, brightnessSeen, globBrightness);
}

void TimelineTools::applyToSelection(const std::function<void()>& edit) {
    BW_ASSERT_MAIN_THREAD();
    // Each applied field is one history step; with nothing selected there is nothing to record.
    if (!trackList->hasSelectedElements()) return;
    edit();
    // Every applied edit marks the list modified and dirty.
    trackList->setModified(true);
    trackList->markDirty();
}

void TimelineTools::followSelection() {
    BW_ASSERT_MAIN_THREAD();
    // Without a track list there is no selection to follow.
    if (!trackList) return;
    const int s = trackList->getSelectionStart();
    const int d = trackList->getActiveElementDuration();
    // The model's start wins over a start typed in the same frame.
    if (s != lastStart) lastStart = startValue = s;
    // Example: model start 1000 equals lastStart, a typed 1500 moves the selection there; next
    // frame the model reports 1500, equal to lastStart, so nothing repeats.
    if (startValue != lastStart) {
        lastStart = startValue;
        applyToSelection([this] { trackList->moveSelectionTo(startValue); });
    }
    // A typed duration waits to be applied before the model's may replace it.
    if (d != lastDuration && lastDuration == durationValue) lastDuration = durationValue = d;
    // Example: model 500, typed 800, so lastDuration 500 differs from durationValue and the model
    // value is not taken; 800 is applied here. After Enter, lastDuration -1 likewise holds off the
    // model until the typed value is applied.
    if (durationValue != lastDuration) {
        lastDuration = durationValue;
        applyToSelection([this] { trackList->setSelectionDuration(durationValue); });
    }
}

void TimelineTools::update() {
    BW_ASSERT_MAIN_THREAD();
    // While inactive nothing is exchanged or applied and no action is taken.
    if (!active) return;
    // Opens the first submenu item of the new-track menu when its action is queued.
    if (takeAction(ACTION_NEW_TRACK_MENU)) newTrack->activateFirstSubmenuItem();
    exchangeProgramValues();
    followSelection();
    const bool ready = globPlayableDevices;
    // deviceFlag holds the last state applied, so the two controls are switched only when the
    // device state changes.
    if (ready != deviceFlag) {
        runButton->setEnabled(ready);
        bank->setEnabled(ready);
        deviceFlag = ready;
    }
    Content::update();
}

void TimelineTools::resize() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // Without a viewport the area starts from an empty rectangle.
    const kit::Rect view = viewportRect ? *viewportRect : kit::Rect{};
    kit::Rect area = view;
    // A view narrower than MIN_WIDTH gets an area that reaches past its right edge, x2 set to x1
    // plus MIN_WIDTH; the left edge stays.
    if (area.width() < MIN_WIDTH) area.x2 = area.x1 + MIN_WIDTH;
    if (areaRect) *areaRect = area;
    for (const auto& c : components) c->resize();
    // The bar is redrawn after the new layout.
    dirty = true;
}

}  // namespace bw
