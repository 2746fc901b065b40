#include "comm/KxFactorySettings.h"

#include "comm/CommUtils.h"
#include "utils/TextUtils.h"

namespace bw {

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
    return it == values_[map].end() ? std::string() : it->second;
}

void KxFactorySettings::setValue(const std::string& key, const std::string& value, Map map) {
    std::lock_guard lock(mutex_);
    values_[map][key] = value;
}

int KxFactorySettings::getBufferSize(Map map) const {
    const std::string value = getValue("buf-sz", map);
    return value.empty() ? -1 : utils::safeStoi(value, -1);
}

std::string KxFactorySettings::getParamBytes(const std::string& key, Map map) const {
    const std::string value = getValue(key, map);
    const bool hex = value.find("0x") != std::string::npos;
    const uint32_t word = utils::safeStoul(value, 0, nullptr, hex ? 16 : 10);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((word >> (24 - 8 * i)) & 0xff);
    return bytes;
}

std::string KxFactorySettings::getUserString(Map map) const {
    return utils::replaceNonAscii(getValue("ustr", map), '?');
}

}  // namespace bw
