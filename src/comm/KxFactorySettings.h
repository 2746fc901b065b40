#pragma once
// The configuration parameters of a KX prop ("buf-sz", "ustr", "pid", ...): the values read from the
// prop and the values being edited, as texts by key. How they travel to and from the prop is the
// concern of each kind (UsbFactorySettings for a KX2 prop on USB).
//
// Any thread: the maps are guarded by the object's own lock; the exchanges with the prop run on the
// thread that calls openConfig / readParam, which must be the thread that owns the device's port then.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace bw {

class KxFactorySettings {
public:
    enum Map { DEVICE_VALUES = 0, EDITED_VALUES = 1 };

    KxFactorySettings() = default;
    virtual ~KxFactorySettings() = default;
    KxFactorySettings(const KxFactorySettings&) = delete;
    KxFactorySettings& operator=(const KxFactorySettings&) = delete;

    // Opens the prop's configuration exchange; while it is not open, readParam sends nothing.
    virtual void openConfig() = 0;
    // Reads one parameter from the prop into the device values; unchanged when the prop does not give it.
    virtual void readParam(const std::string& key) = 0;

    bool isConfigOpen() const;
    // The key's value; "" when absent.
    std::string getValue(const std::string& key, Map map = DEVICE_VALUES) const;
    void setValue(const std::string& key, const std::string& value, Map map = DEVICE_VALUES);
    // "buf-sz", the prop's LED count; -1 when absent or not a number.
    int getBufferSize(Map map = DEVICE_VALUES) const;
    // The key's value as an unsigned 32-bit number (hexadecimal when it holds "0x", else decimal; 0 when
    // absent or not a number), as its four bytes, most significant first.
    std::string getParamBytes(const std::string& key, Map map = DEVICE_VALUES) const;
    // "ustr" with every byte from 0x80 up replaced by "?"; "" when absent.
    std::string getUserString(Map map = DEVICE_VALUES) const;

protected:
    void setConfigOpen(bool open);

private:
    mutable std::mutex mutex_;
    bool configOpen_ = false;
    std::map<std::string, std::string> values_[2];
};

}  // namespace bw
