/*
 * Builds the main menu: a toolbar with five submenus plus the Devices and Upload buttons over one
 * area rectangle. The constructor calls the build methods, and two of them also keep the Open
 * Recent and Recent Libraries entries. onRecentListsChanged later swaps rebuilt submenus into
 * those entries and enables or disables them. Most entries push an action id, while recent entries
 * act on their captured path and two Help entries call the static page openers. The settings
 * callback reaches the menu only through selfToken, which the destructor empties, so a late call
 * does nothing.
 */
#include "gui/MainMenu.h"

#include "core/ActionQueue.h"
#include "core/Developer.h"
#include "core/Globals.h"
#include "core/KeyShortcut.h"
#include "kit/Browser.h"
#include "kit/ThreadCheck.h"
#include "project/ProjectManager.h"
#include "project/Settings.h"
#include "ui/Button.h"
#include "ui/ButtonOptions.h"
#include "ui/CheckboxIcon.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"
#include "ui/MenuOptions.h"
#include "ui/SubmenuMenuItem.h"
#include "ui/ToolbarMenu.h"

#include <algorithm>
#include <utility>

namespace bw {

namespace {

const kit::ColorA PANEL{0.159f, 0.159f, 0.159f, 1};

KeyShortcut key(int32_t modifiers, int32_t code) {
    KeyShortcut k;
    k.modifiers = modifiers;
    k.key = code;
    return k;
}

// An entry pushing the action, with its shortcut text (label) and the key that chooses it while
// its menu is open; a key of 0 means none.
void addEntry(Menu& menu, const std::string& text, int32_t actionId, KeyShortcut label, KeyShortcut menuKey) {
    // With NONE for either shortcut that part is skipped, so an entry can show a global shortcut,
    // have only a menu key, or neither.
    auto item = menu.addItem(text, actionId);
    if (label.key != 0) item->makeShortcutText(label);
    if (menuKey.key != 0) item->setShortcut(menuKey);
}

void addFlagEntry(Menu& menu, const std::string& text, const bool* flag, bool inverted, int32_t actionId,
                  KeyShortcut label, KeyShortcut menuKey) {
    auto item = std::make_shared<FlagMenuItem>(text, flag, inverted, actionId);
    item->makeShortcutText(label);
    item->setShortcut(menuKey);
    menu.addItem(item);
}

const KeyShortcut NONE{};

}  // namespace

FlagMenuItem::FlagMenuItem(const std::string& text, const bool* flag, bool inverted, int32_t actionId)
    : MenuItem(text, [actionId] { pushAction(actionId); }), flag(flag), inverted(inverted) {
    BW_ASSERT_MAIN_THREAD();
    setIcon(std::make_shared<CheckboxIcon>());
}

// Draws the left icon only while isChecked holds, flush with the item's left edge, and the right
// icon against the right edge; each uses its own width, so the iconWidth argument is not used.
void FlagMenuItem::drawIcons(float /*iconWidth*/) {
    BW_ASSERT_MAIN_THREAD();
    if (leftIcon && isChecked())
        leftIcon->draw({rect.x1, rect.y1, rect.x1 + leftIcon->getWidth(), rect.y2}, enabled, highlighted);
    if (rightIcon)
        rightIcon->draw({rect.x2 - rightIcon->getWidth(), rect.y1, rect.x2, rect.y2}, enabled, highlighted);
}

MainMenu::MainMenu(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<Settings> s,
                   std::shared_ptr<ProjectManager> manager)
    : Content(areaRect, viewportRect),
      settings(std::move(s)),
      projectManager(std::move(manager)),
      selfToken(std::make_shared<MainMenu*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor(PANEL);
    if (settings) {
        std::weak_ptr<MainMenu*> token = selfToken;
        settings->onRecentChanged = [token] {
            const auto self = token.lock();
            // Both checks are needed: the lock fails once the menu's token is freed, and the held
            // pointer is null once the destructor has run.
            if (self && *self) (*self)->onRecentListsChanged();
        };
    }

    const MenuOptions barOptions = MenuOptions()
                                       .setHorizontalAlign(ALIGN_LEFT)
                                       .setVerticalAlign(ALIGN_BOTTOM)
                                       .setBackgroundColor({0.159f, 0.159f, 0.159f})
                                       .setHighlightColor({0.2421f, 0.2421f, 0.2578f})
                                       .setIconWidth(15)
                                       .setMinWidth(-1)
                                       .setOpenDirection(MenuOptions::OPEN_BELOW);
    bar = std::make_shared<ToolbarMenu>(areaRect, viewportRect, kit::vec2{15, 0}, barOptions);
    // Building the submenus here also sets openRecentItem and recentLibrariesItem, which
    // onRecentListsChanged relies on.
    const std::pair<const char*, std::shared_ptr<Menu>> menus[] = {
        {"File", buildFileMenu()},   {"Media", buildMediaMenu()}, {"Edit", buildEditMenu()},
        {"Track", buildTrackMenu()}, {"Help", buildHelpMenu()},
    };
    for (const auto& [title, menu] : menus) {
        auto item = bar->addSubmenu(title, menu);
        // Lower-cases the title's first letter by ASCII offset: 'F' - 'A' + 'a' gives 'f', so File
        // opens with Alt+f and Track with Alt+t. Every title here starts with an uppercase ASCII
        // letter, which this needs.
        const char letter = static_cast<char>(title[0] - 'A' + 'a');
        item->setShortcut(key(MOD_ALT, letter));
    }

    auto buttonOptions = [](const std::string& text) {
        return ButtonOptions()
            .setText(text)
            .setSize({60, 24})
            .setHorizontalAlign(ALIGN_RIGHT)
            .setVerticalAlign(ALIGN_BOTTOM)
            .setBackgroundColor(PANEL)
            .setPressedColor(PANEL);
    };
    devicesButton = std::make_shared<Button>(areaRect, viewportRect, ACTION_OPEN_SERVICE_DIALOG,
                                             kit::vec2{100, 0}, buttonOptions("Devices"));
    uploadButton = std::make_shared<Button>(areaRect, viewportRect, ACTION_OPEN_UPLOAD_DIALOG,
                                            kit::vec2{20, 0}, buttonOptions("Upload"));
    components = {bar, devicesButton, uploadButton};
}

MainMenu::~MainMenu() {
    BW_ASSERT_MAIN_THREAD();
    *selfToken = nullptr;
}

// Each entry shows its Ctrl shortcut as text and is chosen by the plain letter while the menu is
// open; Save As adds Shift to both.
std::shared_ptr<Menu> MainMenu::buildFileMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    addEntry(*menu, "New", ACTION_NEW_PROJECT, key(MOD_CTRL, 'n'), key(MOD_NONE, 'n'));
    addEntry(*menu, "Open...", ACTION_OPEN_PROJECT, key(MOD_CTRL, 'o'), key(MOD_NONE, 'o'));
    auto recent = buildRecentProjectsMenu();
    openRecentItem = menu->addSubmenu("Open Recent", recent);
    // A null submenu means no settings or no recent projects; the entry stays but is disabled.
    openRecentItem->setEnabled(recent != nullptr);
    addEntry(*menu, "Import...", ACTION_IMPORT_PROJECT, key(MOD_CTRL, 'i'), key(MOD_NONE, 'i'));
    menu->addSeparator();
    addEntry(*menu, "Save", ACTION_SAVE, key(MOD_CTRL, 's'), key(MOD_NONE, 's'));
    addEntry(*menu, "Save As...", ACTION_SAVE_AS, key(MOD_SHIFT_CTRL, 's'), key(MOD_SHIFT, 's'));
    menu->addSubmenu("Export", buildExportMenu());
    return menu;
}

