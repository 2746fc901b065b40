/*
 * Runs the status bar: a view dropdown, a device indicator, the track count and the start and end
 * time fields over one area rectangle. Each frame, update refreshes the count texts and runs the
 * components between syncRangeBefore and syncRangeAfter. Those two carry field edits into the
 * global show range, copy the range back, and keep the start no later than the end.
 * updateViewDropdown rebuilds the dropdown's menu on creation, on every track change and after
 * each view change made through activateView. Menu entries, listeners and view dialogs reach the
 * bar only through selfToken, which the destructor nulls.
 */
#include "gui/StatusBar.h"

#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "gui/DeviceIndicator.h"
#include "gui/FilterDialog.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "model/TrackFilter.h"
#include "model/TrackList.h"
#include "ui/Dropdown.h"
#include "ui/Menu.h"
#include "ui/MenuOptions.h"
#include "ui/PlusIcon.h"
#include "ui/SimpleText.h"
#include "ui/SubmenuMenuItem.h"
#include "ui/TextArrayTime.h"
#include "ui/TextDrawable.h"
#include "ui/TextureIcon.h"
#include "ui/TooltipRequest.h"
#include "utils/ExtendedMouseEvent.h"

#include <algorithm>
#include <list>
#include <utility>

namespace bw {

namespace {

const kit::ColorA STATUS_PANEL{0.159f, 0.159f, 0.159f, 1};
const kit::Color LIGHT_BLUE{0.274f, 0.749f, 1.0f};
const kit::Color DIGIT_GREY{0.3f, 0.3f, 0.3f};
const kit::ColorA DIM_TEXT{0.442f, 0.442f, 0.458f, 1};
// Only the first nine views in the menu get a digit shown at their right.
constexpr size_t NUMBERED_VIEWS = 9;

TextArrayOptions timeFieldOptions(const std::string& label) {
    return TextArrayOptions()
        .setLabel(label)
        .setSize(56, 16)
        .setLabelGap(4)
        .setTextAlign(2)
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_MIDDLE)
        .setTextColor(DIM_TEXT)
        .setLabelColor(DIM_TEXT)
        .setBackgroundColor({0, 0, 0, 0})
        .setBorderColor({0, 0, 0, 0})
        .setFocusedTextColor({1, 0, 0.8f, 1})
        .setFocusedBorderColor({1, 0, 0.8f, 1})
        .setFocusedBackgroundColor(STATUS_PANEL);
}

// The position of the group in the whole list, or -1 when it has left the list.
int32_t indexIn(const std::vector<std::shared_ptr<TrackGroup>>& all, const TrackGroup* group) {
    // Matches by raw pointer identity, so a group is found only while the list holds that very
    // object.
    const auto it = std::find_if(all.begin(), all.end(), [group](const auto& g) { return g.get() == group; });
    return it == all.end() ? -1 : static_cast<int32_t>(it - all.begin());
}

// The view built from a dialog's result: the chosen groups in dialog order, each with its place in
// the whole list. Groups that left the list while the dialog was open are left out.
TrackFilter filterFrom(const FilterResult& result, const std::vector<std::shared_ptr<TrackGroup>>& offered,
                       const std::vector<std::shared_ptr<TrackGroup>>& all) {
    // Pairs the dialog's checks with the offered groups by position. Say offered is A, B, C, the
    // checks are true, false, true and the current list is C, A: the result holds A with index 1,
    // then C with index 0. A checked group absent from the list is dropped, and extra entries in
    // either vector are ignored.
    TrackFilter filter(result.name);
    for (size_t i = 0; i < offered.size() && i < result.selected.size(); ++i) {
        if (!result.selected[i]) continue;
        const int32_t index = indexIn(all, offered[i].get());
        if (index < 0) continue;
        filter.groups.push_back(offered[i]);
        filter.groupIndices.push_back(index);
    }
    return filter;
}

bool holdsView(const std::list<TrackFilter>& views, const TrackFilter* view) {
    // Compares addresses only, so a pointer to a removed view can be tested without being read;
    // list elements keep their addresses while they stay in the list.
    return std::any_of(views.begin(), views.end(), [view](const TrackFilter& v) { return &v == view; });
}

}  // namespace

