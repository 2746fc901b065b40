// The track area's context menus and the device-type menus, checked through their entries: the
// grouped type menu and what its entries do (the custom entry included), the track menu on headers
// (selection kept on a selected header, Delete, Duplicate), the New-track menu on an empty place
// (or the tools bar's while the view is empty), the element menu with "Select same", and buttons
// that open nothing.

#include "timeline/TrackRightClicking.h"

#include "ElementToolFixture.h"
#include "timeline/DeviceTypeMenu.h"
#include "timeline/TrackHandle.h"
#include "timeline/TrackHandleEditing.h"
#include "ui/SeparatorMenuItem.h"
#include "ui/TextDrawable.h"

namespace bw {
namespace {

using test::clearActions;

using Texts = std::vector<std::string>;

// An entry as "text" or "text|icon text"; a separator as "-".
std::string describe(const AbstractMenuItem& item) {
    if (dynamic_cast<const SeparatorMenuItem*>(&item)) return item.isEnabled() ? "-enabled" : "-";
    std::string out = item.getText();
    if (const auto icon = std::dynamic_pointer_cast<TextDrawable>(item.getIcon()))
        out += "|" + icon->getLabel().text;
    if (!item.isEnabled()) out += " (disabled)";
    return out;
}

Texts describe(const Menu& menu) {
    Texts out;
    for (const auto& item : menu.getItems()) out.push_back(describe(*item));
    return out;
}

AbstractMenuItem& entry(const Menu& menu, const std::string& text) {
    for (const auto& item : menu.getItems())
        if (item->getText() == text) return *item;
    ADD_FAILURE() << "no entry " << text;
    static SeparatorMenuItem none;
    return none;
}

class TrackRightClickingTest : public test::ElementToolFixture {
protected:
    kit::ivec2 onHandle(size_t i) {
        const kit::Rect& b = TrackHandleEditing::handleOf(*group(i))->getBounds();
        return {int(b.x1 + 10), int(b.y1 + 7)};
    }
    // A right-click; returns the menu it opened, if any.
    std::shared_ptr<Menu> rightClick(kit::ivec2 p) {
        Menu::closeOpenMenu();
        press(p, 0, kit::Button::Right);
        release(p, 0, kit::Button::Right);
        return Menu::getOpenMenu();
    }
    std::vector<int32_t> codes() {
        std::vector<int32_t> out;
        for (const auto& g : trackList->getGroups()) out.push_back(g->getDeviceType().type);
        return out;
    }
    std::vector<bool> groupsSelected() {
        std::vector<bool> out;
        for (const auto& g : trackList->getGroups()) out.push_back(g->isSelected());
        return out;
    }
};

TEST_F(TrackRightClickingTest, DeviceTypeMenuGroupsThePropFamilies) {
    const auto menu = makeSetDeviceTypeMenu(trackList);
    EXPECT_EQ(describe(*menu),
              (Texts{"Quasar Poi", "Quasar Hoop", "KX2 Device", "KX Device", "-", "KX2 custom"}));
    struct Sub {
        std::string name;
        Texts entries;
    };
    const Sub subs[] = {
        {"Quasar Poi",
         {"Quasar Poi V3 MINI|48", "Quasar Poi V3|80", "-", "Quasar Poi V4 MINI|72",
          "Quasar Poi V4 CLASSIC|136", "Quasar Poi V4 MAXI|200", "-", "Quasar Wand|200"}},
        {"Quasar Hoop",
         {"Quasar Hoop 18\"|147", "Quasar Hoop 20\"|163", "-", "Quasar Hoop 28\"|224", "Quasar Hoop 30\"|239",
          "Quasar Hoop 32\"|255", "Quasar Hoop 34\"|270"}},
        {"KX2 Device", {"Vexa KX2|32"}},
        {"KX Device", {"Standard track", "A/B track"}},
    };
    for (const Sub& s : subs) {
        const auto& item = entry(*menu, s.name);
        ASSERT_TRUE(item.hasSubmenu()) << s.name;
        EXPECT_TRUE(item.isEnabled()) << s.name;
        EXPECT_EQ(describe(*item.getSubmenu()), s.entries) << s.name;
    }

    // The entries give the selected groups their type; the custom one the user's own type.
    addGroups({136, 136, 136});
    group(0)->setSelected(true);
    group(2)->setSelected(true);
    entry(*entry(*menu, "Quasar Hoop").getSubmenu(), "Quasar Hoop 28\"").activate();
    EXPECT_EQ(codes(), (std::vector<int32_t>{6, 136, 6}));
    DeviceType custom(3);
    custom.resolution = 77;
    custom.ledDensity = 33;
    trackList->setCustomDeviceType(custom);
    trackList->deselectGroups();
    group(1)->setSelected(true);
    entry(*menu, "KX2 custom").activate();
    EXPECT_EQ(group(1)->getDeviceType(), custom);
}

TEST_F(TrackRightClickingTest, TrackMenuActsOnTheSelectedGroups) {
    addGroups({136, 136, 136});
    for (size_t i = 0; i < 3; ++i) group(i)->setName("g" + std::to_string(i));
    group(0)->setSelected(true);
    // An unselected header: it alone is selected and current.
    auto menu = rightClick(onHandle(1));
    ASSERT_TRUE(menu);
    EXPECT_EQ(groupsSelected(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(group(1)->isCurrent());
    const Texts texts = describe(*menu);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(Texts(texts.begin() + 6, texts.end()), (Texts{"-", "Delete", "Duplicate"}));

    // A selected header keeps the others selected; Duplicate copies each right after itself.
    group(0)->setSelected(true);
    menu = rightClick(onHandle(1));
    EXPECT_EQ(groupsSelected(), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(group(1)->isCurrent());
    entry(*menu, "Duplicate").activate();
    frame();
    std::vector<std::string> names;
    for (const auto& g : trackList->getGroups()) names.push_back(g->getName());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "g0");
    EXPECT_EQ(names[2], "g1");
    EXPECT_EQ(names[4], "g2");
    EXPECT_EQ(groupsSelected(), (std::vector<bool>{false, true, false, true, false}));

    // Delete removes every selected group.
    menu = rightClick(onHandle(3));
    entry(*menu, "Delete").activate();
    frame();
    ASSERT_EQ(trackList->getGroupCount(), 3u);
    EXPECT_EQ(group(0)->getName(), "g0");
    EXPECT_EQ(group(1)->getName(), "g1");
    EXPECT_EQ(group(2)->getName(), "g2");
}

TEST_F(TrackRightClickingTest, EmptyPlacesOpenTheNewTrackMenu) {
    // No group in the view: the tools bar opens its own menu.
    clearActions();
    EXPECT_FALSE(rightClick(offRows(1000)));
    EXPECT_TRUE(takeAction(ACTION_NEW_TRACK_MENU));

    addGroups({136, 136});
    group(0)->setSelected(true);
    auto menu = rightClick(offRows(1000));
    ASSERT_TRUE(menu);
    EXPECT_EQ(describe(*menu)[0], "Quasar Poi");
    entry(*entry(*menu, "Quasar Poi").getSubmenu(), "Quasar Poi V4 MINI").activate();
    EXPECT_EQ(codes(), (std::vector<int32_t>{136, 136, 72}));
    EXPECT_EQ(groupsSelected(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(group(2)->isCurrent());

    // An empty place of a row opens nothing; neither do the left and middle buttons.
    frame();
    EXPECT_FALSE(rightClick(at(0, 5000)));
    for (const kit::Button button : {kit::Button::Left, kit::Button::Middle}) {
        Menu::closeOpenMenu();
        press(offRows(1000), 0, button);
        release(offRows(1000), 0, button);
        EXPECT_FALSE(Menu::getOpenMenu());
    }
    EXPECT_FALSE(takeAction(ACTION_NEW_TRACK_MENU));
}

TEST_F(TrackRightClickingTest, ElementMenuSelectsAndSelectsSame) {
    addGroups({136, 136});
    const int32_t sun = picture("sun.png", 10);
    const int32_t moon = picture("moon.png", 200);
    const auto s0 = put(0, 0, 1000);
    const auto g0 = put<KxGradientElement>(0, 1000, 2000);
    const auto s1 = put(1, 500, 1500);
    const auto i0 = image(sun, 3000, 4000);
    const auto i1 = image(moon, 4000, 5000);
    const auto i2 = image(sun, 3000, 4000);
    track(0)->insertElement(i0);
    track(0)->insertElement(i1);
    track(1)->insertElement(i2);
    const std::vector<std::shared_ptr<AbstractElement>> all{s0, g0, s1, i0, i1, i2};
    for (const auto& e : all) e->selected = false;
    using Flags = std::vector<bool>;

    // An unselected element: only it. One of several selected: they stay, it becomes active.
    g0->selected = true;
    auto menu = rightClick(at(1, 1000));
    ASSERT_TRUE(menu);
    EXPECT_EQ(describe(*menu), (Texts{"Select same", "Delete"}));
    EXPECT_EQ(selectedFlags(all), (Flags{0, 0, 1, 0, 0, 0}));
    s0->selected = true;
    rightClick(at(0, 500));
    EXPECT_EQ(selectedFlags(all), (Flags{1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(trackList->getActiveElement(), s0);

    struct Case {
        kit::ivec2 on;
        Flags expected;
    };
    for (const Case& k : {Case{at(0, 500), {1, 0, 1, 0, 0, 0}}, Case{at(0, 3500), {0, 0, 0, 1, 0, 1}},
                          Case{at(0, 4500), {0, 0, 0, 0, 1, 0}}}) {
        trackList->deselectAllElements();
        entry(*rightClick(k.on), "Select same").activate();
        EXPECT_EQ(selectedFlags(all), k.expected) << k.on.x;
    }
    clearActions();
    entry(*rightClick(at(0, 500)), "Delete").activate();
    EXPECT_TRUE(takeAction(ACTION_DELETE));
}

}  // namespace
}  // namespace bw
