#pragma once
// One prop paired with a remote controller. Made by the remote's paired-prop list from the prop's first
// "glist" line; it then fills in its own details with commands through the remote's queue: name
// ("gname"), product id ("gid"), hardware and firmware ("ginfo"), the four show banks ("slist" or
// "dcmd <uid>,sd") and its memory figures. It also holds the prop's configuration parameters, the marks
// the upload and service dialogs set on it, and the progress and error message an upload or erase
// leaves behind.
//
// Owned by the list through a shared pointer; handles and upload jobs may keep it after the list drops
// it. Answer callbacks reach the prop only while it exists (they hold a weak reference).
//
// Threads. Answers are read on the remote's I/O thread; the handles and dialogs read and mark on the
// main thread. Texts and the main variables are behind the prop's lock and handed out as copies;
// flags and numbers are atomics.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "comm/KxFirmware.h"
#include "comm/KxMainVariables.h"
#include "comm/RemoteCmd.h"
#include "comm/RemoteCmdLine.h"
#include "comm/RemoteCmdList.h"
#include "comm/RemoteFactorySettings.h"
#include "comm/UploadOutcome.h"

namespace bw {

class FirmwareConfig;
class RemoteCmdQueue;

class SlaveDevice : public std::enable_shared_from_this<SlaveDevice> {
public:
    // A prop made from its first "glist" line; its configuration asks it for its address.
    static std::shared_ptr<SlaveDevice> create(const RemoteCmdLine& line,
                                               std::shared_ptr<FirmwareConfig> firmwareConfig,
                                               std::shared_ptr<RemoteCmdQueue> queue);
    SlaveDevice(const RemoteCmdLine& line, std::shared_ptr<FirmwareConfig> firmwareConfig,
                std::shared_ptr<RemoteCmdQueue> queue);

    // Reads a "glist" line. In group mode the line must be a paired prop's ("R" "slave" or "s") and
    // gives every field; in broadcast mode ("R" exactly "s") only the radio address.
    void parseInfo(const RemoteCmdLine& line, bool broadcast);
    // The prop's address in commands: its radio address in broadcast mode, else its group bit in
    // decimal (position 31 is "-2147483648").
    std::string getUid() const;
    // Reachable: six flag characters, the last "+".
    bool isOnline() const;
    void setOffline();
    // True once after the flags, the hardware or the upload progress changed, or `changed` was set.
    bool takeChanged();
    // 0..1.
    float getBatteryLevel() const;
    // The name, else the user string, else the hardware, else "N/A".
    std::string getName() const;
    void setNewName(const std::string& name);
    // Sends the waiting new name, then asks for the name again.
    void rename();
    void requestName();
    void requestId();
    // "ginfo" for a reachable prop whose hardware is not known yet.
    void requestInfo();
    void requestList();
    // The bank list while it has not been read successfully (reachable props with a product id).
    void loadBanks();
    // The memory size (once) and the reserved size.
    void loadMemory();
    // Reads a bank list answer and runs a pending erase or upload check.
    void parseBanks(const RemoteCmdList& answer);
    bool isFirmwareOutdated() const;

    // The callbacks an upload or a bank erase attaches to its commands; each reaches this prop only
    // while it exists.
    RemoteCmd::DoneCallback onUploadStarted();
    RemoteCmd::ProgressCallback onUploadProgress();
    RemoteCmd::IndexedTextCallback onUploadChecked();
    RemoteCmd::IndexedCallback onEraseChecked();

    KxMainVariables getMainVariables() const;
    std::string getAddress() const;
    std::string getFlags() const;
    std::string getHardware() const;
    // Clears the hardware so that the next refresh asks "ginfo" again (after a firmware update).
    void forgetHardware();
    std::string getErrorMessage() const;
    void setErrorMessage(const std::string& message);
    std::string getNewName() const;
    // The product id (from "gid" or "ginfo"); one beginning with "V" marks an image prop.
    void setProductId(const std::string& pid);
    // The next bank list must show a show in `bank`; otherwise `message` becomes the error message.
    void setUploadCheck(int bank, const std::string& message);
    // Stores the reserved size the prop reported and recomputes the free memory.
    void setReservedSize(int32_t size);

    const std::shared_ptr<KxFirmware> firmware;
    const std::shared_ptr<RemoteFactorySettings> settings;

    std::atomic<uint32_t> localAddress{0};
    std::atomic<uint32_t> linkMasterToSlave{0};
    std::atomic<uint32_t> linkSlaveToMaster{0};
    std::atomic<float> voltage{0.0f};
    std::atomic<float> batteryPercent{-1.0f};
    std::atomic<float> temperature{0.0f};
    std::atomic<uint32_t> nmis{0};
    std::atomic<bool> imageProp{false};
    std::atomic<bool> renamePending{false};
    std::atomic<bool> active{false};
    std::atomic<bool> isNew{true};
    std::atomic<bool> waiting{false};
    std::atomic<bool> uploading{false};
    std::atomic<bool> banksLoaded{false};
    std::atomic<int> uploadProgress{-1};
    std::atomic<bool> uploadPending{false};
    std::atomic<int> eraseCheckBank{-1};
    std::atomic<int> uploadCheckBank{-1};
    std::atomic<bool> errorShown{false};
    std::atomic<bool> serviceSelected{false};
    std::atomic<bool> selected{false};
    std::atomic<bool> changed{false};
    // How the last upload into the prop ended.
    UploadOutcome uploadOutcome;

private:
    void parseBanksSlist(const RemoteCmdList& answer);
    void parseBanksDcmdSd(const RemoteCmdList& answer);
    void parseBankLine(const std::string& text);
    // Queues a request whose answer reaches `handler` while the prop exists.
    void request(const std::string& command, void (SlaveDevice::*handler)(const RemoteCmdList&));
    void onName(const RemoteCmdList& answer);
    void onId(const RemoteCmdList& answer);
    void onInfo(const RemoteCmdList& answer);
    void onList(const RemoteCmdList& answer);
    bool usesImageMemoryCommands() const;

    std::weak_ptr<RemoteCmdQueue> queue_;
    std::shared_ptr<FirmwareConfig> firmwareConfig_;

    mutable std::mutex mutex_;  // guards the members below
    KxMainVariables main_;
    std::string address_;
    std::string flags_;
    std::string hardware_;
    std::string newName_;
    std::string uploadCheckMessage_;
    std::string errorMessage_;
    std::string seenFlags_;
    std::string seenHardware_;
    int seenProgress_ = -1;
};

}  // namespace bw