StatusBar::StatusBar(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> tracks,
                     std::weak_ptr<Content> previewContent, std::shared_ptr<DeviceList> deviceList)
    : Content(areaRect, viewportRect),
      trackList(std::move(tracks)),
      preview(std::move(previewContent)),
      selfToken(std::make_shared<StatusBar*>(this)) {
    BW_ASSERT_MAIN_THREAD();
    setBackgroundColor(STATUS_PANEL);

    const MenuOptions dropdownOptions = MenuOptions()
                                            .setHorizontalAlign(ALIGN_LEFT)
                                            .setVerticalAlign(ALIGN_MIDDLE)
                                            .setBarHeight(20)
                                            .setIconWidth(10)
                                            .setMinWidth(-1)
                                            .setBackgroundColor({0.159f, 0.159f, 0.159f})
                                            .setHighlightColor({0.2421f, 0.2421f, 0.2578f})
                                            .setOpenDirection(MenuOptions::OPEN_ABOVE);
    // Starts as View: All; updateViewDropdown right after sets the real text, icons and menu.
    viewDropdown = std::make_shared<Dropdown>(areaRect, viewportRect, kit::vec2{FIRST_COMPONENT_X, 0},
                                              "View: All", dropdownOptions);
    updateViewDropdown();

    DeviceIndicatorOptions indicatorOptions;
    indicatorOptions.horizontalAlign = ALIGN_RIGHT;
    indicatorOptions.verticalAlign = ALIGN_MIDDLE;
    indicatorOptions.deviceIconColor = {0, 1, 0, 1};
    deviceIndicator = std::make_shared<DeviceIndicator>(areaRect, viewportRect, kit::vec2{353, 0},
                                                        std::move(deviceList), indicatorOptions);

    SimpleTextOptions countsOptions;
    countsOptions.color = {0.442f, 0.442f, 0.458f};
    countsOptions.horizontalAlign = ALIGN_RIGHT;
    countsOptions.verticalAlign = ALIGN_MIDDLE;
    countsOptions.textAlign = 0;
    countsText =
        std::make_shared<SimpleText>(areaRect, viewportRect, kit::vec2{280, 1}, &countsString, countsOptions);

    // Both copies start equal to the globals, so the first syncRangeBefore sees no edit.
    startMs = syncedStart = globShowStart.load();
    endMs = syncedEnd = globShowEnd.load();
    startField = std::make_shared<TextArrayTime>(areaRect, viewportRect, kit::vec2{140, 0}, &startMs,
                                                 timeFieldOptions("Start time:"));
    endField = std::make_shared<TextArrayTime>(areaRect, viewportRect, kit::vec2{12, 0}, &endMs,
                                               timeFieldOptions("End time:"));

    components = {viewDropdown, deviceIndicator, countsText, startField, endField};

    std::weak_ptr<StatusBar*> token = selfToken;
    // Listeners hold the token only; once the bar is gone or its pointer is nulled, they return.
    tracksChangedListeners.add([token] {
        const auto self = token.lock();
        if (!self || !*self) return;
        (*self)->updateViewDropdown();
        (*self)->setDirty();
    });
    viewSelectedListeners.add([token](int32_t index) {
        const auto self = token.lock();
        if (self && *self) (*self)->selectView(index);
    });
}

StatusBar::~StatusBar() {
    BW_ASSERT_MAIN_THREAD();
    *selfToken = nullptr;
    if (const auto dialog = viewDialog.lock()) dialog->close();
}

// ---------------------------------------------------------------- per frame

void StatusBar::syncRangeBefore() {
    // An edit shows as a copy differing from its synced value. With startMs 5000 and syncedStart
    // 4000 the global start becomes 5000. With both at 4000 and the global moved to 7000, both
    // copies become 7000.
    BW_ASSERT_MAIN_THREAD();
    // A field that committed an edit since the last frame changed its copy; otherwise the show range
    // may have moved elsewhere (the ruler, a loaded project) and the copies follow it.
    if (startMs != syncedStart) globShowStart = startMs;
    if (endMs != syncedEnd) globShowEnd = endMs;
    startMs = syncedStart = globShowStart.load();
    endMs = syncedEnd = globShowEnd.load();
}

void StatusBar::syncRangeAfter() {
    BW_ASSERT_MAIN_THREAD();
    // Runs after the components' updates, so an edit they committed this frame reaches the globals
    // now rather than a frame later.
    syncRangeBefore();
    // The range stays ordered: the start never lies after the end.
    if (globShowStart.load() > globShowEnd.load()) {
        // Example: start 9000 and end 6000 give start 6000; the start copies are reset too, so the
        // field does not push the old value back.
        globShowStart = globShowEnd.load();
        startMs = syncedStart = globShowStart.load();
    }
}

void StatusBar::update() {
    BW_ASSERT_MAIN_THREAD();
    // An inactive bar neither refreshes its texts nor updates its components.
    if (!active) return;
    if (trackList) {
        countsString = "Tracks: " + std::to_string(trackList->countGroups());
        // The tooltip text is built here each frame and only offered in mouseMove.
        countsTooltip = "Elements: " + std::to_string(trackList->countElements());
    }
    syncRangeBefore();
    for (const auto& c : components) c->update();
    syncRangeAfter();
}

