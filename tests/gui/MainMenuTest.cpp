// The main menu: every menu's entries with their labels, menu keys and actions (opened with Alt and a
// letter and chosen with the menu keys), the check entries, the recent lists, the export submenu both
// ways, the Help menu's fixed web addresses, the buttons and the bar's least width.

#include "gui/MainMenu.h"

#include <gtest/gtest.h>

#include "GuiWidgetFixture.h"
#include "core/Developer.h"
#include "kit/Browser.h"
#include "project/ProjectManager.h"
#include "project/Settings.h"
#include "ui/Button.h"
#include "ui/Menu.h"
#include "ui/SeparatorMenuItem.h"
#include "ui/SimpleWindow.h"
#include "ui/SubmenuMenuItem.h"
#include "ui/TextDrawable.h"
#include "ui/ToolbarMenu.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

namespace fs = std::filesystem;
using test::mouseAt;

// Records the projects it is asked to open.
class RecordingProjectManager : public ProjectManager {
public:
    // The base manager gets null collaborators and empty options. The override below only appends
    // each requested path to `opened`, so tests can check which recent entries resolve to which
    // files, and in what order.
    RecordingProjectManager() : ProjectManager(nullptr, nullptr, nullptr, nullptr, nullptr, {}) {}
    void openProject(const fs::path& path) override { opened.push_back(path); }
    std::vector<fs::path> opened;
};

// Each test gets a fresh MainMenu inside a SimpleWindow over a 1280 x 28 bar. The open pop-up is
// reached through the static `Menu::getOpenMenu`, so it is closed in both SetUp and TearDown to
// keep one test's pop-up from reaching the next.
class MainMenuTest : public test::GuiWidgetFixture {
protected:
    void SetUp() override {
        GuiWidgetFixture::SetUp();
        Menu::closeOpenMenu();
        make();
    }
    void TearDown() override {
        Menu::closeOpenMenu();
        // The export test switches this flag on, and it would otherwise stay on for every later
        // test.
        Developer::debugExport = false;
        GuiWidgetFixture::TearDown();
    }
    void make() {
        // The window holds a pointer to `rect`, so a test can assign a new `rect` and call
        // `resize()` to lay the bar out again.
        window = std::make_shared<SimpleWindow>(&rect);
        // The menu receives pointers to the window's area and view rectangles, so it sees each
        // later layout without being rebuilt.
        menu = std::make_shared<MainMenu>(window->getAreaRectPointer(), window->getViewRectPointer(),
                                          settings, manager);
        window->addContent(menu);
        window->resize();
    }
    // A key press as the main window routes it: the open pop-up first, then the menu window.
    bool key(int code, unsigned mods = 0) {
        // The key code doubles as the typed character, so a letter such as 'n' serves both as menu
        // key and as text.
        kit::KeyEvent e(code, static_cast<char32_t>(code), mods);
        // The open pop-up sees the key first, and the window only afterwards. A menu key is
        // therefore taken by the menu before the bar or its shortcuts can act on it; the return
        // value reports whether anyone handled it.
        if (const auto open = Menu::getOpenMenu()) open->keyDown(e);
        window->keyDown(e);
        return e.handled();
    }
    // The menu pulled down below the bar, or none.
    std::shared_ptr<Menu> pulledDown() const {
        // The open menu is the bar itself; what shows below it is the bar's open submenu, which is
        // null when only the bar is active.
        const auto open = Menu::getOpenMenu();
        return open ? open->getOpenSubmenu() : nullptr;
    }
    static std::vector<std::string> texts(const Menu& m) {
        std::vector<std::string> out;
        for (const auto& item : m.getItems())
            out.push_back(std::dynamic_pointer_cast<SeparatorMenuItem>(item) ? "-" : item->getText());
        return out;
    }
    static std::string label(const AbstractMenuItem& item) {
        // The shortcut label is held as the item's right icon, a TextDrawable. Items without one
        // give an empty string.
        const auto* text = dynamic_cast<const TextDrawable*>(item.getRightIcon().get());
        return text ? text->getLabel().text : "";
    }

    kit::Rect rect{0, 0, 1280, 28};
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    std::shared_ptr<RecordingProjectManager> manager = std::make_shared<RecordingProjectManager>();
    std::shared_ptr<SimpleWindow> window;
    std::shared_ptr<MainMenu> menu;
};

