#pragma once
// The base of the track area's editing tools. Each tool receives every event of the track area in
// the area's fixed order; whether it acts is its own decision, made through the event's handled
// flag: a tool that consumes a press, click or key marks it handled and later tools leave it alone.
// The base key handling runs the tool's key shortcuts and, on Escape, asks the tool to cancel; a
// tool that had something to abandon returns true and the key is marked handled.
//
// Made and owned by the track area (Composition), one per tool; main thread only.

#include "core/KeyShortcut.h"
#include "core/ShortcutListenerList.h"
#include "kit/Events.h"
#include "kit/ThreadCheck.h"

#include <functional>
#include <memory>

namespace bw {

class TrackList;

class TrackEventManager {
public:
    explicit TrackEventManager(std::shared_ptr<TrackList> trackList);
    virtual ~TrackEventManager() = default;
    TrackEventManager(const TrackEventManager&) = delete;
    TrackEventManager& operator=(const TrackEventManager&) = delete;

    virtual bool isActive() const { return BW_ON_MAIN_THREAD(active); }
    virtual void setActive(bool value) { BW_ON_MAIN_THREAD(active = value); }
    virtual void mouseDown(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseUp(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseMove(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseDrag(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseDoubleClick(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    virtual void mouseWheel(kit::MouseEvent&) { BW_ASSERT_MAIN_THREAD(); }
    // Shortcuts, then Escape: marked handled when cancel had something to abandon.
    virtual void keyDown(kit::KeyEvent& event);
    virtual void keyUp(kit::KeyEvent&) { BW_ASSERT_MAIN_THREAD(); }
    // Overlays, every frame after the track area is drawn.
    virtual void draw() { BW_ASSERT_MAIN_THREAD(); }
    // Every frame after the track list's update.
    virtual void update() { BW_ASSERT_MAIN_THREAD(); }
    // Abandons the operation in progress; true when there was one.
    virtual bool cancel() { return BW_ON_MAIN_THREAD(false); }

    void addShortcut(const KeyShortcut& shortcut, std::function<void()> callback);

protected:
    bool active = false;
    ShortcutListenerList shortcuts;
    std::shared_ptr<TrackList> trackList;
};

}  // namespace bw
