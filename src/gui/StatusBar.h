#pragma once
// The status bar: the 24-point row at the bottom of the main window. It is the user's handle on track
// views: a dropdown names the active view and opens the view menu (choose, create, edit, duplicate,
// remove), and the number keys pick a view through viewSelectedListeners. Beside it: the device
// indicator, the count of listed tracks (with the element count as tooltip) and two time fields for
// the start and the end of the show range, which it keeps ordered. Its left part belongs to the main
// window's status line.
//
// The views live in the TrackList; the status bar keeps no copy of them and reads them whenever it
// shows them. A view change marks the project modified only when the active view really changes (or
// a view is created or edited), never while a project is being reset. A view dialog left open while
// another project starts is closed with it, so its confirmation can never reach the new project.
//
// Built once by the main window; its two event-list callbacks reach it through a token that dies with
// it. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"

#include <memory>
#include <string>

namespace bw {

class DeviceIndicator;
class DeviceList;
class Dropdown;
class FilterDialog;
class Menu;
class SimpleText;
class TextArrayTime;
class TextureIcon;
class TrackFilter;
class TrackList;

class StatusBar : public Content {
public:
    static constexpr float FIRST_COMPONENT_X = 240;
    static constexpr const char* FILTER_ICON = "bFilter.png";

    // The preview is marked for redraw when the active view changes; it may be empty.
    StatusBar(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
              std::weak_ptr<Content> preview, std::shared_ptr<DeviceList> deviceList);
    ~StatusBar() override;

    void update() override;
    // Also offers the element count as the tooltip of the track count.
    void mouseMove(kit::MouseEvent& event) override;

    // Rebuilds the view menu and the dropdown's text, icons and colour from the current views.
    void updateViewDropdown();
    std::shared_ptr<Menu> buildViewMenu();
    // -1 shows all tracks; 0 to n-1 activates the view at that place of the view list; any other
    // index does nothing.
    void selectView(int index);
    // Makes the view (none: all tracks) active, lays the tracks out, redraws the preview and the
    // dropdown, and marks the project modified when the active view changed or `changed` says the
    // view itself was changed.
    void activateView(TrackFilter* view, bool changed = false);
    void removeActiveView();
    void createView();
    // duplicate: offers a copy of the active view; otherwise edits it in place.
    void editView(bool duplicate);
    // A new project starts: an open view dialog is closed without effect.
    void reset();

    const std::shared_ptr<Dropdown>& getViewDropdown() const { return BW_ON_MAIN_THREAD(viewDropdown); }
    const std::shared_ptr<DeviceIndicator>& getDeviceIndicator() const {
        return BW_ON_MAIN_THREAD(deviceIndicator);
    }
    const std::shared_ptr<SimpleText>& getCountsText() const { return BW_ON_MAIN_THREAD(countsText); }
    const std::string& getCountsString() const { return BW_ON_MAIN_THREAD(countsString); }
    const std::string& getCountsTooltip() const { return BW_ON_MAIN_THREAD(countsTooltip); }
    const std::shared_ptr<TextArrayTime>& getStartField() const { return BW_ON_MAIN_THREAD(startField); }
    const std::shared_ptr<TextArrayTime>& getEndField() const { return BW_ON_MAIN_THREAD(endField); }
    // The view dialog opened last, while it is open.
    std::shared_ptr<FilterDialog> getOpenViewDialog() const;

private:
    // Builds the view dialog with its items; groups is the order the items were added in.
    std::shared_ptr<FilterDialog> makeViewDialog(const std::string& title, const std::string& confirmText);
    // The show range lives in atomics; the fields edit plain copies that are written back here.
    void syncRangeBefore();
    void syncRangeAfter();

    std::shared_ptr<TrackList> trackList;
    std::weak_ptr<Content> preview;
    std::shared_ptr<Dropdown> viewDropdown;
    std::shared_ptr<DeviceIndicator> deviceIndicator;
    std::shared_ptr<SimpleText> countsText;
    std::shared_ptr<TextArrayTime> startField;
    std::shared_ptr<TextArrayTime> endField;
    std::shared_ptr<TextureIcon> filterIcon;
    std::string countsString = "Tracks: 0";
    std::string countsTooltip;
    int startMs = 0, endMs = 0;          // what the fields show and edit
    int syncedStart = 0, syncedEnd = 0;  // the values last copied to or from the show range
    std::weak_ptr<FilterDialog> viewDialog;
    // Raised callbacks reach the status bar through this token, which dies with it.
    std::shared_ptr<StatusBar*> selfToken;
};

}  // namespace bw
