#pragma once
// The root of the user interface: the main window's eight windows with their splitters, the dialogs,
// the pop-up menu and the status line. The application routes every input event here first and calls
// update and draw once per frame. Main thread.
//
// Stand-in until the main window lands: it holds the services it is given and has no windows, so it
// draws nothing and takes no event. The input operations are virtual so that the routing around them
// can be observed.

#include <filesystem>
#include <memory>

#include "kit/Events.h"

namespace bw {

class Waveform;
class TrackList;
class DeviceList;
class UploadManager;
class UpdateFwManager;
class History;
class Settings;
class ProjectManager;

class Gui {
public:
    // No windows yet. Mouse moves and presses may arrive before setup (during the splash).
    Gui() = default;
    virtual ~Gui() = default;
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // Once, at start-up with the GL context current: the shared icon textures, and globMaxImageWidth
    // from the graphics driver's largest texture.
    virtual void loadSharedTextures();
    // Keeps the services and builds the windows and dialogs.
    virtual void setup(std::shared_ptr<Waveform> waveform, std::shared_ptr<TrackList> trackList,
                       std::shared_ptr<DeviceList> deviceList, std::shared_ptr<UploadManager> uploadManager,
                       std::shared_ptr<UpdateFwManager> updateFwManager, std::shared_ptr<History> history,
                       std::shared_ptr<Settings> settings, std::shared_ptr<ProjectManager> projectManager);
    // Once per frame: menus, dialogs, the caret blink, the status line and the windows.
    virtual void update();
    virtual void draw() {}
    // New project.
    virtual void reset() {}
    // Lays the windows out again (after a change of content scale).
    virtual void refreshAllWindows() {}
    // Lays the windows and the status line out for the window's current size.
    virtual void resize() {}

    virtual void mouseMove(kit::MouseEvent&) {}
    virtual void mouseDrag(kit::MouseEvent&) {}
    virtual void mouseDown(kit::MouseEvent&) {}
    virtual void mouseUp(kit::MouseEvent&) {}
    virtual void mouseWheel(kit::MouseEvent&) {}
    virtual void mouseDoubleClick(kit::MouseEvent&) {}
    // Marks the event handled when a receiver consumed it.
    virtual void keyDown(kit::KeyEvent&) {}
    virtual void keyUp(kit::KeyEvent&) {}

    // Opens a dropped folder as the image library.
    virtual void fileDrop(const std::filesystem::path& folder);
    // Imports a dropped image into the current image library.
    virtual void fileDropImage(const std::filesystem::path& image);

private:
    std::shared_ptr<Waveform> waveform_;
    std::shared_ptr<TrackList> trackList_;
    std::shared_ptr<DeviceList> deviceList_;
    std::shared_ptr<UploadManager> uploadManager_;
    std::shared_ptr<UpdateFwManager> updateFwManager_;
    std::shared_ptr<History> history_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<ProjectManager> projectManager_;
};

}  // namespace bw
