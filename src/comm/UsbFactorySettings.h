#pragma once
// The configuration parameters of a KX2 prop on USB, read with the prop's "clf" / "cld" and "cr" commands
// straight on its port. Created by the KX2 driver and held by it for the device's whole life.
//
// openConfig and readParam talk on the port: only the thread that owns the device's port at the moment
// (the driver calls them under its device mutex). The getters: any thread.

#include <memory>
#include <string>

#include "comm/KxFactorySettings.h"

namespace bw {

class AbstractSerial;

class UsbFactorySettings : public KxFactorySettings {
public:
    explicit UsbFactorySettings(std::shared_ptr<AbstractSerial> port);

    // "clf"; when its answer does not end with "OK", "cld". Open when the last answer ended with "OK".
    void openConfig() override;
    // "cr <key>": an answer of exactly the value line and "OK" stores the value.
    void readParam(const std::string& key) override;

private:
    std::shared_ptr<AbstractSerial> port_;
};

}  // namespace bw