std::shared_ptr<Menu> MainMenu::buildMediaMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    addEntry(*menu, "Open Image Library...", ACTION_OPEN_IMAGE_LIBRARY, NONE, NONE);
    addEntry(*menu, "Open Default Library", ACTION_OPEN_DEFAULT_LIBRARY, NONE, NONE);
    auto recent = buildRecentLibrariesMenu();
    recentLibrariesItem = menu->addSubmenu("Recent Libraries", recent);
    recentLibrariesItem->setEnabled(recent != nullptr);
    menu->addSeparator();
    addEntry(*menu, "Import Image...", ACTION_IMPORT_IMAGE, NONE, NONE);
    addEntry(*menu, "Import Folder...", ACTION_IMPORT_IMAGE_FOLDER, NONE, NONE);
    menu->addSeparator();
    addEntry(*menu, "Load Music...", ACTION_LOAD_MUSIC, NONE, NONE);
    addEntry(*menu, "Remove Music", ACTION_REMOVE_MUSIC, NONE, NONE);
    return menu;
}

// Menu keys are mostly first letters, but Cut uses 'x', Paste 'p' and Split 's'; Delete shows the
// Delete key itself as its label.
std::shared_ptr<Menu> MainMenu::buildEditMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    addEntry(*menu, "Undo", ACTION_UNDO, key(MOD_CTRL, 'z'), key(MOD_NONE, 'u'));
    addEntry(*menu, "Redo", ACTION_REDO, key(MOD_CTRL, 'y'), key(MOD_NONE, 'r'));
    menu->addSeparator();
    addEntry(*menu, "Copy", ACTION_COPY, key(MOD_CTRL, 'c'), key(MOD_NONE, 'c'));
    addEntry(*menu, "Cut", ACTION_CUT, key(MOD_CTRL, 'x'), key(MOD_NONE, 'x'));
    addEntry(*menu, "Paste", ACTION_PASTE, key(MOD_CTRL, 'v'), key(MOD_NONE, 'p'));
    addEntry(*menu, "Delete", ACTION_DELETE, key(MOD_NONE, kit::key::Delete), key(MOD_NONE, 'd'));
    menu->addSeparator();
    addEntry(*menu, "Select All", ACTION_SELECT_ALL, key(MOD_CTRL, 'a'), key(MOD_NONE, 'a'));
    menu->addSeparator();
    addEntry(*menu, "Split on cursor", ACTION_SPLIT_AT_PLAYHEAD, key(MOD_NONE, 'c'), key(MOD_NONE, 's'));
    return menu;
}

