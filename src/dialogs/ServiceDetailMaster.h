#pragma once
// The service dialog's pane for a wireless remote controller: pairing (a new group or more props for
// the current one, in group or broadcast mode), the commands the remote sends to all its props
// (reset, blackout, turn off, ping), and the remote's status, pairing mode, group size and firmware.
// Every command only queues at the remote (RemoteDevice); the pane asks for no confirmation.
//
// While the remote pairs, the button that started the pairing gives its place to "Finish Pairing"
// and the other commands are greyed; they are greyed too while the remote does not answer. Both are
// recomputed every frame from the remote's state, which its I/O thread writes.
//
// Made and owned by the service dialog (see ServiceDetailContent). Main thread only.

#include "dialogs/ServiceDetailContent.h"
#include "kit/ThreadCheck.h"
#include "ui/Combobox.h"

#include <memory>

namespace bw {

class RemoteDevice;

class ServiceDetailMaster : public ServiceDetailContent {
public:
    static constexpr float FIRMWARE_STEP = 180;
    // What the last pairing start was; "Finish Pairing" takes that button's place.
    static constexpr int STEP_ADD = 1;
    static constexpr int STEP_NEW = 2;

    using ServiceDetailContent::ServiceDetailContent;

    void update() override;
    void draw() override;
    void rebuild() override;

    int getPairingStep() const { return BW_ON_MAIN_THREAD(pairingStep); }
    bool isDisabled() const { return BW_ON_MAIN_THREAD(disabled); }
    bool getBroadcastChoice() const { return BW_ON_MAIN_THREAD(broadcastChoice); }
    const std::shared_ptr<RemoteDevice>& getRemote() const { return BW_ON_MAIN_THREAD(remote); }
    const std::shared_ptr<Button>& getAddButton() const { return BW_ON_MAIN_THREAD(addToGroup); }
    const std::shared_ptr<Button>& getAddFinishButton() const { return BW_ON_MAIN_THREAD(addFinish); }
    const std::shared_ptr<Button>& getNewButton() const { return BW_ON_MAIN_THREAD(newPairing); }
    const std::shared_ptr<Button>& getNewFinishButton() const { return BW_ON_MAIN_THREAD(newFinish); }
    const std::shared_ptr<Combobox<bool>>& getModeDropdown() const { return BW_ON_MAIN_THREAD(mode); }

private:
    std::shared_ptr<RemoteDevice> remote;
    // Lives in the pane, not in the remote: a rebuild keeps it.
    int pairingStep = STEP_ADD;
    // Bound to the buttons that are greyed while the remote pairs or does not answer.
    bool disabled = false;
    // The drop-down's value; copied into the remote's broadcast choice every frame, because the
    // remote's flag is an atomic that the drop-down cannot be bound to.
    bool broadcastChoice = false;
    std::shared_ptr<Combobox<bool>> mode;
    std::shared_ptr<Button> addToGroup, addFinish, newPairing, newFinish;
};

}  // namespace bw