void StatusBar::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Taken before the components see the event: the tooltip is withheld only when something
    // earlier handled it, not when a component handles it during the call below.
    const bool wasHandled = event.handled();
    Content::mouseMove(event);
    if (!active || wasHandled) return;
    if (countsText && countsText->getBounds().contains(utils::getMousePos(event)))
        TooltipRequest::offer(countsTooltip, countsText->getBounds());
}

// ---------------------------------------------------------------- the dropdown and its menu

void StatusBar::updateViewDropdown() {
    BW_ASSERT_MAIN_THREAD();
    if (!filterIcon) {
        try {
            // After a failure the icon stays null and the warning is logged, so the next call
            // tries to load it again.
            filterIcon = makeTextureIcon(kit::loadResource(FILTER_ICON));
        } catch (const kit::Error& e) {
            KIT_LOG_WARNING("filter icon: " << e.what());
        }
    }
    viewDropdown->setMenu(buildViewMenu());
    // Cleared in both branches; only the right icon carries the filter icon or the counts.
    viewDropdown->setLeftIcon(nullptr);
    const TrackFilter* view = trackList ? trackList->getActiveView() : nullptr;
    if (view) {
        viewDropdown->setText("View: " + view->name);
        // Shows the view's group count against countGroups(true): three groups of ten give (3/10).
        const std::string counts = "(" + std::to_string(view->groupIndices.size()) + "/" +
                                   std::to_string(trackList->countGroups(true)) + ")";
        viewDropdown->setRightIcon(makeTextDrawable(counts, TextDrawable::ALIGN_END, LIGHT_BLUE));
        viewDropdown->setColor({LIGHT_BLUE, 1});
    } else {
        viewDropdown->setText("View: All");
        viewDropdown->setRightIcon(filterIcon);
        viewDropdown->setColor({1, 1, 1, 1});
    }
    setDirty();
}

std::shared_ptr<Menu> StatusBar::buildViewMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto menu = std::make_shared<Menu>();
    const bool hasActive = trackList && trackList->hasActiveView();
    std::weak_ptr<StatusBar*> token = selfToken;
    // Wraps a no-argument member function into a callback that reaches the bar through the token.
    auto command = [token](void (StatusBar::*op)()) {
        return [token, op] {
            const auto self = token.lock();
            if (self && *self) ((*self)->*op)();
        };
    };
    std::shared_ptr<Menu> editMenu;
    if (hasActive) {
        editMenu = std::make_shared<Menu>();
        editMenu->addItem("Remove", command(&StatusBar::removeActiveView));
        editMenu->addItem("Edit...", [token] {
            const auto self = token.lock();
            if (self && *self) (*self)->editView(false);
        });
        editMenu->addItem("Duplicate...", [token] {
            const auto self = token.lock();
            if (self && *self) (*self)->editView(true);
        });
    }
    // Without an active view the submenu is null and its entry disabled.
    menu->addSubmenu("Edit Active View", editMenu)->setEnabled(hasActive);
    menu->addItem("New View", command(&StatusBar::createView))->setIcon(makePlusIcon());
    menu->addSeparator();
    if (trackList && !trackList->getViews().empty()) {
        size_t number = 0;
        for (TrackFilter& view : trackList->getViews()) {
            // The view's address is captured, not the view; the check below guards it.
            TrackFilter* target = &view;
            auto item = menu->addItem(view.name, [token, target] {
                const auto self = token.lock();
                if (!self || !*self) return;
                StatusBar& bar = **self;
                // The menu is rebuilt after every change, but an entry must never reach a view that left.
                if (bar.trackList && holdsView(bar.trackList->getViews(), target)) bar.activateView(target);
            });
            // number counts from 1, so the digit is the view's position in the list, while All
            // Tracks shows 0.
            if (++number <= NUMBERED_VIEWS)
                item->setRightIcon(
                    makeTextDrawable(std::to_string(number), TextDrawable::ALIGN_END, DIGIT_GREY));
        }
        menu->addSeparator();
    }
    menu->addItem("All Tracks",
                  [token] {
                      const auto self = token.lock();
                      if (self && *self) (*self)->activateView(nullptr);
                  })
        ->setRightIcon(makeTextDrawable("0", TextDrawable::ALIGN_END, DIGIT_GREY));
    return menu;
}

// ---------------------------------------------------------------- view changes

void StatusBar::activateView(TrackFilter* view, bool changed) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    // Choosing the view that is already active changes nothing the project keeps, so it must not
    // leave the project unsaved (a project reset chooses "all tracks" of an empty list, for one).
    const bool modified = changed || view != trackList->getActiveView();
    trackList->setActiveView(view);
    trackList->layout();
    if (const auto p = preview.lock()) p->setDirty();
    updateViewDropdown();
    if (modified) trackList->setModified(true);
}

