// The timeline tools bar: where its controls sit and what they say, the start and duration fields
// against the selection (commits, Enter on an unchanged duration, which side wins a race), the
// playhead field, the run button and bank choice following the device flag, the new-track menu key,
// and the run button's ring drawn in the bank's colour.

#include "timeline/TimelineTools.h"

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Surface.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "support/GlFixture.h"
#include "support/OffscreenRender.h"
#include "timeline/EditingToolFixture.h"
#include "timeline/PlayBankButton.h"
#include "ui/Combobox.h"
#include "ui/Draw.h"
#include "ui/Dropdown.h"
#include "ui/TextArrayTime.h"
#include "ui/TooltipRequest.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

using test::clearActions;
using test::countAction;

// Each case starts from an empty action queue, playhead and bank 0, brightness 5, no playable
// devices and no focus, with a shown bar built over a fresh track list. TearDown puts back the
// globals the cases change.
class TimelineToolsTest : public test::GlFixture {
protected:
    // Draw::init comes after the GL fixture's own set-up. The track list is set up on its own 1000
    // × 500 area before the bar receives it.
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        clearActions();
        globPlayhead = 0;
        globPlayBank = 0;
        globBrightness = 5;
        globPlayableDevices = false;
        globFocusedId = -1;
        trackList = std::make_shared<TrackList>();
        trackList->setup(&trackArea, &trackView);
        tools = std::make_unique<TimelineTools>(&area, &view, trackList);
        tools->show();
    }
    void TearDown() override {
        tools.reset();
        // The tooltip case's sink captures a local string by reference, so the sink is emptied
        // before that string is gone.
        TooltipRequest::setSink({});
        globPlayableDevices = false;
        globPlayBank = 0;
        globFocusedId = -1;
        clearActions();
    }
    // A track holding solids at the given spans, the first one selected and active.
    std::vector<std::shared_ptr<AbstractElement>> addSolids(const std::vector<std::pair<int, int>>& spans) {
        auto track = trackList->newTrack(DeviceType(136));
        std::vector<std::shared_ptr<AbstractElement>> out;
        for (auto [s, e] : spans) {
            auto el = std::make_shared<KxSolidElement>();
            el->setTimes(s, e);
            track->insertElement(el);
            out.push_back(el);
        }
        // Selecting through the list makes the first element the one the fields show. Cases mark
        // further elements by setting their `selected` flag directly, which adds them to the block
        // without changing what the fields read.
        trackList->deselectAllElements();
        trackList->selectElement(out.front());
        return out;
    }
    // The text counts as typed only when editing ends. The value reaches the model or globals at
    // the bar's next update, which is why every case calls update afterwards.
    static void type(TextArrayTime& field, const std::string& text) {
        field.startEditing();
        field.text.setText(text);
        field.endEditing();
    }
    // Only Return is pressed, so the field commits whatever text the last update wrote into it.
    static void enter(TextArrayTime& field) {
        field.startEditing();
        kit::KeyEvent e(kit::key::Return, 0, 0);
        field.keyDown(e);
    }

    kit::Rect trackArea{0, 0, 1000, 500};
    kit::Rect trackView{0, 0, 1000, 500};
    kit::Rect area;
    // A 28-point bar, so controls centre on y 614.
    kit::Rect view{250, 600, 1280, 628};
    std::shared_ptr<TrackList> trackList;
    std::unique_ptr<TimelineTools> tools;
};

