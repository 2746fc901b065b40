// The status bar and its track views: the view menu's shapes, the dropdown and the counts, the number
// keys (a view chosen again leaves the project as it was), creating, duplicating and editing views
// through the view dialog, confirmations that arrive too late, and the ordered show range.

#include "gui/StatusBar.h"

#include <gtest/gtest.h>

#include "GuiWidgetFixture.h"
#include "core/EventLists.h"
#include "gui/DeviceIndicator.h"
#include "gui/FilterDialog.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "ui/CheckBox.h"
#include "ui/Dropdown.h"
#include "ui/Menu.h"
#include "ui/SeparatorMenuItem.h"
#include "ui/SimpleText.h"
#include "ui/SimpleWindow.h"
#include "ui/TextArray.h"
#include "ui/TextArrayTime.h"
#include "ui/TextDrawable.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

using test::mouseAt;

// Fixture shared by every test below: a track list of seven groups named G0 to G6, and a status
// bar placed in a window strip across the bottom of a 1280-wide area. The views, the menus and the
// dialog items are all built over those seven groups.
class StatusBarTest : public test::GuiWidgetFixture {
protected:
    // The global show range is zeroed before the bar is built, so the bar's first update reads
    // 0..0. The final drainActions throws away what building raised, so a test's first
    // modifiedSinceLastLook sees only what the test did.
    void SetUp() override {
        GuiWidgetFixture::SetUp();
        globShowStart = 0;
        globShowEnd = 0;
        // The track list keeps pointers to the fixture's area and viewport rects, which live as
        // long as the fixture.
        trackList->setup(&area, &viewport);
        // Each pass adds one group and then one track, so every group holds exactly one track; the
        // counts test puts its element on the front track of group 2.
        for (int i = 0; i < 7; ++i) {
            auto group = trackList->addGroup();
            trackList->addTrack();
            group->setName("G" + std::to_string(i));
        }
        window = std::make_shared<SimpleWindow>(&rect);
        preview = std::make_shared<test::ProbeContent>(&previewArea, &previewArea);
        // The bar gets the window's area and view rects by pointer, the shared track list, the
        // probe preview (so a test can check whether it went dirty), and a null last argument.
        bar = std::make_shared<StatusBar>(window->getAreaRectPointer(), window->getViewRectPointer(),
                                          trackList, preview, nullptr);
        window->addContent(bar);
        window->resize();
        drainActions();
    }
    // The open menu is reached through static calls, so a menu a test left open is closed here;
    // otherwise the next test's first click would reach it.
    void TearDown() override {
        Menu::closeOpenMenu();
        globShowStart = 0;
        globShowEnd = 0;
        GuiWidgetFixture::TearDown();
    }

