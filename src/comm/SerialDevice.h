#pragma once
// One connected device on a serial port: a QPOI prop, a KX2 prop or a remote controller.
//
// For now only the show commands of run-on-devices mode and the per-frame step exist. Each device kind starts
// the command on a thread of its own and returns at once, so callers on the main thread never wait for device
// I/O.

namespace bw {

class SerialDevice {
public:
    SerialDevice() = default;
    virtual ~SerialDevice() = default;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Starts the prop's show from the play bank, brightness, playhead and show marks of the moment.
    virtual void playShow() {}
    // Stops the prop's show.
    virtual void stopShow() {}
    // The device's per-frame step on the main thread (the device list calls it under its mutex).
    virtual void update() {}
};

}  // namespace bw