TEST_F(MainMenuTest, EachMenuOpensWithAltAndItsLetterAndItsKeysChooseItsEntries) {
    struct Entry {
        std::string text;
        // An entry with -1 must push no action when chosen; an entry with key code 0 is only
        // checked for its text and label.
        int32_t action;  // -1: none
        std::string label;
        int keyCode;  // 0: no menu key
        unsigned keyMods;
    };
    struct MenuCase {
        int letter;
        std::vector<Entry> entries;
    };
    // Save and Save As share the key 's' and differ only by Shift, so the modifier is part of each
    // entry.
    const unsigned SHIFT = kit::mod::Shift;
    const MenuCase cases[] = {
        {'f',
         {{"New", ACTION_NEW_PROJECT, "Ctrl+N", 'n', 0},
          {"Open...", ACTION_OPEN_PROJECT, "Ctrl+O", 'o', 0},
          {"Open Recent", -1, "", 0, 0},
          {"Import...", ACTION_IMPORT_PROJECT, "Ctrl+I", 'i', 0},
          {"-", -1, "", 0, 0},
          {"Save", ACTION_SAVE, "Ctrl+S", 's', 0},
          {"Save As...", ACTION_SAVE_AS, "Ctrl+Shift+S", 's', SHIFT},
          {"Export", -1, "", 0, 0}}},
        {'m',
         {{"Open Image Library...", ACTION_OPEN_IMAGE_LIBRARY, "", 0, 0},
          {"Open Default Library", ACTION_OPEN_DEFAULT_LIBRARY, "", 0, 0},
          {"Recent Libraries", -1, "", 0, 0},
          {"-", -1, "", 0, 0},
          {"Import Image...", ACTION_IMPORT_IMAGE, "", 0, 0},
          {"Import Folder...", ACTION_IMPORT_IMAGE_FOLDER, "", 0, 0},
          {"-", -1, "", 0, 0},
          {"Load Music...", ACTION_LOAD_MUSIC, "", 0, 0},
          {"Remove Music", ACTION_REMOVE_MUSIC, "", 0, 0}}},
        {'e',
         {{"Undo", ACTION_UNDO, "Ctrl+Z", 'u', 0},
          {"Redo", ACTION_REDO, "Ctrl+Y", 'r', 0},
          {"-", -1, "", 0, 0},
          {"Copy", ACTION_COPY, "Ctrl+C", 'c', 0},
          {"Cut", ACTION_CUT, "Ctrl+X", 'x', 0},
          {"Paste", ACTION_PASTE, "Ctrl+V", 'p', 0},
          {"Delete", ACTION_DELETE, "Delete", 'd', 0},
          {"-", -1, "", 0, 0},
          {"Select All", ACTION_SELECT_ALL, "Ctrl+A", 'a', 0},
          {"-", -1, "", 0, 0},
          {"Split on cursor", ACTION_SPLIT_AT_PLAYHEAD, "C", 's', 0}}},
        {'t',
         {{"New", ACTION_NEW_TRACK, "Ctrl+T", 'n', 0},
          {"Delete", ACTION_DELETE_TRACKS, "Ctrl+Delete", 'd', 0},
          {"Duplicate", ACTION_DUPLICATE_TRACKS, "", 0, 0},
          {"-", -1, "", 0, 0},
          {"Collapse View", ACTION_TOGGLE_COLLAPSED, "V", 'v', 0},
          {"Hide Markers", ACTION_TOGGLE_MARKERS, "H", 'h', 0},
          {"-", -1, "", 0, 0},
          {"Convert to  AB", ACTION_CONVERT_TO_AB, "", 0, 0},
          {"Split  AB", ACTION_SPLIT_AB, "", 0, 0}}},
        {'h',
         {{"Keyboard shorcuts", ACTION_OPEN_KEYBOARD_HELP, "", 'k', 0},
          {"Support & Tutorials", -1, "", 't', 0},
          {std::string("Go to ") + MainMenu::QPOI_DOMAIN, -1, "", 'g', 0},
          {"About BwShowcraft", ACTION_OPEN_ABOUT, "", 'a', 0},
          {"-", -1, "", 0, 0},
          {"Update Firmware", ACTION_OPEN_FIRMWARE_UPDATE, "", 0, 0}}},
    };
    // A stub launcher lets the Help entries with keys 't' and 'g' open their addresses without
    // starting a browser. Those entries push no action, matching their -1.
    kit::setUrlLauncher([](const std::vector<std::string>&) { return true; });
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(c.letter)));
        ASSERT_TRUE(key(c.letter, kit::mod::Alt));
        const auto open = pulledDown();
        ASSERT_TRUE(open);
        std::vector<std::string> expected;
        for (const Entry& e : c.entries) expected.push_back(e.text);
        EXPECT_EQ(texts(*open), expected);
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(label(*open->getItems()[i]), c.entries[i].label);
        for (const Entry& e : c.entries) {
            if (e.keyCode == 0) continue;
            SCOPED_TRACE(e.text);
            // A choice closes the menu, so it is reopened before every entry after the first. The
            // assertion checks that reopening yields the same submenu object.
            if (!pulledDown()) key(c.letter, kit::mod::Alt);
            ASSERT_EQ(pulledDown(), open);
            EXPECT_TRUE(key(e.keyCode, e.keyMods));
            EXPECT_FALSE(Menu::getOpenMenu());  // a choice closes the menu
            const std::vector<int32_t> pushed = drainActions();
            // For example, 'u' in the Edit menu must push exactly ACTION_UNDO, while 'g' in Help
            // must push nothing.
            EXPECT_EQ(pushed, e.action < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{e.action});
        }
        Menu::closeOpenMenu();
    }
    // The launcher is reset so later tests start without the stub.
    kit::setUrlLauncher({});

    // While the Edit menu is open, Ctrl+V is taken by the menu and pastes nothing.
    key('e', kit::mod::Alt);
    // The menu marks Ctrl+V handled while it is open, and the empty queue shows that no paste
    // action got through.
    EXPECT_TRUE(key('v', kit::mod::Ctrl));
    EXPECT_TRUE(drainActions().empty());
}

