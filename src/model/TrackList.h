#pragma once
// The root of the show: the rows (track groups) in display order, the named views that show a
// subset of them, the project's image store, the user's custom prop type and the type applied last.
// Every editor asks it about rows, tracks and elements; it tells the rest of the program when the
// show changed (a redraw flag, a change check for the undo history, callback lists), lays the rows
// out in the timeline's area, draws the track area and carries out the track and element actions
// taken from the action queue.
//
// "Listed" rows are those of the active view, or all rows when no view is active; the listed tracks
// are their tracks, row by row, channel A before channel B. Most queries and edits act on them; an
// `all` argument asks for every row whatever the view. Rows and tracks are compared by identity.
//
// The application makes one list and shares it for the whole run; a new project empties it
// (reset) instead of replacing it. Main thread only; the list holds no lock. Every member stops a
// debug build when called from another thread: a worker that needs the show works on a copy taken on
// the main thread, and the open's reading thread makes elements, never rows or tracks.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/LibraryPick.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/AbstractElement.h"
#include "model/DeviceType.h"
#include "model/ElementSet.h"
#include "model/ImageStore.h"
#include "model/Track.h"
#include "model/TrackFilter.h"
#include "model/TrackGroup.h"
#include "model/TrackHeader.h"

namespace bw {

// An entry of the list's sorted callback lists: the editing tools take part in the list's queries
// through them. Lower priorities run first; equal ones in registration order.
template <typename Signature>
struct PriorityListener {
    std::function<Signature> callback;
    int32_t priority = 0;
};

class TrackList {
public:
    using GroupPtr = std::shared_ptr<TrackGroup>;
    using GroupVector = std::vector<GroupPtr>;
    using TrackPtr = std::shared_ptr<Track>;
    using TrackVector = std::vector<TrackPtr>;
    using ElementPtr = std::shared_ptr<AbstractElement>;
    using ElementVector = std::vector<ElementPtr>;
    using Callback = std::function<void()>;
    using ImageIdsProvider = PriorityListener<std::set<int32_t>(std::set<int32_t>)>;
    using ActiveElementFilter = PriorityListener<ElementPtr(ElementPtr)>;
    using IntFilter = PriorityListener<int32_t(int32_t)>;

    // The row-header operations the list needs beyond TrackHeader; the timeline installs them with
    // its header widget. Without them (headless) no header is hit, drawn or put in a Tab order.
    struct HeaderHooks {
        // The point lies in the header's rectangle and the header is not editing its name.
        std::function<bool(TrackHeader&, kit::vec2 point)> isHit;
        // Draws the header's background and name field.
        std::function<void(TrackHeader&, bool selected, bool current)> drawBackground;
        // Gives the name fields of the headers, in this order, one new Tab-order group.
        std::function<void(const std::vector<TrackHeader*>&)> setFocusOrder;
    };

    // Makes the template element of "replace with image" from a picked image tile: it registers the
    // tile's picture in the store and returns a new image element showing it (null when the tile is
    // gone). Installed by the image library; without it the replacement does nothing.
    using ImageTemplateMaker = std::function<ElementPtr(const LibraryPick&, ImageStore&)>;

    // One filled rectangle of the track area's drawing (computed without GL, so it can be checked).
    struct Fill {
        kit::Rect rect;
        kit::ColorA color;
    };

    static constexpr float GROUP_GAP = 1.0f;              // px between two rows
    static constexpr int32_t NO_GROUP_DEVICE_CODE = 136;  // getCurrentDeviceType without a current row

    TrackList();
    ~TrackList();
    TrackList(const TrackList&) = delete;
    TrackList& operator=(const TrackList&) = delete;

    // ---------------------------------------------------------------- life cycle
    // area and viewport belong to the timeline and outlive the list; the list sets the area's
    // bottom edge. Records the change caches and registers the list's own callbacks (once).
    void setup(kit::Rect* area, kit::Rect* viewport);
    // A new project: times to 0, no rows, no views, empty image store, no last-used type.
    void reset();
    // Erases every row and every view (the undo history rebuilds the model after it).
    void clearGroups();
    bool isSetUp() const {
        BW_ASSERT_MAIN_THREAD();
        return area_ != nullptr;
    }

