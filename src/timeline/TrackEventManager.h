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

    virtual bool isActive() const { return active; }
    virtual void setActive(bool value) { active = value; }
    virtual void mouseDown(kit::MouseEvent&) {}
    virtual void mouseUp(kit::MouseEvent&) {}
    virtual void mouseMove(kit::MouseEvent&) {}
    virtual void mouseDrag(kit::MouseEvent&) {}
    virtual void mouseDoubleClick(kit::MouseEvent&) {}
    virtual void mouseWheel(kit::MouseEvent&) {}
    // Shortcuts, then Escape: marked handled when cancel had something to abandon.
    virtual void keyDown(kit::KeyEvent& event);
    virtual void keyUp(kit::KeyEvent&) {}
    // Overlays, every frame after the track area is drawn.
    virtual void draw() {}
    // Every frame after the track list's update.
    virtual void update() {}
    // Abandons the operation in progress; true when there was one.
    virtual bool cancel() { return false; }

    void addShortcut(const KeyShortcut& shortcut, std::function<void()> callback);

protected:
    bool active = false;
    ShortcutListenerList shortcuts;
    std::shared_ptr<TrackList> trackList;
};

}  // namespace bw
