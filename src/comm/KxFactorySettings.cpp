/*
 * Holds a prop's configuration as text key/value pairs in two maps, the values the prop reported
 * and the user's edited copy, all guarded by mutex_. setFromPairs fills the device map, normalises
 * its number forms, rejects the whole set if a value is out of range, and copies it into the
 * edited map. Edits, including a loaded file, can only change keys already present;
 * getChangedParams compares the two maps, and makeWriteCommand turns a change into a "cw" command
 * with its text reduced to safe characters. The typed getters and setters read and pack fields
 * inside 32-bit words stored as text.
 */
#include "comm/KxFactorySettings.h"

#include <cmath>
#include <cstdio>

#include "comm/CommUtils.h"
#include "kit/Log.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {

// These stay decimal numbers with one decimal place; the hex conversion in normalise skips them.
const char* const VOLTAGE_KEYS[] = {"vlow", "vmax", "vmin", "voff"};

bool isVoltageKey(const std::string& key) {
    for (const char* k : VOLTAGE_KEYS)
        if (key == k) return true;
    return false;
}

}  // namespace

// ---- text forms ----------------------------------------------------------------------------------------

int KxFactorySettings::textToInt(const std::string& text) {
    // "0x" anywhere selects base 16, e.g. "0x0000012C" gives 300; other text is read as decimal,
    // with -1 passed to safeStoi as its default.
    if (text.find("0x") != std::string::npos)
        return static_cast<int>(utils::safeStoul(text, 0xffffffffu, nullptr, 16));
    return utils::safeStoi(text, -1);
}

std::string KxFactorySettings::toHexWord(uint32_t value) {
    // Room for "0x", eight hex digits and the terminator; 300 becomes "0x0000012C".
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string KxFactorySettings::toDecimalNumber(float value) {
    char text[32];
    // %g keeps at most six significant digits and drops trailing zeros, so 3.7f gives "3.7".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string KxFactorySettings::sanitizeParamText(const std::string& text) {
    std::string safe;
    // Spaces, '=', ':' and line ends are dropped, so a value cannot split the "cw key=value" line
    // or add a second command; "12 0;x" becomes "120x".
    for (char c : text) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          c == '.' || c == '+' || c == '-';
        if (keep) safe += c;
    }
    return safe;
}

std::string KxFactorySettings::sanitizeParamValue(const std::string& key, const std::string& value) {
    return key == "ustr" ? utils::sanitizeDeviceName(value) : sanitizeParamText(value);
}

std::string KxFactorySettings::makeWriteCommand(const std::string& key, const std::string& value) {
    return "cw " + sanitizeParamText(key) + "=" + sanitizeParamValue(key, value);
}

KxFactorySettings::Params KxFactorySettings::prepareChangedParams() {
    // The sanitised values are stored back before the comparison, so the returned set holds
    // exactly what will be sent, and a value that sanitises back to the prop's own value drops out
    // of it.
    for (const auto& [key, value] : getChangedParams()) setParam(key, sanitizeParamValue(key, value));
    return getChangedParams();
}

// ---- raw values ----------------------------------------------------------------------------------------

bool KxFactorySettings::isConfigOpen() const {
    std::lock_guard lock(mutex_);
    return configOpen_;
}

void KxFactorySettings::setConfigOpen(bool open) {
    std::lock_guard lock(mutex_);
    configOpen_ = open;
}

std::string KxFactorySettings::getValue(const std::string& key, Map map) const {
    std::lock_guard lock(mutex_);
    auto it = values_[map].find(key);
    // A missing key gives an empty string, which getParamInt turns into -1.
    return it == values_[map].end() ? std::string() : it->second;
}

void KxFactorySettings::setValue(const std::string& key, const std::string& value, Map map) {
    std::lock_guard lock(mutex_);
    values_[map][key] = value;
}

KxFactorySettings::Params KxFactorySettings::getParams(Map map) const {
    std::lock_guard lock(mutex_);
    return values_[map];
}

// ---- parameters ----------------------------------------------------------------------------------------

