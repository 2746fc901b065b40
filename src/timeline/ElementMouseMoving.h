#pragma once
// The editing tool that drags the selected elements with the mouse, along time and across rows, as
// one block that keeps the distance between its rows. While the button is held the dragged elements
// live outside the show and are drawn as rows gliding after the pointer; at the release they enter
// the tracks under them through the insertion rule. With Ctrl held the drag copies: the originals
// stay. A drag that travels less than 10 px and is released within 0.3 s keeps every time.
//
// The tool also owns the element clipboard: copy, cut, paste and duplicate (Ctrl+C, Ctrl+X, Ctrl+V,
// Ctrl+D and the Edit menu's copy, cut and paste actions). A paste follows the pointer without a held
// button; the next click drops it and Escape discards it.
//
// The snapping manager reads the moved block's start and end offsets and shifts the program-wide
// mouse time so that either edge lands on a snap point; it tells the tool which edges snapped.
//
// Owned by the track area; main thread only. The clock (seconds) is injectable for tests. Call
// registerWithTrackList once after construction (the track list holds the tool weakly).

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/DeviceType.h"
#include "model/ElementSet.h"
#include "timeline/AnimatedColor.h"
#include "timeline/TrackEventManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bw {

class Track;

// The moved elements of one source track: drawn as a row that eases toward its target row.
struct MovingGroup {
    // Modes of the target: free at the pointer, on a listed track, below the last, above the first.
    static constexpr int32_t MODE_FREE = 0;
    static constexpr int32_t MODE_TRACK = 1;
    static constexpr int32_t MODE_BELOW = 2;
    static constexpr int32_t MODE_ABOVE = 3;

    MovingGroup(ElementVector elements, int32_t grabTime, float top, float height, const DeviceType& type);

    // Sets where the row goes; a free row jumps there at once, the others glide.
    void setTarget(int32_t time, float top, int32_t mode, float height);
    // The type of the row under the group; a type without a code stands for the default image poi.
    void setTargetDeviceType(const DeviceType& type);
    // One frame of gliding toward the targets.
    void ease();
    // Shifts every element by the time travelled and lets it adapt to the target's type.
    const ElementVector& applyMove(int32_t time);
    // x0: window x of time 0.
    void draw(float x0) const;

    ElementVector elements;
    int32_t grabTime = 0;
    int32_t start = INT32_MAX;
    int32_t end = INT32_MIN;
    float top = 0, targetTop = 0;
    DeviceType sourceType;
    DeviceType targetType;
    float height = 0, targetHeight = 0;
    float opacity = 1, targetOpacity = 1;
    bool empty = true;
    int32_t mode = MODE_FREE;
    int32_t trackOffset = 0;  // index of the source record minus the grab row
    int32_t timeOffset = 0;   // ms travelled at the last target update
};

class ElementMouseMoving : public TrackEventManager, public std::enable_shared_from_this<ElementMouseMoving> {
public:
    using Clock = std::function<double()>;

    // A drag stays at its grab time while the pointer is within this distance of the grab point...
    static constexpr float HOLD_DISTANCE_PX = 10;
    // ...and this much time has passed since it started.
    static constexpr double HOLD_SECONDS = 0.3;
    // Height of a row drawn off the tracks, and the step of rows above or below them, px.
    static constexpr float FREE_ROW_HEIGHT = 40;

    static inline const kit::ColorA LINE_COLOR{1, 1, 1, 0.3f};
    static inline const kit::ColorA LINE_HIDDEN{1, 1, 1, 0};
    static inline const kit::ColorA LINE_SHIFT{1, 0.7f, 0.1f, 0.6f};
    static inline const kit::ColorA LINE_SNAPPED{1, 0, 0.8f, 0.5f};
    static inline const kit::ColorA SHADOW_COLOR{0, 0, 0, 0.33f};

    explicit ElementMouseMoving(std::shared_ptr<TrackList> trackList, Clock clock = {});