// Index -1 selects all tracks; other negatives and indices past the last view do nothing. Index 0
// is the first view, shown with the digit 1 in the menu.
void StatusBar::selectView(int index) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    if (index == -1) {
        activateView(nullptr);
        return;
    }
    if (index < 0) return;
    int count = 0;
    for (TrackFilter& view : trackList->getViews()) {
        if (count++ == index) {
            activateView(&view);
            return;
        }
    }
}

void StatusBar::removeActiveView() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList || !trackList->hasActiveView()) return;
    TrackFilter* view = trackList->getActiveView();
    // The active view is cleared before the view is removed, so no step runs with the active
    // pointer on a removed view. The active view is then already null, which activateView would
    // not count as a change, hence the true.
    trackList->setActiveView(nullptr);
    trackList->removeView(view);
    activateView(nullptr, true);
}

std::shared_ptr<FilterDialog> StatusBar::makeViewDialog(const std::string& title,
                                                        const std::string& confirmText) {
    BW_ASSERT_MAIN_THREAD();
    FilterDialog::Options options;
    options.title = title;
    options.confirmText = confirmText;
    options.caption = "Select tracks:";
    options.showNameField = true;
    options.nameLabel = "Name:";
    return std::make_shared<FilterDialog>(options);
}

void StatusBar::createView() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    auto dialog = makeViewDialog("Create View", "Create View");
    // Copied into the callback, since filterFrom maps the dialog's rows by position against this
    // exact list.
    const std::vector<std::shared_ptr<TrackGroup>> offered = trackList->getGroups(true);
    for (const auto& group : offered) dialog->addItem(group->getName(), false);
    dialog->setNameField("Name:", "");
    std::weak_ptr<StatusBar*> token = selfToken;
    dialog->setOnConfirm([token, offered](const FilterResult& result) {
        const auto self = token.lock();
        if (!self || !*self) return;
        StatusBar& bar = **self;
        TrackFilter filter = filterFrom(result, offered, bar.trackList->getGroups(true));
        // A view with no groups is never added; such a confirm changes nothing.
        if (filter.groups.empty()) return;
        TrackFilter& added = bar.trackList->addView(filter);
        // addView returns the stored view, whose address activateView then makes active.
        bar.activateView(&added, true);
        postStatusMessage("View: " + added.name);
    });
    // Kept weakly: the bar can close or report the dialog but does not keep it alive.
    viewDialog = dialog;
    dialog->show();
}

void StatusBar::editView(bool duplicate) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList || !trackList->hasActiveView()) return;
    TrackFilter* view = trackList->getActiveView();
    auto dialog =
        makeViewDialog(duplicate ? "Create View" : "Edit View", duplicate ? "Create View" : "Save View");
    // Duplicating proposes the name with " copy" appended, under the title Create View.
    dialog->setNameField("Name:", duplicate ? view->name + " copy" : view->name);
    // The view's own groups first, checked, in the view's order; then the others in list order.
    std::vector<std::shared_ptr<TrackGroup>> offered = view->groups;
    for (const auto& group : trackList->getGroups(true))
        if (!view->contains(group.get())) offered.push_back(group);
    for (size_t i = 0; i < offered.size(); ++i)
        dialog->addItem(offered[i]->getName(), i < view->groups.size());
    std::weak_ptr<StatusBar*> token = selfToken;
    dialog->setOnConfirm([token, offered, view, duplicate](const FilterResult& result) {
        const auto self = token.lock();
        if (!self || !*self) return;
        StatusBar& bar = **self;
        // The edited view may have left the list (a project opened meanwhile); then nothing is applied.
        if (!holdsView(bar.trackList->getViews(), view)) return;
        TrackFilter filter = filterFrom(result, offered, bar.trackList->getGroups(true));
        if (filter.groups.empty()) return;
        TrackFilter* target = view;
        // A duplicate is added as a new view and the original is left unchanged; an edit rewrites
        // the view in place, so its address and the active pointer stay valid.
        if (duplicate) {
            target = &bar.trackList->addView(filter);
        } else {
            view->name = filter.name;
            view->groups = std::move(filter.groups);
            view->groupIndices = std::move(filter.groupIndices);
        }
        bar.activateView(target, true);
        postStatusMessage("View: " + target->name);
    });
    viewDialog = dialog;
    dialog->show();
}

void StatusBar::reset() {
    BW_ASSERT_MAIN_THREAD();
    // Closes the dialog only while it is still open, then forgets it either way.
    if (const auto dialog = viewDialog.lock(); dialog && dialog->isOpen()) dialog->close();
    viewDialog.reset();
}

std::shared_ptr<FilterDialog> StatusBar::getOpenViewDialog() const {
    BW_ASSERT_MAIN_THREAD();
    const auto dialog = viewDialog.lock();
    // A dialog that still exists but is closed counts as none.
    return dialog && dialog->isOpen() ? dialog : nullptr;
}

}  // namespace bw