std::string KxFactorySettings::getParam(const std::string& key, bool edited) const {
    return getValue(key, edited ? EDITED_VALUES : DEVICE_VALUES);
}

int KxFactorySettings::getParamInt(const std::string& key, bool edited) const {
    const std::string value = getParam(key, edited);
    return value.empty() ? -1 : textToInt(value);
}

std::string KxFactorySettings::getParamBytes(const std::string& key, Map map) const {
    const std::string value = getValue(key, map);
    const bool hex = value.find("0x") != std::string::npos;
    // Non-numeric text gives 0 (the default passed to safeStoul), so the result is four zero
    // bytes.
    const uint32_t word = utils::safeStoul(value, 0, nullptr, hex ? 16 : 10);
    std::string bytes(4, '\0');
    // The most significant byte comes first: "0x01020304" gives the bytes 01 02 03 04.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((word >> (24 - 8 * i)) & 0xff);
    return bytes;
}

int KxFactorySettings::getParamLow16(const std::string& key, bool edited) const {
    const int value = getParamInt(key, edited);
    // A missing value stays -1 instead of being masked to 0xffff; 0x00020005 gives a low half of 5
    // and a high half of 2.
    return value == -1 ? -1 : static_cast<int>(static_cast<uint32_t>(value) & 0xffff);
}

int KxFactorySettings::getParamHigh16(const std::string& key, bool edited) const {
    const int value = getParamInt(key, edited);
    return value == -1 ? -1 : static_cast<int>(static_cast<uint32_t>(value) >> 16);
}

int KxFactorySettings::getParamByte(const std::string& key, int index, bool edited) const {
    const int value = getParamInt(key, edited);
    if (value == -1 || index < 0 || index > 3) return 0;
    // Index 0 is the lowest byte: 0x00000264 at index 1 gives 2. A missing value or an index
    // outside 0..3 gives 0 rather than -1.
    return static_cast<int>((static_cast<uint32_t>(value) >> (8 * index)) & 0xff);
}

void KxFactorySettings::setParam(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    auto it = values_[EDITED_VALUES].find(key);
    // Only keys the prop reported are changed, so neither edits nor a loaded file can add a
    // parameter the prop does not have.
    if (it != values_[EDITED_VALUES].end()) it->second = value;
}

void KxFactorySettings::setParamHex(const std::string& key, uint32_t value) {
    setParam(key, toHexWord(value));
}

void KxFactorySettings::setParamDecimal(const std::string& key, int value) {
    setParam(key, utils::toString(static_cast<int32_t>(value)));
}

void KxFactorySettings::setParamLow16(const std::string& key, int value) {
    const int old = getEditedInt(key);
    // Nothing is written while the key has no edited value.
    if (old == -1) return;
    // The high half is kept: old 0x00020001 with value 7 becomes "0x00020007".
    setParamHex(key, (static_cast<uint32_t>(old) & 0xffff0000u) | (static_cast<uint32_t>(value) & 0xffffu));
}

void KxFactorySettings::setParamHigh16(const std::string& key, int value) {
    const int old = getEditedInt(key);
    if (old == -1) return;
    setParamHex(key,
                (static_cast<uint32_t>(old) & 0xffffu) | ((static_cast<uint32_t>(value) & 0xffffu) << 16));
}

void KxFactorySettings::setParamByte(const std::string& key, int index, int value) {
    const int old = getEditedInt(key);
    if (old == -1 || index < 0 || index > 3) return;
    const uint32_t shift = 8u * static_cast<uint32_t>(index);
    // Only the byte at the index is replaced: 0x00000064 with index 1 and value 2 becomes
    // 0x00000264.
    const uint32_t word =
        (static_cast<uint32_t>(old) & ~(0xffu << shift)) | ((static_cast<uint32_t>(value) & 0xffu) << shift);
    setParamHex(key, word);
}

void KxFactorySettings::setPropName(const std::string& name) {
    std::lock_guard lock(mutex_);
    propName_ = name;
}

std::string KxFactorySettings::getPropName() const {
    std::lock_guard lock(mutex_);
    // Messages name the prop as "The prop" until its name is known.
    return propName_.empty() ? std::string("The prop") : propName_;
}