    // Registers the image ids of the clipboard, the dragged elements' originals as held out of the
    // show, the drawing of the originals while copying and the filters through which the track list
    // reports the moved elements as its selection.
    void registerWithTrackList();
    void setClock(Clock value) {
        BW_ASSERT_MAIN_THREAD();
        if (value) clock = std::move(value);
    }

    void setActive(bool value) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void draw() override;
    // Per frame: the rows and lines glide, then the copy, cut and paste actions are taken.
    void update() override;
    bool cancel() override;

    // ---------------------------------------------------------------- for the snapping manager
    // The block's earliest start and latest end relative to the mouse time, ms.
    int32_t getStartOffset() const { return BW_ON_MAIN_THREAD(startOffset); }
    int32_t getEndOffset() const { return BW_ON_MAIN_THREAD(endOffset); }
    // Extra snap points while copying: where the originals stay. Empty otherwise.
    std::vector<int32_t> getCopySnapTimes() const;
    // Which edges of the block lie on a snap point; colours the edge lines.
    void setSnapIndicators(bool start, bool end);

    // ---------------------------------------------------------------- clipboard
    // Copies the selected elements of the listed tracks; with nothing selected the clipboard empties.
    void copyElements();
    // Copies, then deletes the selection.
    void cutElements();
    // Starts a paste that follows the pointer; deselects everything first.
    void pasteElements();
    void duplicateElements();

    // ---------------------------------------------------------------- state
    bool isPressed() const { return BW_ON_MAIN_THREAD(pressed); }
    bool isCopyMode() const { return BW_ON_MAIN_THREAD(copyMode); }
    // A paste or duplicate is following the pointer (until its drop or cancel).
    bool isPasting() const { return BW_ON_MAIN_THREAD(pasting); }
    int32_t getTargetRow() const { return BW_ON_MAIN_THREAD(targetRow); }
    bool isOverTracks() const { return BW_ON_MAIN_THREAD(overTracks); }
    const std::vector<MovingGroup>& getGroups() const { return BW_ON_MAIN_THREAD(groups); }
    const std::vector<TrackElements>& getClipboard() const { return BW_ON_MAIN_THREAD(clipboard); }
    const AnimatedColor& getStartLineColor() const { return BW_ON_MAIN_THREAD(startLineColor); }
    const AnimatedColor& getEndLineColor() const { return BW_ON_MAIN_THREAD(endLineColor); }
    // The time the grab point now lies at: the grab time while the hold applies or Shift is held,
    // else the (possibly snapped) mouse time.
    int32_t getMoveTime() const;
    void updateTargetRow(kit::vec2 point);

private:
    std::vector<TrackElements> takeSelection();
    void startMove(kit::vec2 grabPoint, const std::vector<TrackElements>& records);
    void moveTo(kit::vec2 point);
    void setModifiers(bool shift, bool ctrl);
    void refreshLineTargets();
    void putOriginalsBack();
    void drop();
    void finishMove();
    kit::vec2 getPasteGrabPoint() const;
    void drawSnapLines(float x0) const;
    void drawOriginals() const;
    float originX() const;

    Clock clock;
    bool pressed = false;
    ElementPtr pressedElement;  // the element under the press that armed the drag
    bool copyMode = false;
    // Kept apart from copyMode: releasing Ctrl during a paste must not turn its cancel into a drop.
    bool pasting = false;
    bool shiftHeld = false;
    std::vector<TrackElements> originals;
    std::vector<MovingGroup> groups;
    std::vector<TrackElements> clipboard;
    std::shared_ptr<Track> anchorTrack;
    std::shared_ptr<AbstractElement> anchorElement;
    kit::vec2 mousePos{0, 0};
    int32_t moveTime = 0;
    int32_t grabTime = 0;
    int32_t originalStart = 0;
    int32_t activeDuration = 0;
    double dragStart = 0;
    kit::vec2 grabPoint{0, 0};
    int32_t startOffset = 0;
    int32_t endOffset = 0;
    bool overTracks = false;
    int32_t targetRow = 0;
    bool startSnapped = false;
    bool endSnapped = false;
    AnimatedColor startLineColor;
    AnimatedColor endLineColor;
};

}  // namespace bw