TEST_F(MainMenuTest, CheckEntriesShowTheirFlagsAndOnlyPushTheirActions) {
    const auto track = menu->getMenu("Track");
    ASSERT_TRUE(track);
    // Index 4 is "Collapse View" and index 5 is "Hide Markers" (New, Delete, Duplicate and a
    // separator come before them).
    auto collapse = std::dynamic_pointer_cast<FlagMenuItem>(track->getItems()[4]);
    auto markers = std::dynamic_pointer_cast<FlagMenuItem>(track->getItems()[5]);
    ASSERT_TRUE(collapse && markers);
    globTracksCollapsed = false;
    globMarkersVisible = true;
    EXPECT_FALSE(collapse->isChecked());
    // "Hide Markers" is checked when globMarkersVisible is false, the inverse of its flag.
    // "Collapse View" follows globTracksCollapsed directly.
    EXPECT_FALSE(markers->isChecked());
    // Activating these entries only pushes their actions; the globals stay as they were until
    // something carries the actions out.
    collapse->activate();
    markers->activate();
    EXPECT_FALSE(globTracksCollapsed);  // the mark follows the flag once the action has been carried out
    EXPECT_TRUE(globMarkersVisible);
    EXPECT_EQ(drainActions(), (std::vector<int32_t>{ACTION_TOGGLE_COLLAPSED, ACTION_TOGGLE_MARKERS}));
    globTracksCollapsed = true;
    globMarkersVisible = false;
    EXPECT_TRUE(collapse->isChecked());
    EXPECT_TRUE(markers->isChecked());
    // The globals are restored so later tests see the defaults.
    globTracksCollapsed = false;
    globMarkersVisible = true;
}

TEST_F(MainMenuTest, RecentListsAreNewestFirstAndFollowTheSettings) {
    const auto& openRecent = menu->getOpenRecentItem();
    const auto& libraries = menu->getRecentLibrariesItem();
    // With empty settings neither list has entries, and both items start disabled.
    EXPECT_FALSE(openRecent->hasSubmenu());
    EXPECT_FALSE(openRecent->isEnabled());
    EXPECT_FALSE(libraries->isEnabled());

    // A library folder alone rebuilds both lists; the first project then enables "Open Recent".
    const fs::path savedDefault = globDefaultLibDir;
    globDefaultLibDir = "/data/library";
    settings->addRecentLibraryDir("/data/library");
    EXPECT_TRUE(libraries->isEnabled());
    EXPECT_FALSE(openRecent->isEnabled());
    settings->addRecentProject("/shows/a.bwp");
    ASSERT_TRUE(openRecent->isEnabled());
    settings->addRecentProject("/other/b.bwp");
    settings->addRecentProject("/shows/Summer.final.bwp");
    settings->addRecentProject("/elsewhere/b.bwp");
    // Entries show the file name without its last extension, newest first: "Summer.final.bwp"
    // becomes "Summer.final". The two "b" files stay separate because their folders differ.
    EXPECT_EQ(texts(*openRecent->getSubmenu()), (std::vector<std::string>{"b", "Summer.final", "b", "a"}));
    openRecent->getSubmenu()->getItems()[0]->activate();
    openRecent->getSubmenu()->getItems()[2]->activate();
    // Item 0 is the newest project, /elsewhere/b.bwp, and item 2 is the older /other/b.bwp. Each
    // is handed to the manager in the order it was activated.
    EXPECT_EQ(manager->opened, (std::vector<fs::path>{"/elsewhere/b.bwp", "/other/b.bwp"}));

    // Nine more folders: the eight newest stay, newest on top; the default folder by its own name,
    // a folder named with a dot without the part after it.
    for (int i = 1; i <= 7; ++i) settings->addRecentLibraryDir("/pics/set" + std::to_string(i));
    settings->addRecentLibraryDir("/data/library");
    settings->addRecentLibraryDir("/more/library");
    // That makes ten distinct folders. Re-adding /data/library moves it to the top, and the list
    // keeps only the eight newest, so set1 and set2 drop off. The default folder shows as "Default
    // Library", and "lights.v2" shows as "lights".
    settings->addRecentLibraryDir("/pics/lights.v2");
    EXPECT_EQ(texts(*libraries->getSubmenu()),
              (std::vector<std::string>{"lights", "library", "Default Library", "set7", "set6", "set5",
                                        "set4", "set3"}));
    // Item 2 is the default folder. Choosing it sets globLibraryDir and asks for the library to be
    // reloaded.
    libraries->getSubmenu()->getItems()[2]->activate();
    EXPECT_EQ(globLibraryDir, fs::path("/data/library"));
    EXPECT_EQ(drainActions(), std::vector<int32_t>{ACTION_RELOAD_IMAGE_LIBRARY});
    globDefaultLibDir = savedDefault;
}