    // ---------------------------------------------------------------- listed rows and tracks
    // The listed row vector (mutable: callers insert and reorder through it).
    GroupVector& getGroups(bool all = false);
    const GroupVector& getGroups(bool all = false) const;
    size_t getGroupCount(bool all = false) const {
        BW_ASSERT_MAIN_THREAD();
        return getGroups(all).size();
    }
    uint32_t countGroups(bool all = false) const {
        BW_ASSERT_MAIN_THREAD();
        return static_cast<uint32_t>(getGroupCount(all));
    }
    bool isEmpty() const {
        BW_ASSERT_MAIN_THREAD();
        return getGroups().empty();
    }
    GroupPtr getGroup(size_t index) const;
    TrackVector getTracks(bool all = false) const;
    size_t getTrackCount() const;
    TrackVector getVisibleTracks() const;
    size_t countElements() const;

    // ---------------------------------------------------------------- hit tests (window pixels)
    TrackPtr getTrackAt(kit::vec2 point) const;
    // Tests the point's y only.
    int32_t getTrackIndexAt(kit::vec2 point) const;
    bool isOverTrack(kit::vec2 point) const;
    GroupPtr getGroupAt(kit::vec2 point) const;
    int32_t getGroupIndexAt(kit::vec2 point) const;
    GroupPtr getGroupAtHandle(kit::vec2 point) const;
    int32_t getGroupIndexAtHandle(kit::vec2 point) const;
    bool isOverHandle(kit::vec2 point) const;
    int32_t getTimeAt(kit::vec2 point) const;

    // ---------------------------------------------------------------- current and selected rows
    bool hasCurrentGroup() const;
    GroupPtr getCurrentGroup() const;
    int32_t getCurrentGroupIndex() const;
    void clearCurrentGroup();
    TrackPtr getCurrentTrack() const;
    int32_t getCurrentTrackIndex() const;
    // The current row's type; code 136 when no listed row is current.
    DeviceType getCurrentDeviceType() const;
    void activateGroup(const GroupPtr& group, bool deselectOthers);
    void setCurrentTrack(int32_t index);
    void selectGroupIndex(size_t index);
    void syncCurrentGroupsFromTracks();
    bool hasSelectedGroup() const;
    GroupVector getSelectedGroups() const;
    void deselectGroups();
    void selectGroupRange(int32_t a, int32_t b);
    void selectGroupsOfSelection();
    void deriveCurrentGroups();
    TrackPtr getNearestTrackWithSelection(int32_t index) const;

    // ---------------------------------------------------------------- views
    std::list<TrackFilter>& getViews() {
        BW_ASSERT_MAIN_THREAD();
        return views_;
    }
    const std::list<TrackFilter>& getViews() const {
        BW_ASSERT_MAIN_THREAD();
        return views_;
    }
    TrackFilter& addView(const TrackFilter& view);
    TrackFilter* getActiveView() const {
        BW_ASSERT_MAIN_THREAD();
        return activeView_;
    }
    bool hasActiveView() const {
        BW_ASSERT_MAIN_THREAD();
        return activeView_ != nullptr;
    }
    // Null shows every row.
    void setActiveView(TrackFilter* view);
    // Does nothing when no view has that address; leaves activeView alone.
    void removeView(const TrackFilter* view);
    void removeEmptyViews();
    void clearViews();
    void syncViews();
    void rebuildViewIndices();
    void adoptViewGroups(const GroupVector& groups);
    // Position of the active view in the view list, -1 when none is active.
    int32_t getActiveViewIndex() const;