    // Builds a view from positions in getGroups(true), keeping groups and groupIndices in the same
    // order. Each index must be a valid position in that list. Returns the reference that addView
    // gives back.
    TrackFilter& addView(const std::string& name, std::vector<int> indices) {
        TrackFilter view(name);
        for (int i : indices) {
            view.groups.push_back(trackList->getGroups(true)[static_cast<size_t>(i)]);
            view.groupIndices.push_back(i);
        }
        return trackList->addView(view);
    }
    // Flattens a menu to its item texts, with "-" for each separator, so a whole menu can be
    // compared with one literal list.
    static std::vector<std::string> texts(const Menu& m) {
        std::vector<std::string> out;
        for (const auto& item : m.getItems())
            out.push_back(std::dynamic_pointer_cast<SeparatorMenuItem>(item) ? "-" : item->getText());
        return out;
    }
    // Gives the text of a right icon that is a TextDrawable. Both a missing icon and an icon of
    // another kind give "", which is why an entry without a number key compares equal to "".
    static std::string label(const std::shared_ptr<DrawableBase>& icon) {
        const auto* text = dynamic_cast<const TextDrawable*>(icon.get());
        return text ? text->getLabel().text : "";
    }
    // Draining empties the queue, so each call sees only the actions since the previous call or
    // drain. It reports true when a history record was among them.
    bool modifiedSinceLastLook() {
        const auto ids = drainActions();
        return std::find(ids.begin(), ids.end(), ACTION_RECORD_HISTORY) != ids.end();
    }
    // Requires an active view. The names come out in the view's own order, not in track list
    // order.
    std::vector<std::string> activeNames() const {
        std::vector<std::string> names;
        for (const auto& g : trackList->getActiveView()->groups) names.push_back(g->getName());
        return names;
    }
    // The user ticks an item, types a name and confirms.
    static void click(FilterDialog& dialog, int k) {
        // The press lands 2 pixels inside the right edge of the k-th checkbox, at its vertical
        // middle. k counts checkboxes in dialog order, and at() throws when k is out of range.
        const kit::Rect b = dialog.getCheckBoxes().at(static_cast<size_t>(k))->getBounds();
        kit::MouseEvent e = mouseAt(b.x2 - 2, (b.y1 + b.y2) / 2, kit::mod::Left);
        dialog.mouseDown(e);
    }
    static void retype(FilterDialog& dialog, const std::string& name) {
        TextArray& field = *dialog.getNameField();
        // Editing is started only when it is not already running, so a second retype on the same
        // dialog does not restart the field.
        if (!field.isEditing()) field.startEditing();
        field.text.setText(name);
        field.updateLayout();
    }

    kit::Rect area, viewport{0, 0, 1000, 300};
    // The strip spans y 776..800. The dropdown test expects the open list to lie wholly above y1,
    // that is, above 776.
    kit::Rect rect{0, 776, 1280, 800};
    kit::Rect previewArea{0, 0, 100, 100};
    std::shared_ptr<TrackList> trackList = std::make_shared<TrackList>();
    std::shared_ptr<test::ProbeContent> preview;
    std::shared_ptr<SimpleWindow> window;
    std::shared_ptr<StatusBar> bar;
};

TEST_F(StatusBarTest, TheViewMenuListsTheViewsWithTheirNumberKeys) {
    // With no views, Edit Active View is present but disabled and has no submenu, and All Tracks
    // carries key "0".
    auto menu = bar->getViewDropdown()->getMenu();
    EXPECT_EQ(texts(*menu), (std::vector<std::string>{"Edit Active View", "New View", "-", "All Tracks"}));
    EXPECT_FALSE(menu->getItems()[0]->isEnabled());
    EXPECT_FALSE(menu->getItems()[0]->hasSubmenu());
    EXPECT_EQ(label(menu->getItems()[3]->getRightIcon()), "0");

    std::vector<std::string> expected{"Edit Active View", "New View", "-"};
    // Eleven views are added, two more than the nine number keys 1 to 9, so the last two entries
    // must show no key.
    for (int i = 1; i <= 11; ++i) {
        addView("V" + std::to_string(i), {0});
        expected.push_back("V" + std::to_string(i));
    }
    expected.insert(expected.end(), {"-", "All Tracks"});
    // selectView takes a 0-based index, so 10 makes V11 active. An active view is what enables
    // Edit Active View and gives it its submenu.
    bar->selectView(10);
    // The menu is fetched again because selecting a view rebuilds it; the old pointer would still
    // show the disabled edit entry.
    menu = bar->getViewDropdown()->getMenu();
    EXPECT_EQ(texts(*menu), expected);
    ASSERT_TRUE(menu->getItems()[0]->isEnabled());
    EXPECT_EQ(texts(*menu->getItems()[0]->getSubmenu()),
              (std::vector<std::string>{"Remove", "Edit...", "Duplicate..."}));
    // Entries 3 to 13 are V1 to V11. For i from 0 to 8 the key is i+1; for i of 9 and 10 (V10 and
    // V11) the label is empty.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(label(menu->getItems()[static_cast<size_t>(3 + i)]->getRightIcon()),
                  i < 9 ? std::to_string(i + 1) : "");
    // Choosing an entry activates its view; Remove drops the active view and shows all tracks.
    menu->getItems()[4]->activate();
    EXPECT_EQ(trackList->getActiveView()->name, "V2");
    // Submenu item 0 is Remove. It drops the active V2, taking the count from 11 to 10, leaves V1
    // first, and switches to all tracks.
    bar->getViewDropdown()->getMenu()->getItems()[0]->getSubmenu()->getItems()[0]->activate();
    EXPECT_FALSE(trackList->hasActiveView());
    EXPECT_EQ(trackList->getViews().size(), 10u);
    EXPECT_EQ(trackList->getViews().front().name, "V1");
}