// Delete here shows Ctrl+Delete as its label; the menu keys 'n' and 'd' repeat those of other
// menus, but each only acts while its own menu is open.
std::shared_ptr<Menu> MainMenu::buildTrackMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    addEntry(*menu, "New", ACTION_NEW_TRACK, key(MOD_CTRL, 't'), key(MOD_NONE, 'n'));
    addEntry(*menu, "Delete", ACTION_DELETE_TRACKS, key(MOD_CTRL, kit::key::Delete), key(MOD_NONE, 'd'));
    addEntry(*menu, "Duplicate", ACTION_DUPLICATE_TRACKS, NONE, NONE);
    menu->addSeparator();
    addFlagEntry(*menu, "Collapse View", &globTracksCollapsed, false, ACTION_TOGGLE_COLLAPSED,
                 key(MOD_NONE, 'v'), key(MOD_NONE, 'v'));
    // Inverted: the mark shows while globMarkersVisible is false, matching the Hide wording.
    addFlagEntry(*menu, "Hide Markers", &globMarkersVisible, true, ACTION_TOGGLE_MARKERS, key(MOD_NONE, 'h'),
                 key(MOD_NONE, 'h'));
    menu->addSeparator();
    addEntry(*menu, "Convert to  AB", ACTION_CONVERT_TO_AB, NONE, NONE);
    addEntry(*menu, "Split  AB", ACTION_SPLIT_AB, NONE, NONE);
    return menu;
}

// Two entries call the static openers directly instead of pushing an action; every entry but the
// last has a menu key.
std::shared_ptr<Menu> MainMenu::buildHelpMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    addEntry(*menu, "Keyboard shorcuts", ACTION_OPEN_KEYBOARD_HELP, NONE, key(MOD_NONE, 'k'));
    menu->addItem("Support & Tutorials", [] { openSupportPage(); })->setShortcut(key(MOD_NONE, 't'));
    menu->addItem(std::string("Go to ") + QPOI_DOMAIN, [] { openQpoiPage(); })
        ->setShortcut(key(MOD_NONE, 'g'));
    addEntry(*menu, "About BwShowcraft", ACTION_OPEN_ABOUT, NONE, key(MOD_NONE, 'a'));
    menu->addSeparator();
    addEntry(*menu, "Update Firmware", ACTION_OPEN_FIRMWARE_UPDATE, NONE, NONE);
    return menu;
}

