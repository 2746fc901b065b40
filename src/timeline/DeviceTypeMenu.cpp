/*
 * Builds the pop-up menus for choosing a prop type and for acting on elements. buildDeviceTypeMenu
 * lays out one fixed tree of type entries and asks a caller-supplied factory for each entry's
 * action. makeSetDeviceTypeMenu and makeNewTrackMenu differ only in the factory they pass. Both
 * resolve the custom entry through chosenType when the action runs, not when the menu is built.
 * Every callback reaches the track list through a weak pointer and does nothing once the list has
 * gone.
 */
#include "timeline/DeviceTypeMenu.h"

#include "core/ActionQueue.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "ui/Menu.h"
#include "ui/SubmenuMenuItem.h"
#include "ui/TextDrawable.h"

#include <string>
#include <vector>

namespace bw {

namespace {

constexpr int32_t CUSTOM_CODE = 3;
constexpr int32_t SEPARATOR = 0;  // in the code lists below
const kit::Color RESOLUTION_COLOR{0.442f, 0.442f, 0.458f};

// Each code becomes one line of the submenu: a SEPARATOR entry becomes a separator, and any other
// code becomes an entry that shows its resolution. The order of the list is the order on screen.
std::shared_ptr<Menu> typeSubmenu(const std::vector<int32_t>& codes, const DeviceTypeActionFactory& factory) {
    auto menu = std::make_shared<Menu>();
    for (int32_t code : codes) {
        if (code == SEPARATOR) {
            menu->addSeparator();
        } else {
            addDeviceTypeItem(*menu, DeviceType(code), factory, true);
        }
    }
    return menu;
}

// The custom entry stands for the user's own prop type, not a default type-3 value.
DeviceType chosenType(const DeviceType& entry, TrackList& list) {
    // The lookup happens when the action runs. If the custom type changes while a menu is open,
    // the entry still applies the custom type as it is at that moment.
    return entry.type == CUSTOM_CODE ? list.getCustomDeviceType() : entry;
}

}  // namespace

void addDeviceTypeItem(Menu& menu, const DeviceType& type, const DeviceTypeActionFactory& factory,
                       bool showResolution) {
    BW_ASSERT_MAIN_THREAD();
    // The factory is called once per entry while the menu is built. Only the callback it returns
    // is kept by the item.
    auto item = menu.addItem(type.getFullName(), factory(type));
    if (showResolution)
        item->setIcon(
            makeTextDrawable(std::to_string(type.resolution), TextDrawable::ALIGN_START, RESOLUTION_COLOR));
}

std::shared_ptr<Menu> buildDeviceTypeMenu(const DeviceTypeActionFactory& factory,
                                          const std::shared_ptr<TrackList>& /*trackList*/) {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    menu->addSubmenu("Quasar Poi", typeSubmenu({48, 80, SEPARATOR, 72, 136, 200, SEPARATOR, 199}, factory));
    menu->addSubmenu("Quasar Hoop", typeSubmenu({4, 5, SEPARATOR, 6, 7, 8, 9}, factory));
    menu->addSubmenu("KX2 Device", typeSubmenu({32}, factory));
    auto kx = std::make_shared<Menu>();
    // The two KX entries use fixed labels instead of the type's full name and carry no resolution
    // icon.
    kx->addItem("Standard track", factory(DeviceType(1)));
    kx->addItem("A/B track", factory(DeviceType(2)));
    menu->addSubmenu("KX Device", kx);
    menu->addSeparator();
    // The custom entry comes last, after a separator, and shows no resolution, since the type it
    // applies is only looked up when it is chosen.
    addDeviceTypeItem(*menu, DeviceType(CUSTOM_CODE), factory, false);
    return menu;
}

std::shared_ptr<Menu> makeSetDeviceTypeMenu(const std::shared_ptr<TrackList>& trackList) {
    BW_ASSERT_MAIN_THREAD();
    std::weak_ptr<TrackList> weak = trackList;
    return buildDeviceTypeMenu(
        [weak](const DeviceType& type) {
            return [weak, type] {
                if (const auto list = weak.lock()) list->setDeviceTypeOfSelected(chosenType(type, *list));
            };
        },
        trackList);
}

std::shared_ptr<Menu> makeNewTrackMenu(const std::shared_ptr<TrackList>& trackList) {
    BW_ASSERT_MAIN_THREAD();
    std::weak_ptr<TrackList> weak = trackList;
    return buildDeviceTypeMenu(
        [weak](const DeviceType& type) {
            return [weak, type] {
                const auto list = weak.lock();
                if (!list) return;
                // chosenType needs the locked list, so the custom type is read from the same list
                // the track is added to.
                list->newTrack(chosenType(type, *list));
                list->deselectGroups();
                // The isEmpty check keeps back() off an empty group vector. Otherwise the last
                // group becomes the only active one, because deselectGroups cleared the others
                // first.
                if (!list->isEmpty()) list->getGroups().back()->activate();
            };
        },
        trackList);
}

std::shared_ptr<Menu> makeElementMenu(const std::shared_ptr<TrackList>& trackList) {
    BW_ASSERT_MAIN_THREAD();
    std::weak_ptr<TrackList> weak = trackList;
    auto menu = std::make_shared<Menu>();
    menu->addItem("Select same", [weak] {
        if (const auto list = weak.lock()) selectSameElements(*list);
    });
    // "Delete" is queued as a program action rather than run against the weak list directly.
    menu->addItem("Delete", ACTION_DELETE);
    return menu;
}

void selectSameElements(TrackList& trackList) {
    BW_ASSERT_MAIN_THREAD();
    const auto active = trackList.getActiveElement();
    if (!active) return;
    // The vector is taken by value before the selection is cleared, so the loop walks a fixed
    // snapshot of the elements.
    const TrackList::ElementVector all = trackList.getElements();
    trackList.deselectAllElements();
    trackList.selectElement(active);
    for (const auto& e : all) {
        // The active element matches itself, so it stays selected along with the rest. Two image
        // elements match only when their image ids are equal.
        if (e->type != active->type) continue;
        if (e->isType(ElementType::Image) && e->getImageId() != active->getImageId()) continue;
        e->selected = true;
    }
    // markDirty is called once, after all selection flags are set.
    trackList.markDirty();
}

}  // namespace bw
