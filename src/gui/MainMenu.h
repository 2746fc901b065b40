#pragma once
// The main menu: the content of the menu window at the top of the main window. A menu bar with File,
// Media, Edit, Track and Help (each opened with Alt and its first letter), and the "Devices" and
// "Upload" buttons at the bar's right end. Nearly every entry pushes an action id; an entry may show
// the text of its global shortcut and have a menu key that chooses it while its menu is open.
//
// The File menu's "Open Recent" and the Media menu's "Recent Libraries" list the settings' recent
// projects and library folders, newest first; both are rebuilt whenever the settings report a change
// of either list, and each is disabled while its list is empty. The Help menu opens two web pages at
// fixed addresses in the system's browser.
//
// Built once by the main window and kept for the run. The settings' change callback reaches the menu
// through a token that dies with it. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"
#include "ui/MenuItem.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace bw {

class Button;
class Menu;
class ProjectManager;
class Settings;
class SubmenuMenuItem;
class ToolbarMenu;

// A menu entry that shows a check mark while a program-wide flag differs from `inverted`. Choosing it
// only pushes its action id: the consumer of that id changes the flag, and the mark follows.
class FlagMenuItem : public MenuItem {
public:
    FlagMenuItem(const std::string& text, const bool* flag, bool inverted, int32_t actionId);
    bool isChecked() const { return BW_ON_MAIN_THREAD(flag && *flag != inverted); }
    void drawIcons(float iconWidth) override;

private:
    const bool* flag;
    bool inverted;
};

class MainMenu : public Content {
public:
    static constexpr float MIN_WIDTH = 600;
    static constexpr const char* SUPPORT_URL = "https://brimwater.example/showcraft/support";
    static constexpr const char* QPOI_DOMAIN = "qpoi.brimwater.example";
    static constexpr const char* QPOI_URL = "https://qpoi.brimwater.example/";

    // The settings and the project manager may be empty (the recent lists then stay empty and their
    // entries open nothing).
    MainMenu(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<Settings> settings,
             std::shared_ptr<ProjectManager> projectManager);
    ~MainMenu() override;

    // Paints the background and lays the bar and the buttons out over the viewport, never narrower
    // than 600 points.
    void resize() override;

    // Each returns a new submenu, or none for an empty recent list.
    std::shared_ptr<Menu> buildExportMenu();
    std::shared_ptr<Menu> buildRecentLibrariesMenu();
    std::shared_ptr<Menu> buildRecentProjectsMenu();
    // Rebuilds both recent submenus and enables each entry exactly when it has a submenu.
    void onRecentListsChanged();

    // The Help menu's web pages, at fixed addresses.
    static void openSupportPage();
    static void openQpoiPage();

    // The text a recent entry shows: the file or folder name without its last extension.
    static std::string entryText(const std::filesystem::path& path);

    const std::shared_ptr<ToolbarMenu>& getBar() const { return BW_ON_MAIN_THREAD(bar); }
    // The bar's menu with this title ("File", "Media", ...), or none.
    std::shared_ptr<Menu> getMenu(const std::string& title) const;
    const std::shared_ptr<SubmenuMenuItem>& getOpenRecentItem() const {
        return BW_ON_MAIN_THREAD(openRecentItem);
    }
    const std::shared_ptr<SubmenuMenuItem>& getRecentLibrariesItem() const {
        return BW_ON_MAIN_THREAD(recentLibrariesItem);
    }
    const std::shared_ptr<Button>& getDevicesButton() const { return BW_ON_MAIN_THREAD(devicesButton); }
    const std::shared_ptr<Button>& getUploadButton() const { return BW_ON_MAIN_THREAD(uploadButton); }

private:
    std::shared_ptr<Menu> buildFileMenu();
    std::shared_ptr<Menu> buildMediaMenu();
    std::shared_ptr<Menu> buildEditMenu();
    std::shared_ptr<Menu> buildTrackMenu();
    std::shared_ptr<Menu> buildHelpMenu();

    std::shared_ptr<Settings> settings;
    std::shared_ptr<ProjectManager> projectManager;
    std::shared_ptr<ToolbarMenu> bar;
    std::shared_ptr<SubmenuMenuItem> openRecentItem;
    std::shared_ptr<SubmenuMenuItem> recentLibrariesItem;
    std::shared_ptr<Button> devicesButton;
    std::shared_ptr<Button> uploadButton;
    std::shared_ptr<MainMenu*> selfToken;
};

}  // namespace bw
