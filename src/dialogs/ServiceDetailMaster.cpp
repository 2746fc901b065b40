/*
 * Drives the remote controller pane. rebuild takes the handle and its remote device, seeds the
 * mode drop-down from the remote's firmware, and makes the paired start and Finish buttons plus
 * the command buttons. Every frame, update decides which button of each pair is shown and whether
 * the commands are greyed, and copies the drop-down's choice into the remote. draw writes the
 * status, pairing mode, group size and firmware lines.
 */
#include "dialogs/ServiceDetailMaster.h"

#include "comm/DeviceHandle.h"
#include "comm/RemoteDevice.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/MenuOptions.h"

namespace bw {

void ServiceDetailMaster::rebuild() {
    BW_ASSERT_MAIN_THREAD();
    remote.reset();
    mode.reset();
    addToGroup.reset();
    addFinish.reset();
    newPairing.reset();
    newFinish.reset();
    // remote is assigned inside the condition. A device without a remote, or no selection at all,
    // leaves an empty pane.
    if (!takeHandle() || !(remote = handle->getRemoteDevice())) {
        components.clear();
        resize();
        return;
    }

    // The drop-down starts from the mode the remote pairs in now; an unused choice is dropped.
    broadcastChoice = remote->firmware->isBroadcast();
    remote->broadcastPairing = broadcastChoice;

    MenuOptions options;
    options.setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_TOP)
        .setMinWidth(-1)
        .setBarHeight(20)
        .setBackgroundColor({0.22f, 0.22f, 0.22f})
        .setHighlightColor({0.442f, 0.442f, 0.458f})
        .setIconWidth(4)
        .setOpenDirection(MenuOptions::OPEN_BELOW);
    mode =
        std::make_shared<Combobox<bool>>(areaRect, viewportRect, kit::vec2{46, 2}, &broadcastChoice, options);
    mode->addItem("Group", false);
    mode->addItem("Broadcast", true);
    components.push_back(mode);

    // Both Finish buttons share this callback. It is not bound to the disabled flag, so it stays
    // clickable while pairing, and it checks remote itself.
    const auto stop = [this] {
        if (remote) remote->groupStop();
    };
    addToGroup = addButton(
        "Add to Group", {7, 32}, false,
        [this] {
            // pairingStep is set so update can swap this button for its Finish button once the
            // remote reports pairing. The choice is pushed before groupAdd so the pairing starts
            // in the selected mode.
            pairingStep = STEP_ADD;
            remote->broadcastPairing = broadcastChoice;
            remote->groupAdd(false);
        },
        &disabled);
    addFinish = addButton("Finish Pairing", {7, 32}, false, stop);
    newPairing = addButton(
        "New Pairing", {7, 62}, false,
        [this] {
            pairingStep = STEP_NEW;
            remote->broadcastPairing = broadcastChoice;
            remote->groupAdd(true);
        },
        &disabled);
    newFinish = addButton("Finish Pairing", {7, 62}, false, stop);
    // Each Finish button sits on its start button's spot and starts hidden.
    addFinish->setHidden(true);
    newFinish->setHidden(true);

    addButton(
        "Reset", {7, 2}, true, [this] { remote->resetRemote(); }, &disabled);
    addButton(
        "Blackout", {7, 32}, true, [this] { remote->blackout(); }, &disabled);
    addButton(
        "Turn off Devices", {7, 62}, true, [this] { remote->turnOffDevices(); }, &disabled);
    addPingButton({7, 92}, &disabled);
    addUpdateButton(FIRMWARE_STEP);
    resize();
}

void ServiceDetailMaster::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (handle && remote) {
        if (handle->takeStatusChanged()) dirty = true;
        const bool pairing = remote->pairing;
        // Example: a remote that is online and pairing after New Pairing gives disabled true, Add
        // to Group shown, New Pairing hidden and its Finish button shown.
        const bool nowDisabled = !handle->isOnline() || pairing;
        if (nowDisabled != disabled) {
            disabled = nowDisabled;
            dirty = true;
        }
        const bool addSwapped = pairing && pairingStep == STEP_ADD;
        const bool newSwapped = pairing && pairingStep == STEP_NEW;
        setShown(addToGroup, !addSwapped);
        setShown(addFinish, addSwapped);
        setShown(newPairing, !newSwapped);
        setShown(newFinish, newSwapped);
        remote->broadcastPairing = broadcastChoice;
    }
    followFirmwareState();
    Content::update();
}

void ServiceDetailMaster::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Content::draw();
    drawNotice();
    if (!handle || !areaRect) return;
    drawLine("Pair type: ", 16);
    drawLine("Status: " + handle->getStatusText(), 110);
    if (remote) {
        const bool broadcast = remote->firmware->isBroadcast();
        const std::string label = "Pair type: ";
        drawLine(label, 140);
        const float x = cursor.x + Draw::measureText(label, FONT_SIZE).x;
        // The measured width ignores the trailing blank; the mode follows one blank later.
        const float blank = Draw::measureText("a a", FONT_SIZE).x - Draw::measureText("aa", FONT_SIZE).x;
        Draw::drawText(broadcast ? "broadcast" : "group", {x + blank, areaRect->y1 + 140},
                       broadcast ? kit::ColorA{0, 1, 1, 1} : kit::ColorA{1, 1, 1, 1}, FONT_SIZE);
        // slaveCount is an atomic, loaded once per draw.
        drawLine("Group size: " + std::to_string(remote->slaveCount.load()), 170);
    }
    drawFirmwareLine({cursor.x, cursor.y + FIRMWARE_STEP});
}

}  // namespace bw
