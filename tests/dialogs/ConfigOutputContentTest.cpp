// The configurator's outputs page: which rows and buttons it makes for a layout, its height, and that
// its fields and buttons reach the controller.

#include "dialogs/ConfigOutputContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/BufferSegmentIndicator.h"
#include "dialogs/MemoryProp.h"
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"
#include "ui/Button.h"
#include "ui/ImgButton.h"
#include "ui/SimpleText.h"
#include "ui/TextArrayNumeric.h"
#include "ui/TooltipRequest.h"

namespace bw::test {
namespace {

// Each test builds a fresh page through open(), over an in-memory prop and a real controller.
// `view` is the window, and `area` is passed by pointer so that build() can stretch it to the page
// height.
class ConfigOutputContentTest : public DrawFixture {
protected:
    // The order follows the dialog's opening: list the parameters, consume the reload request,
    // then read the settings. `advanced` is set only after that read and before build(), so the
    // rows are laid out for the requested mode.
    void open(Params params, bool advanced = false) {
        prop = std::make_shared<MemoryProp>(std::move(params));
        control = std::make_shared<ConfigParamControl>(prop);
        control->loadListOfParams();
        control->takeReload();
        control->reloadFromSettings();
        control->advanced = advanced;
        page = std::make_shared<ConfigOutputContent>(&area, &view, control);
        page->show();
        page->build();
    }
    // The texts of the plain buttons, in order.
    std::vector<std::string> buttons() const {
        // Image buttons are left out, so the per-segment swap buttons never appear among these
        // texts.
        std::vector<std::string> texts;
        for (const auto& c : page->getComponents())
            if (auto b = std::dynamic_pointer_cast<Button>(c); b && !std::dynamic_pointer_cast<ImgButton>(c))
                texts.push_back(b->getLabel().text);
        return texts;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> all() const {
        // Every top-level component that casts to T is collected, in the page's own order, which
        // later tests index into.
        std::vector<std::shared_ptr<T>> found;
        for (const auto& c : page->getComponents())
            if (auto t = std::dynamic_pointer_cast<T>(c)) found.push_back(t);
        return found;
    }
    void click(const std::shared_ptr<UiComponent>& c) {
        // The press and release go straight to the component at its centre, not through the page.
        const kit::vec2 at = c->getBounds().center();
        auto down = mouseAt(at.x, at.y, kit::mod::Left);
        c->mouseDown(down);
        auto up = mouseAt(at.x, at.y);
        c->mouseUp(up);
    }

    // The right-hand limit the rows must keep is view.x2 - 12, which is 518.
    kit::Rect view{0, 0, 530, 365};
    kit::Rect area = view;
    std::shared_ptr<MemoryProp> prop;
    std::shared_ptr<ConfigParamControl> control;
    std::shared_ptr<ConfigOutputContent> page;
};

TEST_F(ConfigOutputContentTest, TheOutputButtonsFollowTheNumberOfOutputs) {
    struct Case {
        std::vector<int> sizes;
        std::vector<std::string> buttons;
    };
    // One output offers "+ Add output", while two or three offer only "- Remove". An output of
    // size 0 counts as an output here but gets no segment.
    for (const Case& c : {Case{{10}, {"+ Add output"}}, Case{{10, 10}, {"- Remove"}},
                          Case{{10, 10, 10}, {"- Remove"}}, Case{{0}, {"+ Add output"}}}) {
        std::vector<Seg> segments;
        // Each output with LEDs gets a single 10-LED segment over addresses 0 to 9. Empty outputs
        // get none, so the indicator count below equals the number of nonzero sizes.
        for (int n = 0; n < static_cast<int>(c.sizes.size()); ++n)
            if (c.sizes[n] > 0) segments.push_back({n, 0, 10, 0, 9});
        open(layout(c.sizes, segments, 10));
        // The streamed size names the failing case.
        EXPECT_EQ(buttons(), c.buttons) << c.sizes.size();
        EXPECT_EQ(all<BufferSegmentIndicator>().size(), segments.size());
    }
}

TEST_F(ConfigOutputContentTest, TwoOutputsOfTwoSegmentsMakeAPageTallerThanItsWindow) {
    open(
        layout({20, 20}, {{0, 0, 10, 0, 9}, {0, 1, 10, 10, 19}, {1, 0, 10, 20, 29}, {1, 1, 10, 30, 39}}, 40));
    // The page needs 416, more than the 365 of `view`, so build() grows `area` to the same height.
    EXPECT_FLOAT_EQ(page->getPageHeight(), 416);
    EXPECT_FLOAT_EQ(page->getSize().y, 416);
    EXPECT_FLOAT_EQ(area.height(), 416);
    EXPECT_EQ(all<ImgButton>().size(), 4u);  // one swap button per segment

    // Not loaded: an empty page of 40.
    prop->clearParams();
    // After the parameters are cleared, build() removes every component and falls back to a height
    // of 40.
    page->build();
    EXPECT_TRUE(page->getComponents().empty());
    EXPECT_FLOAT_EQ(page->getPageHeight(), 40);
    // Loaded, but a layout the prop does not let us edit: empty as well.
    prop->finishLoad();
    prop->fullLayout = false;
    page->build();
    EXPECT_TRUE(page->getComponents().empty());
}

TEST_F(ConfigOutputContentTest, AdvancedModeOffersSegmentButtonsOnTheLastRow) {
    open(layout({20}, {{0, 0, 20, 0, 19}}, 20), true);
    EXPECT_EQ(buttons(), (std::vector<std::string>{"+", "+ Add output"}));  // one segment: no "-"
    std::shared_ptr<Button> plus;
    for (const auto& b : all<Button>())
        if (b->getLabel().text == "+") plus = b;
    ASSERT_TRUE(plus);
    // The "+" button's left edge sits at 20 + 463 = 483.
    EXPECT_FLOAT_EQ(plus->getBounds().x1, 20 + 463);
    EXPECT_FLOAT_EQ(plus->getBounds().y1, 164);  // on the segment's row
    // Clicking only requests a reload. The next lines play the dialog's frame: read, synchronise,
    // rebuild.
    click(plus);
    EXPECT_TRUE(control->takeReload());
    control->reloadFromSettings();
    control->update();
    page->build();
    // With two segments, "-" appears between "+" and "+ Add output".
    EXPECT_EQ(buttons(), (std::vector<std::string>{"+", "-", "+ Add output"}));
    // One segment in plain mode gives two fields (next test), while two segments in advanced mode
    // give six.
    EXPECT_EQ(all<TextArrayNumeric<int>>().size(), 6u);
}

TEST_F(ConfigOutputContentTest, FieldsWriteIntoTheSegmentAndTheCountFollows) {
    open(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    const auto fields = all<TextArrayNumeric<int>>();
    ASSERT_EQ(fields.size(), 2u);
    const auto& segment = control->outputs[0]->segments[0];
    // The fields hold pointers into the segment, so typing into them writes straight into the
    // controller's data.
    EXPECT_EQ(fields[0]->getValue(), &segment->start);
    EXPECT_EQ(fields[1]->getValue(), &segment->end);
    EXPECT_EQ(fields[0]->getMax(), 300);
    // A start above the end still counts 10 - 4 + 1 = 7 LEDs once update() runs.
    segment->start = 10;
    segment->end = 4;
    control->update();
    EXPECT_EQ(segment->ledsText, "7");
    // The segment's swap button exchanges its two addresses, here 10 and 4.
    click(all<ImgButton>()[0]);
    EXPECT_EQ(segment->start, 4);
    EXPECT_EQ(segment->end, 10);
}

// The name labels of the outputs, in page order.
std::vector<std::shared_ptr<SimpleText>> names(const std::vector<std::shared_ptr<SimpleText>>& texts) {
    // Names are found by their "Digital output" prefix and kept in page order.
    std::vector<std::shared_ptr<SimpleText>> found;
    for (const auto& t : texts)
        if (t->getDisplayedText().starts_with("Digital output")) found.push_back(t);
    return found;
}

TEST_F(ConfigOutputContentTest, RowsStandOneUnderAnotherAtAnyCount) {
    struct Case {
        const char* what;
        std::vector<int> sizes;
        std::vector<Seg> segments;
    };
    // Buffer size 204 covers the last address, 203, of the middle case.
    const Case cases[] = {
        {"one output without segments", {144}, {}},
        {"three outputs, the first without segments",
         {144, 40, 20},
         {{1, 0, 20, 144, 163}, {1, 1, 20, 164, 183}, {2, 0, 20, 184, 203}}},
        {"three outputs of one segment",
         {10, 10, 10},
         {{0, 0, 10, 0, 9}, {1, 0, 10, 10, 19}, {2, 0, 10, 20, 29}}},
    };
    for (const Case& c : cases) {
        for (const bool advanced : {false, true}) {
            open(layout(c.sizes, c.segments, 204), advanced);
            const std::string label = std::string(c.what) + (advanced ? ", advanced" : "");
            const auto& components = page->getComponents();
            // Every pair is compared once. Two boxes count as apart when one lies wholly left,
            // right, above or below the other, and touching edges are allowed.
            for (std::size_t i = 0; i < components.size(); ++i) {
                const kit::Rect a = components[i]->getBounds();
                EXPECT_LE(a.x2, view.x2 - 12) << label << ": clear of the scroll bar, component " << i;
                for (std::size_t j = i + 1; j < components.size(); ++j) {
                    const kit::Rect b = components[j]->getBounds();
                    const bool apart = a.x2 <= b.x1 || b.x2 <= a.x1 || a.y2 <= b.y1 || b.y2 <= a.y1;
                    EXPECT_TRUE(apart) << label << ": components " << i << " and " << j;
                }
            }
            // Each name has its own row, with room under it for the letters' descenders.
            const auto labels = names(all<SimpleText>());
            ASSERT_EQ(labels.size(), c.sizes.size()) << label;
            for (std::size_t n = 1; n < labels.size(); ++n)
                EXPECT_GE(labels[n]->getBounds().y1 - labels[n - 1]->getBounds().y2, 15) << label << " " << n;
            const float lastName = labels.back()->getBounds().y2;
            for (const auto& b : all<Button>())
                if (b->getLabel().text == "+ Add output" || b->getLabel().text == "- Remove") {
                    // The output buttons must also stand at least 15 below the last name.
                    EXPECT_GE(b->getBounds().y1 - lastName, 15) << label;
                }
        }
    }
}

TEST_F(ConfigOutputContentTest, AddingAnOutputToABareOneGivesEachItsRowAndTakesTheTooltipAway) {
    std::vector<std::string> offers;
    // Every tooltip text offered is recorded, and an empty text means the tooltip was withdrawn.
    TooltipRequest::setSink([&](const std::string& text, const kit::Rect&) { offers.push_back(text); });
    open(layout({144}, {}, 144));
    std::shared_ptr<Button> add;
    for (const auto& b : all<Button>())
        if (b->getLabel().text == "+ Add output") add = b;
    ASSERT_TRUE(add);
    auto over = mouseAt(add->getBounds().center().x, add->getBounds().center().y);
    // Moving over the button's centre is what makes it offer its tooltip.
    add->mouseMove(over);
    ASSERT_FALSE(offers.empty());
    EXPECT_EQ(offers.back(), "Add digital output");
    click(add);
    ASSERT_TRUE(control->takeReload());  // as the dialog does on the next frame
    control->reloadFromSettings();
    // The page is rebuilt before update() runs, and the tooltip is expected to be gone after that.
    page->build();
    control->update();
    EXPECT_EQ(offers.back(), "") << "the pressed button is gone, and so is its tooltip";
    // Clearing the sink stops it from writing into `offers`, which the lambda captures by
    // reference and which dies with the test.
    TooltipRequest::setSink({});

    // Output 1, reported without segments, keeps its short row; output 2 has its row and its segment
    // bar after the buffer.
    const auto labels = names(all<SimpleText>());
    ASSERT_EQ(labels.size(), 2u);
    // The second name sits 40 below the first.
    EXPECT_FLOAT_EQ(labels[0]->getBounds().y1, 164);
    EXPECT_FLOAT_EQ(labels[1]->getBounds().y1, 164 + 30 + 10);
    EXPECT_TRUE(control->outputs[0]->segments.empty());
    EXPECT_EQ(all<BufferSegmentIndicator>().size(), 1u);
    // The added output starts right after the first output's 144 LEDs, at addresses 0 to 143.
    EXPECT_EQ(control->outputs[1]->segments[0]->start, 144);
}

}  // namespace
}  // namespace bw::test
