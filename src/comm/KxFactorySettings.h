#pragma once
// The configuration parameters of a KX prop ("buf-sz", "ustr", "pid", the LED outputs, ...), held twice
// as texts by key: as last read from the prop (DEVICE_VALUES) and as edited by the user (EDITED_VALUES).
// Values are kept in a canonical text form chosen by the prop's layout (canEditLayout), offered through
// typed getters and setters, compared for the changed parameters, and written to / read from the text of
// a ".kcfg" file. How they travel to and from the prop is the concern of each kind: UsbFactorySettings
// for a KX2 prop on USB, RemoteFactorySettings for a prop paired with a remote controller.
//
// Owned by its device for the device's whole life. Any thread: the maps are guarded by the object's own
// lock; loads and applies change them on worker threads while the configurator reads them. Status texts
// of loads and applies go to getMessages().

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/ConfigMessageQueue.h"

namespace bw {

class KxFactorySettings {
public:
    enum Map { DEVICE_VALUES = 0, EDITED_VALUES = 1 };
    using Params = std::map<std::string, std::string>;
    using Completion = std::function<void()>;

    KxFactorySettings() = default;
    virtual ~KxFactorySettings() = default;
    KxFactorySettings(const KxFactorySettings&) = delete;
    KxFactorySettings& operator=(const KxFactorySettings&) = delete;

    // Opens the prop's configuration exchange; while it is not open, readParam sends nothing.
    virtual void openConfig() = 0;
    // Reads one parameter from the prop into both maps unless the key is known already.
    virtual void readParam(const std::string& key) = 0;
    // Reads the whole parameter set; `done` runs when the load has ended, loaded or not.
    virtual void load(Completion done) = 0;
    // Writes the changed parameters to the prop and loads everything again; `done` runs at the end of
    // that load. With nothing changed only "No changes for apply" is posted and `done` is not called.
    virtual void apply(Completion done) = 0;
    virtual bool isUsb() const { return false; }
    virtual bool isRemote() const { return false; }
    // True: the full layout of a KX2 prop (decimal values); false: the other props' (hexadecimal words).
    virtual bool canEditLayout() const { return true; }

    // The largest LED address of a layout: the AB split point, a 16-bit field, names any address. A
    // buffer therefore holds at most MAX_LED_ADDRESS + 1 addresses, and no strip or segment more LEDs.
    static constexpr int MAX_LED_ADDRESS = 0xffff;
    static constexpr int MAX_LED_COUNT = MAX_LED_ADDRESS + 1;

    const std::shared_ptr<ConfigMessageQueue>& getMessages() const { return messages_; }
    bool isConfigOpen() const;
    bool isLoaded() const { return loaded_; }

    // The prop's name as the user knows it, for messages that must say which prop misbehaved.
    void setPropName(const std::string& name);
    std::string getPropName() const;
    // Why the last load ended without parameters, in words for the user; empty after a load that
    // succeeded and before the first.
    std::string getLoadError() const;
    // Why the last apply did not bring every change to the prop; empty after one that did.
    std::string getApplyError() const;
    // Why the map's values cannot be taken for the prop's layout ("buf-sz", the strips that count and
    // their segments outside 0..MAX_LED_ADDRESS or MAX_LED_COUNT), naming the prop; empty when they
    // can. Every later computation of addresses and counts relies on these bounds.
    std::string rangeProblem(Map map) const;

    // ---- raw values ----
    // The key's value; "" when absent.
    std::string getValue(const std::string& key, Map map = DEVICE_VALUES) const;
    // Stores the value in one map whether the key is known or not (tests, the refresh's own reads).
    void setValue(const std::string& key, const std::string& value, Map map = DEVICE_VALUES);
    Params getParams(Map map) const;

    // ---- parameters ("edited" selects EDITED_VALUES) ----
    std::string getParam(const std::string& key, bool edited = true) const;
    // textToInt of the value; -1 when absent or not a number.
    int getParamInt(const std::string& key, bool edited = true) const;
    // The value as an unsigned 32-bit number (hexadecimal when it holds "0x", else decimal; 0 when
    // absent or not a number), as its four bytes, most significant first.
    std::string getParamBytes(const std::string& key, Map map = DEVICE_VALUES) const;
    // -1 when the value reads as -1, else its low / high 16 bits.
    int getParamLow16(const std::string& key, bool edited = true) const;
    int getParamHigh16(const std::string& key, bool edited = true) const;
    // Byte 0..3 (0 lowest); 0 when the value reads as -1.
    int getParamByte(const std::string& key, int index, bool edited = true) const;