TEST_F(TimelineToolsTest, ControlsSitAtTheirOffsetsWithTheirTextsAndTooltips) {
    struct Case {
        size_t index;
        bool right;
        float offset;
        const char* tooltip;  // empty: not checked
    };
    // Left controls give the distance of x1 from the bar's left edge; right ones give the distance
    // of x2 back from the right edge.
    const Case cases[] = {
        {0, false, 0, ""},
        {1, false, 100, "Current time"},
        {2, false, 200, "Play (Space)"},
        {3, false, 230, "Pause (Space)"},
        {4, false, 260, "Stop"},
        {5, false, 300, "Start time"},
        {6, false, 370, "Duration"},
        {7, false, 456, ""},  // disabled: no hover
        {8, false, 478, ""},
        {9, false, 516, ""},
        {10, true, 250, "Sequence repeat"},
        {11, true, 184, ""},
        {12, true, 160, ""},
        {13, true, 120, "Undo"},
        {14, true, 90, "Redo"},
        {15, true, 50, "Zoom out"},
        {16, true, 20, "Zoom in"},
    };
    std::string offered;
    TooltipRequest::setSink([&](const std::string& text, const kit::Rect&) { offered = text; });
    const auto& c = tools->getComponents();
    ASSERT_EQ(c.size(), 17u);
    // Wide and narrow bars: below 940 px the right-aligned controls count from the 940 px edge.
    for (float width : {1030.0f, 700.0f}) {
        view.x2 = view.x1 + width;
        tools->resize();
        // At width 700 the bar is narrower than MIN_WIDTH, so right is 250 + 940 = 1190 and Undo's
        // x2 is 1190 − 120 = 1070. At width 1030 right is 1280 and Undo ends at 1160.
        const float right = view.x1 + std::max(width, TimelineTools::MIN_WIDTH);
        for (const Case& k : cases) {
            const kit::Rect& b = c[k.index]->getBounds();
            if (k.right)
                EXPECT_FLOAT_EQ(b.x2, right - k.offset) << k.index << " width " << width;
            else
                EXPECT_FLOAT_EQ(b.x1, view.x1 + k.offset) << k.index << " width " << width;
            // Vertically centred in the 28 px bar (the label one point higher).
            EXPECT_NEAR((b.y1 + b.y2) / 2, 614 - (k.index == 11 ? 1 : 0), 1.01) << k.index;
            // Tooltips are checked on the wide bar only, since the narrow one pushes right-hand
            // controls past the view.
            if (*k.tooltip && width > 940) {
                // Moving away and clearing first means a text offered for the previous control
                // cannot pass the check for this one.
                kit::MouseEvent away(kit::Button::None, {0, 0}, 0);
                tools->mouseMove(away);
                offered.clear();
                // Three points inside the control's left edge, at its vertical centre.
                kit::MouseEvent over(kit::Button::None, {int(b.x1 + 3), int((b.y1 + b.y2) / 2)}, 0);
                tools->mouseMove(over);
                EXPECT_EQ(offered, k.tooltip) << k.index;
            }
        }
    }
    EXPECT_EQ(tools->getNewTrackDropdown()->getText(), "New track");
    EXPECT_EQ(tools->getBankDropdown()->getText(), "1");
    EXPECT_EQ(tools->getBrightnessDropdown()->getText(), "  100%");
    std::vector<std::string> bankItems, brightnessItems;
    for (const auto& i : tools->getBankDropdown()->getMenu()->getItems()) bankItems.push_back(i->getText());
    for (const auto& i : tools->getBrightnessDropdown()->getMenu()->getItems())
        brightnessItems.push_back(i->getText());
    EXPECT_EQ(bankItems, (std::vector<std::string>{"Bank 1", "Bank 2", "Bank 3", "Bank 4"}));
    EXPECT_EQ(brightnessItems,
              (std::vector<std::string>{"Brightest", "Brighter", "Bright", "Dark", "Darker", "Darkest"}));

    // Choosing the last brightness stores 0 and shows its percentage; bank 3 shows "3".
    tools->getBrightnessDropdown()->getMenu()->getItems().back()->activate();
    // The bank index is zero-based: item 2 stores 2 and shows as "3". The update refreshes both
    // dropdown texts.
    tools->getBankDropdown()->getMenu()->getItems()[2]->activate();
    tools->update();
    EXPECT_EQ(globBrightness, 0);
    EXPECT_EQ(tools->getBrightnessDropdown()->getText(), "  10%");
    EXPECT_EQ(globPlayBank, 2);
    EXPECT_EQ(tools->getBankDropdown()->getText(), "3");
}

TEST_F(TimelineToolsTest, StartFieldMovesTheSelectionAndFollowsTheModel) {
    auto els = addSolids({{1000, 2000}, {3000, 3500}});
    // Both elements now move as one block when the start changes.
    els[1]->selected = true;
    tools->update();
    EXPECT_EQ(tools->getStartValue(), 1000);
    EXPECT_EQ(tools->getStartField()->getText(), "00:01.000");
    clearActions();

    // The block's first start goes from 1000 to 5000, a shift of 4000. That shift moves the second
    // element from 3000 to 7000, and the move records history once.
    type(*tools->getStartField(), "0:05");
    tools->update();
    EXPECT_EQ(els[0]->startTime, 5000);
    EXPECT_EQ(els[1]->startTime, 7000);  // the block moves together
    EXPECT_EQ(countAction(ACTION_RECORD_HISTORY), 1);

    // The model's change wins over a start typed in the same frame.
    type(*tools->getStartField(), "0:09");
    trackList->deselectAllElements();
    trackList->selectElement(els[1]);
    tools->update();
    EXPECT_EQ(tools->getStartValue(), 7000);
    EXPECT_EQ(els[1]->startTime, 7000);
}