TEST_F(StatusBarTest, AViewChosenWithThePointerFromTheOpenDropdownBecomesActive) {
    addView("Left", {1, 2});
    // The view was added straight to the track list, so the dropdown's menu is rebuilt by hand
    // before it is opened.
    bar->updateViewDropdown();
    // As the main window routes the pointer: the open pop-up first, then the status bar's window.
    auto click = [this](kit::vec2 p) {
        // Each phase goes to the open pop-up first and then to the window. The pop-up is looked up
        // again for each phase, because a press can close it before the release.
        kit::MouseEvent move = mouseAt(p.x, p.y);
        if (const auto open = Menu::getOpenMenu()) open->mouseMove(move);
        window->mouseMove(move);
        kit::MouseEvent down = mouseAt(p.x, p.y, kit::mod::Left);
        if (const auto open = Menu::getOpenMenu()) open->mouseDown(down);
        window->mouseDown(down);
        kit::MouseEvent up = mouseAt(p.x, p.y);
        if (const auto open = Menu::getOpenMenu()) open->mouseUp(up);
        window->mouseUp(up);
    };
    const kit::Rect field = bar->getViewDropdown()->getBounds();
    click({(field.x1 + field.x2) / 2, (field.y1 + field.y2) / 2});
    const auto list = bar->getViewDropdown()->getMenu();
    // While the list is up, the open menu is the dropdown itself.
    ASSERT_EQ(Menu::getOpenMenu(), bar->getViewDropdown());
    // Index 3 is the first view, after Edit Active View, New View and the separator.
    const kit::Rect entry = list->getItems()[3]->getRect();  // "Left"
    EXPECT_LT(entry.y2, rect.y1);                            // the list opens above the bar
    click({(entry.x1 + entry.x2) / 2, (entry.y1 + entry.y2) / 2});
    EXPECT_FALSE(Menu::getOpenMenu());
    ASSERT_TRUE(trackList->hasActiveView());
    EXPECT_EQ(bar->getViewDropdown()->getText(), "View: Left");
    EXPECT_NE(bar->getViewDropdown()->getMenu(), list);  // rebuilt for the new state
}

TEST_F(StatusBarTest, TheDropdownAndTheCountsShowTheActiveView) {
    auto element = std::make_shared<KxSolidElement>(kit::Color{1, 0, 0});
    // The element runs from 1000 to 2000 on group 2's only track. Group 2 is in the Left view
    // added below, so the element count stays 1 after filtering.
    element->setTimes(1000, 2000);
    trackList->getGroups(true)[2]->getTracks().front()->insertElement(element);
    bar->update();
    EXPECT_EQ(bar->getViewDropdown()->getText(), "View: All");
    EXPECT_EQ(bar->getCountsString(), "Tracks: 7");
    EXPECT_EQ(bar->getCountsTooltip(), "Elements: 1");

    addView("Left", {1, 2, 5});
    bar->selectView(0);
    bar->update();
    EXPECT_EQ(bar->getViewDropdown()->getText(), "View: Left");
    // The key label reads shown groups over all groups: 3 of the 7.
    EXPECT_EQ(label(bar->getViewDropdown()->getItem()->getRightIcon()), "(3/7)");
    EXPECT_EQ(bar->getCountsString(), "Tracks: 3");
    EXPECT_EQ(bar->getCountsTooltip(), "Elements: 1");
    // Changing the view marks the preview dirty so it redraws.
    EXPECT_TRUE(preview->isDirty());
}