    // The setters change only keys the edited map holds; any other key is ignored.
    void setParam(const std::string& key, const std::string& value);
    void setParamHex(const std::string& key, uint32_t value);
    void setParamDecimal(const std::string& key, int value);
    // Replace part of a value that reads as a number other than -1, written as a hexadecimal word.
    void setParamLow16(const std::string& key, int value);
    void setParamHigh16(const std::string& key, int value);
    void setParamByte(const std::string& key, int index, int value);

    // A value read from the prop outside a full load: into both maps, unless key or value is empty or
    // the key is known there already. A buffer size out of range is refused (logged, naming the prop).
    void insertParam(const std::string& key, const std::string& value);
    // A complete read: both maps emptied, then filled from the pairs (device values normalised, edited
    // values a copy of them); loaded afterwards. Values out of range (rangeProblem) are refused whole:
    // the maps stay empty, the reason becomes the load error, and the answer is false.
    bool setFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs);
    void clearParams();
    // Every key of the device values that the edited values hold with another text, with the edited text.
    Params getChangedParams() const;

    // ---- the ".kcfg" file text ----
    // "key:value" and CR LF for every edited value, in key order.
    std::string toText() const;
    // Sets every "key:value" line whose key the edited values hold; other lines are ignored. The edited
    // values are normalised afterwards; the device values are not touched.
    void loadFromText(const std::string& text);
    // loadFromText, undone when the edited values then fall out of range; the reason, or empty.
    std::string loadFromTextChecked(const std::string& text);

    // ---- named parameters (edited values) ----
    static std::string makeStripKey(int strip, const std::string& name);
    static std::string makeStripIndexKey(int strip, int index, const std::string& name);
    int getStripCount() const;
    int getVmnCount(int strip) const;
    int getStripSize(int strip) const;
    int getStripConfig(int strip) const;
    int getVmn(int strip, int index) const;
    int getVmf(int strip, int index) const;
    int getVmt(int strip, int index) const;
    void setStripSize(int strip, int value);
    void setVmn(int strip, int index, int value);
    void setVmf(int strip, int index, int value);
    void setVmt(int strip, int index, int value);
    void setStripType(int strip, int type);
    void setStripConfig(int strip, int value);
    void setBrightness(int level);

    // "ustr" with every byte from 0x80 up replaced by "?"; "" when absent.
    std::string getUserString(Map map = DEVICE_VALUES) const;
    // "buf-sz", the prop's LED count; -1 when absent or not a number.
    int getBufferSize(Map map = DEVICE_VALUES) const;
    // "vmin" / "vmax" in volts; 0 when absent or not a number.
    float getVmin(Map map = DEVICE_VALUES) const;
    float getVmax(Map map = DEVICE_VALUES) const;

    // ---- text forms ----
    // "0x" in the text: base 16 (taken as a signed 32-bit int, so 0xFFFFFFFF reads -1); else base 10.
    // -1 when the text is no number.
    static int textToInt(const std::string& text);
    // "0x" and eight upper-case hexadecimal digits.
    static std::string toHexWord(uint32_t value);
    // Six significant digits, trailing zeros dropped; exponent form for very small or large values.
    static std::string toDecimalNumber(float value);
    // "cw key=value" with key and value made safe to place in a prop command: the user name goes
    // through the device-name sanitiser, every other key and value keeps only letters, digits and
    // ".", "+", "-", so that no value can end the command or start another.
    static std::string makeWriteCommand(const std::string& key, const std::string& value);
    static std::string sanitizeParamText(const std::string& text);
    // The value as makeWriteCommand sends it.
    static std::string sanitizeParamValue(const std::string& key, const std::string& value);
    // Brings every changed edited value into the form it will be sent in, so that what is verified
    // after an apply is what was written; returns the changed parameters.
    Params prepareChangedParams();

protected:
    void setConfigOpen(bool open);
    // Marks a load as failed for `reason` (logged, posted as "Loading configuration failed", kept as
    // the load error); an empty reason clears the error.
    void setLoadError(const std::string& reason);
    void setApplyError(const std::string& reason);
    // Brings the values of one map into the canonical form of the prop's layout.
    void normalise(Map map);
    void setEditedParams(Params params);

private:
    int getEditedInt(const std::string& key) const { return getParamInt(key, true); }

    const std::shared_ptr<ConfigMessageQueue> messages_ = std::make_shared<ConfigMessageQueue>();
    mutable std::mutex mutex_;
    bool configOpen_ = false;
    std::string propName_;
    std::string loadError_;
    std::string applyError_;
    Params values_[2];
    std::atomic<bool> loaded_{false};
};

}  // namespace bw