TEST_F(MainMenuTest, TheExportSubmenuGrowsWithTheDeveloperSwitch) {
    // Without the developer switch only the .zeq export is offered.
    EXPECT_EQ(texts(*menu->buildExportMenu()), std::vector<std::string>{"Export .zeq"});
    Developer::debugExport = true;
    const auto full = menu->buildExportMenu();
    EXPECT_EQ(texts(*full),
              (std::vector<std::string>{"Export .zeq", "Export qpoi...", "Export kxv...", "Export bw3..."}));
    // Activating the items in turn pushes their actions in the same order. The bw3 entry maps to
    // ACTION_EXPORT_PROJECT_JSON.
    for (const auto& item : full->getItems()) item->activate();
    EXPECT_EQ(drainActions(), (std::vector<int32_t>{ACTION_EXPORT_ZEQ, ACTION_EXPORT_QPOI, ACTION_EXPORT_KXV,
                                                    ACTION_EXPORT_PROJECT_JSON}));
}

TEST_F(MainMenuTest, HelpLinksOpenOnlyTheirFixedAddresses) {
    std::vector<std::vector<std::string>> launched;
    // The stub records each argv instead of launching anything, so the exact command lines can be
    // compared.
    kit::setUrlLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    key('h', kit::mod::Alt);
    key('t');
    // Choosing "Support & Tutorials" with 't' closed the menu, so Help is opened again before 'g'.
    key('h', kit::mod::Alt);
    key('g');
    kit::setUrlLauncher({});
    EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", MainMenu::SUPPORT_URL},
                                                               {"xdg-open", MainMenu::QPOI_URL}}));
    // The link entries act only through the launcher and add nothing to the action queue.
    EXPECT_TRUE(drainActions().empty());
}

TEST_F(MainMenuTest, ButtonsOpenTheDeviceDialogsAndTheBarKeepsItsLeastWidth) {
    // The two buttons stand at the bar's right end, Upload 20 points from it, Devices 20 points left of it.
    const kit::Rect upload = menu->getUploadButton()->getBounds();
    const kit::Rect devices = menu->getDevicesButton()->getBounds();
    EXPECT_EQ(upload.x2, rect.x2 - 20);
    EXPECT_EQ(devices.x2, upload.x1 - 20);
    // Devices is pressed before Upload, so the service dialog action comes first in the queue.
    for (const kit::Rect& b : {devices, upload}) {
        // The pointer moves over the button centre before the press with the left button held, as
        // the application delivers events.
        kit::MouseEvent move = mouseAt((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
        window->mouseMove(move);
        kit::MouseEvent press = mouseAt((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, kit::mod::Left);
        window->mouseDown(press);
    }
    EXPECT_EQ(drainActions(), (std::vector<int32_t>{ACTION_OPEN_SERVICE_DIALOG, ACTION_OPEN_UPLOAD_DIALOG}));

    rect = {0, 0, 480, 28};
    window->resize();
    // At 480 points the area stays 600 wide, the bar's least width, and the rest is cut off.
    EXPECT_EQ(window->getAreaRect(), (kit::Rect{0, 0, 600, 28}));
    rect = {0, 0, 600, 28};
    // At exactly 600 the area matches the window, so the least width does not enlarge it.
    window->resize();
    EXPECT_EQ(window->getAreaRect(), (kit::Rect{0, 0, 600, 28}));
}

}  // namespace
}  // namespace bw