// Only the .zeq entry appears unless Developer::debugExport is set when this runs; the File menu
// built in the constructor reads the flag at that moment.
std::shared_ptr<Menu> MainMenu::buildExportMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    menu->addItem("Export .zeq", ACTION_EXPORT_ZEQ);
    if (Developer::debugExport) {
        menu->addItem("Export qpoi...", ACTION_EXPORT_QPOI);
        menu->addItem("Export kxv...", ACTION_EXPORT_KXV);
        menu->addItem("Export bw3...", ACTION_EXPORT_PROJECT_JSON);
    }
    return menu;
}

// Takes the last component's stem: show.bw gives show and archive.tar.gz gives archive.tar. A
// folder path with a trailing separator such as /media/lib/ has no filename, so its parent
// /media/lib gives lib.
std::string MainMenu::entryText(const std::filesystem::path& path) {
    BW_ASSERT_MAIN_THREAD();
    // A folder stored with a trailing separator is named by its last component all the same.
    const std::filesystem::path named = path.has_filename() ? path : path.parent_path();
    const std::u8string text = named.stem().u8string();
    return {text.begin(), text.end()};
}

std::shared_ptr<Menu> MainMenu::buildRecentLibrariesMenu() {
    BW_ASSERT_MAIN_THREAD();
    if (!settings) return nullptr;
    const std::vector<std::filesystem::path> folders = settings->getRecentLibraryDirs();
    // Returning null lets the caller disable the entry instead of showing an empty submenu.
    if (folders.empty()) return nullptr;
    auto menu = std::make_shared<Menu>();
    // Walked from the end, so the last stored folder is listed first.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const std::filesystem::path folder = *it;
        const std::string text =
            folder.native() == globDefaultLibDir.native() ? "Default Library" : entryText(folder);
        // The folder is copied into the callback, so the entry keeps working after this vector is
        // gone; it sets the global library folder before asking for the reload.
        menu->addItem(text, [folder] {
            globLibraryDir = folder;
            pushAction(ACTION_RELOAD_IMAGE_LIBRARY);
        });
    }
    return menu;
}

std::shared_ptr<Menu> MainMenu::buildRecentProjectsMenu() {
    BW_ASSERT_MAIN_THREAD();
    if (!settings) return nullptr;
    const std::vector<std::filesystem::path> projects = settings->getRecentProjects();
    if (projects.empty()) return nullptr;
    auto menu = std::make_shared<Menu>();
    // Held weakly so the entries do not keep the project manager alive; once it is gone, an entry
    // does nothing.
    std::weak_ptr<ProjectManager> manager = projectManager;
    for (auto it = projects.rbegin(); it != projects.rend(); ++it) {
        const std::filesystem::path project = *it;
        menu->addItem(entryText(project), [manager, project] {
            if (const auto m = manager.lock()) m->openProject(project);
        });
    }
    return menu;
}

void MainMenu::onRecentListsChanged() {
    BW_ASSERT_MAIN_THREAD();
    // The new submenus must be in place before hasSubmenu is asked below; a null submenu leaves
    // its entry disabled.
    openRecentItem->setSubmenu(buildRecentProjectsMenu());
    recentLibrariesItem->setSubmenu(buildRecentLibrariesMenu());
    openRecentItem->setEnabled(openRecentItem->hasSubmenu());
    recentLibrariesItem->setEnabled(recentLibrariesItem->hasSubmenu());
    setDirty();
}

void MainMenu::openSupportPage() {
    BW_ASSERT_MAIN_THREAD();
    kit::openUrl(SUPPORT_URL);
}

void MainMenu::openQpoiPage() {
    BW_ASSERT_MAIN_THREAD();
    kit::openUrl(QPOI_URL);
}

// The area first copies the viewport, then is widened to MIN_WIDTH when narrower: a viewport from
// x 0 to 450 gives an area from 0 to 600, and the bar and buttons are then laid out over that
// wider area.
void MainMenu::resize() {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor(PANEL);
    if (areaRect && viewportRect) {
        *areaRect = *viewportRect;
        if (areaRect->width() < MIN_WIDTH) areaRect->x2 = areaRect->x1 + MIN_WIDTH;
    }
    for (const auto& c : components) c->resize();
    setDirty();
}

std::shared_ptr<Menu> MainMenu::getMenu(const std::string& title) const {
    BW_ASSERT_MAIN_THREAD();
    // Compares each bar item's text exactly and returns the first match's submenu; an unknown
    // title gives null.
    for (const auto& item : bar->getItems())
        if (item->getText() == title) return item->getSubmenu();
    return nullptr;
}

}  // namespace bw
