#pragma once
// The upload dialog: where a show leaves the program. Three columns side by side: the track groups of
// the active view ("Select track:"), the devices that take uploads ("Select devices:") and the bank
// column of the active device, where a bank is chosen by key or button, a bank erased or the whole
// device erased.
//
// The dialog keeps no upload state of its own: the current group lives in the track list, the
// selection and the active device in the devices. Both lists are rebuilt at every opening, so they
// always show what is connected now.
//
// The main window builds it once and keeps it on the dialog stack for the run. Main thread only,
// with the GL context current for construction, resize and drawing.

#include <memory>

#include "kit/ThreadCheck.h"
#include "ui/Dialog.h"

namespace bw {

class DeviceList;
class ScrollableWindow;
class SimpleWindow;
class TrackList;
class UploadBanks;
class UploadDevices;
class UploadManager;
class UploadTracks;

class UploadDialog : public Dialog {
public:
    static constexpr float LIST_WIDTH = 258;
    static constexpr float BANKS_WIDTH = 345;
    static constexpr float CAPTION_SPACE = 60;
    static constexpr float BOTTOM_SPACE = 35;

    UploadDialog(std::shared_ptr<TrackList> trackList, std::shared_ptr<DeviceList> deviceList,
                 std::shared_ptr<UploadManager> uploadManager, const DialogOptions& options);

    void resize() override;
    void draw() override;
    void onOpen() override;
    void onClose() override;

    const std::shared_ptr<UploadTracks>& getTracks() const { return BW_ON_MAIN_THREAD(tracks_); }
    const std::shared_ptr<UploadDevices>& getDevices() const { return BW_ON_MAIN_THREAD(devices_); }
    const std::shared_ptr<UploadBanks>& getBanks() const { return BW_ON_MAIN_THREAD(banks_); }
    const kit::Rect& getTracksRect() const { return BW_ON_MAIN_THREAD(tracksRect_); }
    const kit::Rect& getDevicesRect() const { return BW_ON_MAIN_THREAD(devicesRect_); }
    const kit::Rect& getBanksRect() const { return BW_ON_MAIN_THREAD(banksRect_); }
    // The line under the lists that names the devices the last upload did not reach and why; empty
    // when none failed.
    std::string getFailureText() const;

private:
    void computeRects();

    std::shared_ptr<DeviceList> deviceList_;
    std::shared_ptr<UploadManager> uploadManager_;
    kit::Rect tracksRect_;
    kit::Rect devicesRect_;
    kit::Rect banksRect_;
    std::shared_ptr<ScrollableWindow> tracksWindow_;
    std::shared_ptr<ScrollableWindow> devicesWindow_;
    std::shared_ptr<SimpleWindow> banksWindow_;
    std::shared_ptr<UploadTracks> tracks_;
    std::shared_ptr<UploadDevices> devices_;
    std::shared_ptr<UploadBanks> banks_;
};

}  // namespace bw