    // ---------------------------------------------------------------- change tracking
    void markDirty() {
        BW_ASSERT_MAIN_THREAD();
        redrawPending_ = true;
    }
    bool takeRedraw();
    // Marks an edit (significant or minor) and asks the undo history to run the change check.
    void setModified(bool significant);
    // Compares the model with the values cached at the previous check; true when a history step is
    // due. wasSignificantChange then tells whether that step makes the project unsaved.
    bool checkModified();
    bool wasSignificantChange() const {
        BW_ASSERT_MAIN_THREAD();
        return lastChangeSignificant_;
    }
    bool cursorElementsChanged();
    bool selectionIndexChanged();
    void clearDataCaches();
    void addElementsListener(Callback callback);
    void addGroupsListener(Callback callback);
    void addDrawListener(Callback callback);
    void notifyChanged();
    void addImageIdsProvider(std::function<std::set<int32_t>(std::set<int32_t>)> callback);
    void addActiveElementFilter(std::function<ElementPtr(ElementPtr)> callback);
    void addSelectionStartFilter(std::function<int32_t(int32_t)> callback);
    void addDurationFilter(std::function<int32_t(int32_t)> callback);
    // An editing tool that takes elements out of their tracks for the length of a gesture registers
    // this once: the list keeps the callback for its whole life (a new project keeps it too), so it
    // should hold its tool weakly and return nothing once the tool is gone. A null callback is
    // ignored.
    void addHeldElementsProvider(std::function<std::vector<TrackElements>()> provider);
    // The elements an editing gesture has taken out of their tracks and not yet put back, each with
    // the track it was taken from and at the times it had there (copies the caller may keep); empty
    // while no gesture holds any. What every provider returns, in registration order. A save taken
    // during a drag writes these where they were, so that the file never lacks an element the
    // window shows. The track is compared by identity; a row deleted during the gesture may leave
    // one that is no longer in the list.
    std::vector<TrackElements> heldElements() const;

    // ---------------------------------------------------------------- layout and drawing
    float getContentHeight() const;
    void fitAreaToContent();
    void relayout();
    void layout();
    void draw();
    void updateFocusOrder();
    // The background and the alternating track stripes, in drawing order.
    std::vector<Fill> getBackgroundFills() const;
    // The dimming outside the show range, in drawing order.
    std::vector<Fill> getDimmingFills() const;
    void setHeaderHooks(HeaderHooks hooks) {
        BW_ASSERT_MAIN_THREAD();
        headerHooks_ = std::move(hooks);
    }

    // ---------------------------------------------------------------- row operations
    GroupPtr addGroup();
    // Adds a new track to the last row of the list; the list must hold a row.
    TrackPtr addTrack();
    TrackPtr newTrack(const DeviceType& deviceType);
    void deleteSelectedGroups();
    void duplicateSelectedGroups(bool deselectOriginals);
    void modifyGroups(const std::function<void(GroupVector&)>& step);
    void transformSelectedGroups(const std::function<GroupVector(const GroupPtr&)>& callback);
    GroupVector setGroupDeviceType(const GroupPtr& group, const DeviceType& deviceType);
    GroupVector splitGroup(const GroupPtr& group);
    void setDeviceTypeOfSelected(const DeviceType& deviceType);
    void convertSelectedToAb();
    void splitSelectedAb();

    // ---------------------------------------------------------------- elements
    ElementVector getElements(bool all = false) const;
    ElementVector getSelectedElements() const;
    std::vector<AbstractElement*> getVisibleElements() const;
    bool hasSelectedElements() const;
    bool allElementsSelected() const;
    ElementPtr getElementAt(kit::vec2 point) const;
    bool isOverElement(kit::vec2 point) const;
    ElementPtr getActiveElement() const;
    int32_t getSelectionStart() const;
    int32_t getActiveElementDuration() const;
    void selectElement(const ElementPtr& element);
    void clearActiveElements();
    void updateActiveElement();
    void deselectAllElements();
    void selectAllElements();
    void selectElementsInRange(int32_t trackA, int32_t trackB, int32_t timeA, int32_t timeB);
    void selectElementsInRect(kit::vec2 pointA, kit::vec2 pointB);
    void activateSelectedNear(int32_t trackIndex, int32_t elementIndex);
    void deleteSelectedElements(bool silent);
    void moveSelectionTo(int32_t ms);
    void setSelectionDuration(int32_t ms);
    void splitAtCursor();
    // The list's callback in replaceImageListeners: makes the template through the installed
    // maker and replaces the selected elements with it.
    void replaceSelectedWithImage(const LibraryPick& pick);
    // The same with a ready template image element (registered in the store already).
    void replaceSelectedWithImage(const ElementPtr& templateElement);
    void removeUnusedImages();
    void setImageTemplateMaker(ImageTemplateMaker maker) {
        BW_ASSERT_MAIN_THREAD();
        imageTemplateMaker_ = std::move(maker);
    }
    // Image ids in use: every image element of every row, plus those the providers add.
    std::set<int32_t> collectUsedImageIds() const;
    // Puts back, from `previous`, the entries of ids still in use that the store lacks (after the
    // undo history replaced the store's entries), so no element is left without its picture.
    void restoreMissingImages(const std::vector<ImageStoreEntry>& previous);