TEST_F(TimelineToolsTest, EnterOnAnUnchangedDurationAppliesItToEverySelectedElement) {
    auto els = addSolids({{0, 1000}, {2000, 4000}});
    els[1]->selected = true;
    tools->update();
    ASSERT_EQ(tools->getDurationValue(), 1000);
    clearActions();
    // The unchanged 1000 is applied to every selected element, so els[1] goes from 2000 to 1000
    // long, and the change records history once.
    enter(*tools->getDurationField());
    tools->update();
    EXPECT_EQ(els[0]->endTime - els[0]->startTime, 1000);
    EXPECT_EQ(els[1]->endTime - els[1]->startTime, 1000);
    EXPECT_EQ(countAction(ACTION_RECORD_HISTORY), 1);

    // A typed duration waits for the next update even when the model's duration changes meanwhile.
    type(*tools->getDurationField(), "0:03");
    // The model's 1500 arrives before the update, yet the typed 3000 is what the update applies.
    els[0]->setTimes(0, 1500);
    tools->update();
    EXPECT_EQ(els[0]->endTime - els[0]->startTime, 3000);
    EXPECT_EQ(tools->getDurationValue(), 3000);
}

TEST_F(TimelineToolsTest, CurrentTimeFieldWritesAndFollowsThePlayhead) {
    // 1:30 is 90 seconds, so the playhead becomes 90000 ms.
    type(*tools->getCurrentTimeField(), "1:30");
    tools->update();
    EXPECT_EQ(globPlayhead, 90000);
    // A playhead changed elsewhere is written back into the field at 1234 ms as "00:01.234".
    globPlayhead = 1234;
    tools->update();
    EXPECT_EQ(tools->getCurrentTimeField()->getText(), "00:01.234");
}

TEST_F(TimelineToolsTest, RunButtonAndBankFollowTheDeviceFlag) {
    auto& run = *tools->getRunButton();
    const kit::Rect b = run.getBounds();
    const kit::ivec2 centre{int((b.x1 + b.x2) / 2), int((b.y1 + b.y2) / 2)};
    tools->update();
    // Without playable devices the button is disabled, its ring takes the disabled colour, and a
    // click on it queues no run action.
    EXPECT_FALSE(run.isEnabled());
    // The bank choice is still enabled at this first update. It is disabled only once the flag
    // falls back to false, as checked at the end.
    EXPECT_TRUE(tools->getBankDropdown()->isEnabled());
    EXPECT_EQ(run.ringColor(), PlayBankButton::DISABLED_COLOR);
    kit::MouseEvent click(kit::Button::Left, centre, kit::mod::Left);
    tools->mouseDown(click);
    EXPECT_EQ(countAction(ACTION_RUN_ON_DEVICES), 0);

    globPlayableDevices = true;
    tools->update();
    EXPECT_TRUE(run.isEnabled());
    kit::MouseEvent again(kit::Button::Left, centre, kit::mod::Left);
    tools->mouseDown(again);
    EXPECT_EQ(countAction(ACTION_RUN_ON_DEVICES), 1);

    globPlayableDevices = false;
    tools->update();
    EXPECT_FALSE(run.isEnabled());
    EXPECT_FALSE(tools->getBankDropdown()->isEnabled());
}

TEST_F(TimelineToolsTest, NewTrackKeyOpensTheNewTrackMenu) {
    // The queued action is taken by the bar's update, which opens the new-track dropdown.
    pushAction(ACTION_NEW_TRACK_MENU);
    tools->update();
    EXPECT_TRUE(tools->getNewTrackDropdown()->isActive());
    // The menu's first item creates the group, and its device type is the same one addSolids uses.
    tools->getNewTrackDropdown()->getMenu()->getItems().front()->activate();
    ASSERT_EQ(trackList->getGroupCount(), 1u);
    EXPECT_EQ(trackList->getGroups().front()->getDeviceType().type, 136);
}

TEST_F(TimelineToolsTest, RunButtonRingShowsTheBankColour) {
    globPlayableDevices = true;
    tools->update();
    const kit::Rect b = tools->getRunButton()->getBounds();
    // Each call renders the whole bar again, so the sampled pixel reflects the bank chosen at that
    // moment.
    auto ring = [&] {
        const kit::Surface s = test::renderOffscreen({1280, 800}, {0, 0, 0}, [&] { tools->draw(); });
        // One point inside the ring's outer edge, left of the centre.
        return s.pixel(int(b.x1 + 1), int((b.y1 + b.y2) / 2));
    };
    // A channel matches when it is within 12 of 255 of the expected component.
    auto near = [](auto p, kit::Color c) {
        return std::abs(p[0] - c.r * 255) < 12 && std::abs(p[1] - c.g * 255) < 12 &&
               std::abs(p[2] - c.b * 255) < 12;
    };
    // This is the first bank's colour, with bank 0 still set from SetUp.
    EXPECT_TRUE(near(ring(), {1, 0, 0.71f}));
    // Choosing item 1 stores bank 1, and the update gives the ring that bank's colour.
    tools->getBankDropdown()->getMenu()->getItems()[1]->activate();
    tools->update();
    EXPECT_TRUE(near(ring(), {0, 0.63f, 1}));
}

}  // namespace
}  // namespace bw