std::string KxFactorySettings::getLoadError() const {
    std::lock_guard lock(mutex_);
    return loadError_;
}

void KxFactorySettings::setLoadError(const std::string& reason) {
    // An empty reason clears the stored error without a log entry or a user message.
    if (!reason.empty()) {
        KIT_LOG_WARNING("Loading configuration failed: " << reason);
        messages_->addMessage("Loading configuration failed");
    }
    std::lock_guard lock(mutex_);
    loadError_ = reason;
}

std::string KxFactorySettings::getApplyError() const {
    std::lock_guard lock(mutex_);
    return applyError_;
}

void KxFactorySettings::setApplyError(const std::string& reason) {
    if (!reason.empty()) KIT_LOG_WARNING("Applying configuration failed: " << reason);
    std::lock_guard lock(mutex_);
    applyError_ = reason;
}

std::string KxFactorySettings::rangeProblem(Map map) const {
    const bool edited = map == EDITED_VALUES;
    auto read = [&](const std::string& key) { return getParamInt(key, edited); };
    auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
    const std::string counts = " (at most " + std::to_string(MAX_LED_COUNT) + ")";
    // -1, a size not reported, is not a problem; only a reported value outside 0..MAX_LED_COUNT
    // is.
    const int size = read("buf-sz");
    if (size != -1 && !inRange(size, 0, MAX_LED_COUNT))
        return "a resolution of " + std::to_string(size) + counts;
    // The resolution is checked for every prop; the strip layout only where the layout can be
    // edited.
    if (!canEditLayout()) return {};
    // Only what the layout reads counts: the strips up to the first of no size, and their segments up
    // to the first of no LEDs.
    for (int n = 0; n < 3; ++n) {
        const int strip = read(makeStripKey(n, "sz"));
        if (strip <= 0) break;
        const std::string output = "output " + std::to_string(n + 1);
        if (strip > MAX_LED_COUNT) return output + " with " + std::to_string(strip) + " LEDs" + counts;
        // At most 16 segments per output are read.
        for (int i = 0; i < 16; ++i) {
            const int leds = read(makeStripIndexKey(n, i, "vmn"));
            if (leds <= 0) break;
            const std::string segment = output + ", segment " + std::to_string(i + 1);
            if (leds > MAX_LED_COUNT) return segment + " with " + std::to_string(leds) + " LEDs" + counts;
            const int from = read(makeStripIndexKey(n, i, "vmf"));
            const int to = read(makeStripIndexKey(n, i, "vmt"));
            // -1 is an address the prop did not report, which reads as unknown, not as a number.
            auto address = [&](int value) { return value == -1 || inRange(value, 0, MAX_LED_ADDRESS); };
            if (!address(from) || !address(to))
                return segment + " from " + std::to_string(from) + " to " + std::to_string(to) +
                       " (addresses run from 0 to " + std::to_string(MAX_LED_ADDRESS) + ")";
        }
    }
    return {};
}

void KxFactorySettings::insertParam(const std::string& key, const std::string& value) {
    // emplace leaves an existing key untouched, so the first value reported for a key wins.
    if (key.empty() || value.empty()) return;
    if (key == "buf-sz") {
        const int size = textToInt(value);
        // A size that could not be read (-1) is stored; one outside 0..MAX_LED_COUNT is logged and
        // dropped from both maps.
        if (size != -1 && (size < 0 || size > MAX_LED_COUNT)) {
            // The resolution sizes every show made for the prop; a nonsense one is not taken.
            KIT_LOG_WARNING(getPropName() << " reported a resolution of " << size << ", refused");
            return;
        }
    }
    std::lock_guard lock(mutex_);
    values_[DEVICE_VALUES].emplace(key, value);
    values_[EDITED_VALUES].emplace(key, value);
}