TEST_F(StatusBarTest, NumberKeysChangeTheViewAndOnlyARealChangeMarksTheProject) {
    addView("A", {0});
    addView("B", {1, 2});
    addView("C", {3});
    // index is what a number key sends: the 0-based view, or -1 for all tracks. Indices with no
    // view behind them (4 and -7 here) leave the active view as it was.
    struct Step {
        int index;
        const char* active;  // "" for all tracks
        bool modified;
    };
    const Step steps[] = {
        {4, "", false},   // key 5 with three views: nothing
        {-1, "", false},  // key 0 while all tracks show: nothing the project keeps changes
        {1, "B", true},   // key 2
        {1, "B", false},  // key 2 again
        {-7, "B", false}, {-1, "", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        // raise is called directly with each index, as a number key would send it, so the table
        // drives the bar one key at a time.
        viewSelectedListeners.raise(s.index);
        EXPECT_EQ(trackList->hasActiveView() ? trackList->getActiveView()->name : "", s.active);
        EXPECT_EQ(modifiedSinceLastLook(), s.modified);
    }
    // A project reset shows all tracks without marking the new project modified.
    viewSelectedListeners.raise(0);
    drainActions();
    trackList->reset();
    EXPECT_FALSE(trackList->hasActiveView());
    EXPECT_FALSE(modifiedSinceLastLook());
    EXPECT_EQ(bar->getViewDropdown()->getText(), "View: All");
}

TEST_F(StatusBarTest, ViewsAreCreatedDuplicatedAndEditedThroughTheViewDialog) {
    bar->createView();
    auto dialog = bar->getOpenViewDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getOptions().title, "Create View");
    EXPECT_EQ(dialog->getItems().size(), 7u);
    EXPECT_EQ(dialog->getNameField()->getText(), "");
    // Ticking 5 before 2 still gives {2, 5}: a new view takes its groups in track list order, not
    // in click order.
    click(*dialog, 5);
    click(*dialog, 2);
    retype(*dialog, "Left");
    dialog->confirm();
    ASSERT_EQ(trackList->getViews().size(), 1u);
    EXPECT_EQ(trackList->getActiveView()->name, "Left");
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"G2", "G5"}));
    EXPECT_EQ(trackList->getActiveView()->groupIndices, (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(modifiedSinceLastLook());
    EXPECT_EQ(drainMessages(), std::vector<std::string>{"View: Left"});

    // Duplicating offers "Left copy" with Left's tracks ticked first; Left stays as it was.
    bar->editView(true);
    dialog = bar->getOpenViewDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getOptions().confirmText, "Create View");
    EXPECT_EQ(dialog->getNameField()->getText(), "Left copy");
    EXPECT_EQ(dialog->getItems()[0].label, "G2");
    EXPECT_TRUE(dialog->getItems()[1].checked);
    EXPECT_FALSE(dialog->getItems()[2].checked);
    click(*dialog, 6);  // G6, the last of the others
    dialog->confirm();
    ASSERT_EQ(trackList->getViews().size(), 2u);
    EXPECT_EQ(trackList->getViews().front().groupIndices, (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(trackList->getActiveView()->name, "Left copy");
    EXPECT_EQ(trackList->getActiveView()->groupIndices, (std::vector<int32_t>{2, 5, 6}));

    // Editing the first view renames and refills it in place: it keeps its place and number key.
    bar->selectView(0);
    // The address is kept to show below that editing changes this same element and does not remove
    // and re-add it.
    TrackFilter* left = trackList->getActiveView();
    bar->editView(false);
    dialog = bar->getOpenViewDialog();
    EXPECT_EQ(dialog->getOptions().title, "Edit View");
    EXPECT_EQ(dialog->getOptions().confirmText, "Save View");
    click(*dialog, 0);  // G2 off
    // The items are G2, G5, G0, G1, G3, G4, G6. Unticking item 0 and ticking item 2 leaves G5 and
    // G0, and the edited view keeps that dialog order: {5, 0}.
    click(*dialog, 2);  // G0 on: the others follow in list order
    retype(*dialog, "Right");
    // Drains the record left by selectView, so the check after confirm sees only the edit.
    drainActions();
    dialog->confirm();
    EXPECT_EQ(&trackList->getViews().front(), left);
    EXPECT_EQ(left->name, "Right");
    EXPECT_EQ(activeNames(), (std::vector<std::string>{"G5", "G0"}));
    EXPECT_EQ(left->groupIndices, (std::vector<int32_t>{5, 0}));
    EXPECT_TRUE(modifiedSinceLastLook());
}

TEST_F(StatusBarTest, ALateConfirmationNeverReachesAnotherProject) {
    // A new project closes the open dialog; its confirmation can no longer arrive.
    bar->createView();
    auto dialog = bar->getOpenViewDialog();
    click(*dialog, 0);
    retype(*dialog, "Old");
    // The bar is reset before the track list. The dialog must be closed by then, so a confirm
    // afterwards does nothing.
    bar->reset();
    trackList->reset();
    EXPECT_FALSE(dialog->isOpen());
    dialog->confirm();
    EXPECT_TRUE(trackList->getViews().empty());

    // An edited view that left the list, and groups that left it, are not brought back.
    for (int i = 0; i < 3; ++i) trackList->addGroup()->setName("N" + std::to_string(i));
    addView("Mine", {0});
    bar->selectView(0);
    bar->editView(false);
    dialog = bar->getOpenViewDialog();
    // The view under edit leaves the list while its dialog is still open. The confirm must not
    // bring it back.
    trackList->clearViews();
    dialog->confirm();
    EXPECT_TRUE(trackList->getViews().empty());

    bar->createView();
    dialog = bar->getOpenViewDialog();
    click(*dialog, 0);
    click(*dialog, 1);
    retype(*dialog, "Kept");
    // N0 is ticked in the dialog but deleted before the confirm. Only N1 survives, and it is
    // renumbered to index 0.
    trackList->getGroups(true)[0]->setSelected(true);
    trackList->deleteSelectedGroups();
    dialog->confirm();
    ASSERT_EQ(trackList->getViews().size(), 1u);
    EXPECT_EQ(activeNames(), std::vector<std::string>{"N1"});
    EXPECT_EQ(trackList->getActiveView()->groupIndices, std::vector<int32_t>{0});
}

TEST_F(StatusBarTest, TheShowRangeStaysOrdered) {
    struct Case {
        const char* what;
        bool editStart;
        const char* typed;
        int start, end;
    };
    // Each case starts from 1000..5000 ms. An end of 500 below the start moves the start down to
    // 500. A start of 6000 past the end is cut to 5000. A start of 2000 inside the range is kept.
    const Case cases[] = {
        {"an end below the start pulls the start down", false, "00:00.500", 500, 500},
        {"a start beyond the end is cut back to the end", true, "00:06.000", 5000, 5000},
        {"a start inside the range stays", true, "00:02.000", 2000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        globShowStart = 1000;
        globShowEnd = 5000;
        // update copies the globals into the fields, so the edit below starts from the range
        // 1000..5000.
        bar->update();  // the fields follow the range set elsewhere
        EXPECT_EQ(bar->getEndField()->getText(), "00:05.000");
        TextArrayTime& field = c.editStart ? *bar->getStartField() : *bar->getEndField();
        field.startEditing();
        field.text.setText(c.typed);
        field.endEditing();
        // After endEditing, update applies the typed value to the globals, so the globals are
        // checked only after this call.
        bar->update();
        EXPECT_EQ(globShowStart.load(), c.start);
        EXPECT_EQ(globShowEnd.load(), c.end);
        // A second update writes the ordered range back into the fields. The start field then
        // shows the corrected value, for example 500 ms as "00:00.500".
        bar->update();
        EXPECT_EQ(bar->getStartField()->getText(), c.start == 500    ? "00:00.500"
                                                   : c.start == 5000 ? "00:05.000"
                                                                     : "00:02.000");
    }
}

}  // namespace
}  // namespace bw