    // Marks a row current without selecting it.
    static void markCurrent(TrackGroup& group);

    // ---------------------------------------------------------------- per frame
    void update();

    // ---------------------------------------------------------------- project values
    ImageStore& getImageStore() {
        BW_ASSERT_MAIN_THREAD();
        return imageStore_;
    }
    const ImageStore& getImageStore() const {
        BW_ASSERT_MAIN_THREAD();
        return imageStore_;
    }
    DeviceType& getCustomDeviceType() {
        BW_ASSERT_MAIN_THREAD();
        return customDeviceType_;
    }
    void setCustomDeviceType(const DeviceType& type) {
        BW_ASSERT_MAIN_THREAD();
        customDeviceType_ = type;
    }
    const DeviceType& getLastUsedDeviceType() const {
        BW_ASSERT_MAIN_THREAD();
        return lastUsedDeviceType_;
    }
    void setLastUsedDeviceType(const DeviceType& type) {
        BW_ASSERT_MAIN_THREAD();
        lastUsedDeviceType_ = type;
    }
    const kit::Rect* getArea() const {
        BW_ASSERT_MAIN_THREAD();
        return area_;
    }
    const kit::Rect* getViewport() const {
        BW_ASSERT_MAIN_THREAD();
        return viewport_;
    }

private:
    void recordCaches();
    void registerOwnCallbacks();
    void onGroupsChanged();
    void fitAndLayout();
    template <typename Fn>
    static void sortByPriority(std::vector<Fn>& list);

    // The selected elements and the first active element of the listed tracks, in track order,
    // found again only when the selection serial or the listed tracks differ from the last search:
    // the timeline and the panels ask several times a frame, and a show has tens of thousands of
    // elements. Held weakly, so that the answer keeps no deleted element alive.
    struct SelectionCache {
        bool valid = false;
        uint64_t serial = 0;
        std::vector<std::weak_ptr<Track>> tracks;
        std::vector<std::weak_ptr<AbstractElement>> selected;
        std::weak_ptr<AbstractElement> active;
    };
    const SelectionCache& selectionCache() const;

    std::list<TrackFilter> views_;
    TrackFilter* activeView_ = nullptr;
    kit::Rect* area_ = nullptr;
    kit::Rect* viewport_ = nullptr;
    ImageStore imageStore_;
    DeviceType customDeviceType_{3};
    GroupVector groups_;
    std::vector<Callback> elementsListeners_;
    std::vector<Callback> groupsListeners_;
    std::vector<Callback> drawListeners_;
    std::vector<ImageIdsProvider> imageIdsProviders_;
    std::vector<ActiveElementFilter> activeElementFilters_;
    std::vector<IntFilter> selectionStartFilters_;
    std::vector<IntFilter> durationFilters_;
    std::vector<std::function<std::vector<TrackElements>()>> heldElementsProviders_;
    bool redrawPending_ = false;
    bool significantChange_ = false;
    bool minorChange_ = false;
    bool lastChangeSignificant_ = false;
    uint64_t cachedTrackCount_ = 0;
    int32_t cachedShowStart_ = 0;
    int32_t cachedShowEnd_ = 0;
    uint64_t cachedMarkerCount_ = 0;
    uint64_t cachedGroupCount_ = 0;
    bool cachedRepeat_ = false;
    int32_t cachedRealtimeMode_ = 0;
    DeviceType lastUsedDeviceType_;

    HeaderHooks headerHooks_;
    ImageTemplateMaker imageTemplateMaker_;
    bool ownCallbacksRegistered_ = false;
    mutable SelectionCache selectionCache_;
    // The program-wide lists keep the list's callbacks for the whole run; they reach the list
    // through this token, which dies with the list, so a callback outliving it does nothing.
    std::shared_ptr<TrackList*> selfToken_;
};

}  // namespace bw