bool KxFactorySettings::setFromPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, value] : pairs) {
            // The device map is not cleared first, and emplace keeps a value already held for a
            // key.
            if (key.empty() || value.empty()) continue;
            values_[DEVICE_VALUES].emplace(key, value);
        }
    }
    // Normalising before the copy makes both maps start identical, so no change is reported right
    // after a load.
    normalise(DEVICE_VALUES);
    if (const std::string problem = rangeProblem(DEVICE_VALUES); !problem.empty()) {
        // One value out of range discards the whole configuration in both maps and leaves it not
        // loaded.
        clearParams();
        setLoadError(getPropName() + " reported " + problem);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        values_[EDITED_VALUES] = values_[DEVICE_VALUES];
        loadError_.clear();
    }
    loaded_ = true;
    return true;
}

void KxFactorySettings::setEditedParams(Params params) {
    std::lock_guard lock(mutex_);
    values_[EDITED_VALUES] = std::move(params);
}

void KxFactorySettings::clearParams() {
    loaded_ = false;
    std::lock_guard lock(mutex_);
    values_[DEVICE_VALUES].clear();
    values_[EDITED_VALUES].clear();
}

KxFactorySettings::Params KxFactorySettings::getChangedParams() const {
    std::lock_guard lock(mutex_);
    Params changed;
    // Only keys the prop reported are compared, and each change carries the edited value.
    for (const auto& [key, value] : values_[DEVICE_VALUES]) {
        auto it = values_[EDITED_VALUES].find(key);
        if (it != values_[EDITED_VALUES].end() && it->second != value) changed.emplace(key, it->second);
    }
    return changed;
}

void KxFactorySettings::normalise(Map map) {
    const bool fullLayout = canEditLayout();
    std::lock_guard lock(mutex_);
    Params& values = values_[map];
    auto convert = [&](const std::string& key, auto how) {
        auto it = values.find(key);
        if (it != values.end()) it->second = how(it->second);
    };
    auto decimalInt = [](const std::string& v) {
        return utils::toString(static_cast<int32_t>(textToInt(v)));
    };
    auto decimalNumber = [](const std::string& v) { return toDecimalNumber(utils::safeStof(v, 0.0f)); };
    if (fullLayout) {
        // With the full layout, the numbers are kept decimal, e.g. "0x00000090" becomes "144".
        convert("buf-sz", decimalInt);
        convert("pfwv", decimalInt);
        for (const char* key : VOLTAGE_KEYS) convert(key, decimalNumber);
        for (int n = 0; n < 2; ++n) {
            convert(makeStripKey(n, "sz"), decimalInt);
            for (int i = 0; i < 16; ++i)
                for (const char* name : {"vmn", "vmf", "vmt"})
                    convert(makeStripIndexKey(n, i, name), decimalInt);
        }
        return;
    }
    for (auto& [key, value] : values) {
        if (key == "ustr" || key == "pfwv" || key == "tmax" || isVoltageKey(key)) continue;
        // Otherwise every other value without "0x" becomes a hex word, e.g. "144" becomes
        // "0x00000090".
        if (value.find("0x") == std::string::npos) value = toHexWord(utils::safeStoul(value, 0));
    }
    for (const char* key : VOLTAGE_KEYS) {
        convert(key, [](const std::string& v) {
            // Voltages are rounded to one decimal place: "3.74" becomes "3.7".
            const float rounded = std::round(utils::safeStof(v, 0.0f) * 10.0f) / 10.0f;
            return toDecimalNumber(rounded);
        });
    }
}

// ---- the file text -------------------------------------------------------------------------------------

std::string KxFactorySettings::toText() const {
    std::string text;
    // One "key:value" line ending in CR LF per edited parameter, the form loadFromText reads back.
    for (const auto& [key, value] : getParams(EDITED_VALUES)) text += key + ":" + value + "\r\n";
    return text;
}

void KxFactorySettings::loadFromText(const std::string& text) {
    for (const std::string& line : utils::split(text, "\r\n")) {
        const auto pieces = utils::split(line, ":");
        // A line that does not split into exactly two pieces, such as an empty line or a value
        // containing ':', is skipped; unknown keys are ignored by setParam.
        if (pieces.size() == 2) setParam(pieces[0], pieces[1]);
    }
    normalise(EDITED_VALUES);
}

