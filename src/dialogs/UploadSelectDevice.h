#pragma once
// The upload dialog's row of one device that takes uploads (a QPOI or KX2 prop on USB, a prop paired
// with a remote controller): its resolution code, its upload progress, or an icon while it waits for
// its data or holds an error message; dimmed while the device is not available. After a failed upload
// the row shows the reason in words beside the name ("Prop: not acknowledged"). KX2 props and paired
// props that are in range can be renamed here; QPOI props cannot.
//
// The device list of the dialog owns the row. The row keeps its handle until the list is rebuilt; the
// selection and active marks it shows live in the device. Main thread only.

#include <memory>
#include <string>

#include "dialogs/UploadSelectHandle.h"
#include "kit/ThreadCheck.h"

namespace bw {

class DeviceHandle;

class UploadSelectDevice : public UploadSelectHandle {
public:
    static constexpr int MAX_NAME_LENGTH = 32;

    UploadSelectDevice(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                       std::shared_ptr<DeviceHandle> handle);

    bool isCurrent() override;
    bool isSelected() override;
    int getBank() override;
    int getProgress() override;
    void select() override { BW_ON_MAIN_THREAD(dirty = true); }
    void commitName() override;
    std::string getFullName() override;
    std::string getShownName() override;
    std::string getShortCode() override;
    bool isInProgress() override { return BW_ON_MAIN_THREAD(statusCode_ <= 100); }
    void drawLabel(const kit::ColorA& color) override;
    Colors getColors() override;
    bool canRename() override;

    void update() override;

    const std::shared_ptr<DeviceHandle>& getHandle() const { return BW_ON_MAIN_THREAD(handle_); }
    int getStatusCode() const { return BW_ON_MAIN_THREAD(statusCode_); }

private:
    std::shared_ptr<DeviceHandle> handle_;
    std::string shownName_;
    int statusCode_;
    int seenProgress_ = -1;
    std::string failure_;  // the last upload's reason while the row shows the failed state
};

}  // namespace bw
