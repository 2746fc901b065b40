#pragma once
// The pop-up menus of the track area and of whatever else picks a prop type: the grouped
// device-type menu (image poi, hoops, KX2 and KX devices, then the user's custom prop), the menu
// that sets the type of the selected track groups, the one that adds a new track of a type, and the
// element menu ("Select same", "Delete").
//
// Each menu is built when it is opened; its callbacks hold the track list weakly, so an open menu
// outliving the list does nothing. Main thread only; building needs the fonts (the entries' texts
// are measured).

#include "model/DeviceType.h"

#include <functional>
#include <memory>

namespace bw {

class Menu;
class TrackList;

// Turns an entry's type into what choosing the entry does.
using DeviceTypeActionFactory = std::function<std::function<void()>(const DeviceType&)>;

// The grouped device-type menu; each entry runs the factory's callback for its type. The factory
// is not kept.
std::shared_ptr<Menu> buildDeviceTypeMenu(const DeviceTypeActionFactory& factory,
                                          const std::shared_ptr<TrackList>& trackList);
// Appends the entry of a type: its full name, its resolution in the icon place when shown.
void addDeviceTypeItem(Menu& menu, const DeviceType& type, const DeviceTypeActionFactory& factory,
                       bool showResolution);
// Entries give the selected groups their type (the user's custom type for the custom entry).
std::shared_ptr<Menu> makeSetDeviceTypeMenu(const std::shared_ptr<TrackList>& trackList);
// Entries add a new track of their type and make it the only selected, current group.
std::shared_ptr<Menu> makeNewTrackMenu(const std::shared_ptr<TrackList>& trackList);
// "Select same" and "Delete" (the selected elements).
std::shared_ptr<Menu> makeElementMenu(const std::shared_ptr<TrackList>& trackList);
// Selects every element of the active element's kind in the listed tracks (for an image, those
// showing the same picture); the active element stays active.
void selectSameElements(TrackList& trackList);

}  // namespace bw