std::string KxFactorySettings::loadFromTextChecked(const std::string& text) {
    // The snapshot restores the whole edited map when the file holds a value out of range; the
    // problem text is returned, and an empty text means the file was taken.
    const Params before = getParams(EDITED_VALUES);
    loadFromText(text);
    std::string problem = rangeProblem(EDITED_VALUES);
    if (!problem.empty()) setEditedParams(before);
    return problem;
}

// ---- named parameters ----------------------------------------------------------------------------------

std::string KxFactorySettings::makeStripKey(int strip, const std::string& name) {
    // makeStripKey(0, "sz") gives "ls0-sz"; makeStripIndexKey(1, 2, "vmn") gives "ls1-vmn.2".
    return "ls" + std::to_string(strip) + "-" + name;
}

std::string KxFactorySettings::makeStripIndexKey(int strip, int index, const std::string& name) {
    return makeStripKey(strip, name) + "." + std::to_string(index);
}

int KxFactorySettings::getStripCount() const {
    for (int n = 0; n < 3; ++n)
        if (getStripSize(n) <= 0) return n;
    return 3;
}

int KxFactorySettings::getVmnCount(int strip) const {
    for (int i = 0; i < 16; ++i)
        if (getVmn(strip, i) <= 0) return i;
    return 16;
}

int KxFactorySettings::getStripSize(int strip) const {
    return getEditedInt(makeStripKey(strip, "sz"));
}

int KxFactorySettings::getStripConfig(int strip) const {
    return getParamByte(makeStripKey(strip, "cfg"), 0);
}

int KxFactorySettings::getVmn(int strip, int index) const {
    return getEditedInt(makeStripIndexKey(strip, index, "vmn"));
}

int KxFactorySettings::getVmf(int strip, int index) const {
    return getEditedInt(makeStripIndexKey(strip, index, "vmf"));
}

int KxFactorySettings::getVmt(int strip, int index) const {
    return getEditedInt(makeStripIndexKey(strip, index, "vmt"));
}

void KxFactorySettings::setStripSize(int strip, int value) {
    setParamDecimal(makeStripKey(strip, "sz"), value);
}

void KxFactorySettings::setVmn(int strip, int index, int value) {
    setParamDecimal(makeStripIndexKey(strip, index, "vmn"), value);
}

void KxFactorySettings::setVmf(int strip, int index, int value) {
    setParamDecimal(makeStripIndexKey(strip, index, "vmf"), value);
}

void KxFactorySettings::setVmt(int strip, int index, int value) {
    setParamDecimal(makeStripIndexKey(strip, index, "vmt"), value);
}

void KxFactorySettings::setStripType(int strip, int type) {
    const std::string key = makeStripKey(strip, "tp");
    // Both halves are changed only when the key already has an edited value: the high half is set
    // to 2 and the low half to the type.
    setParamHigh16(key, 2);
    setParamLow16(key, type);
}

void KxFactorySettings::setStripConfig(int strip, int value) {
    const std::string key = makeStripKey(strip, "cfg");
    // Byte 0 takes the value and byte 1 is set to 2; the other bytes keep what the prop reported.
    setParamByte(key, 0, value);
    setParamByte(key, 1, 2);
}

void KxFactorySettings::setBrightness(int level) {
    setParamByte("brcfg", 0, level);
    // Byte 1 gets half the level: level 200 writes 0xC8 into byte 0 and 0x64 into byte 1.
    setParamByte("brcfg", 1, level / 2);
}

std::string KxFactorySettings::getUserString(Map map) const {
    // Characters outside ASCII are shown as '?'.
    return utils::replaceNonAscii(getValue("ustr", map), '?');
}

int KxFactorySettings::getBufferSize(Map map) const {
    return getParamInt("buf-sz", map == EDITED_VALUES);
}

float KxFactorySettings::getVmin(Map map) const {
    return utils::safeStof(getValue("vmin", map), 0.0f);
}

float KxFactorySettings::getVmax(Map map) const {
    return utils::safeStof(getValue("vmax", map), 0.0f);
}

}  // namespace bw
