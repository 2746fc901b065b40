/*
 * Splits one answer line at '>' into prefix and body, then splits the body into key/value items.
 * Lookups scan those items and convert the values, using 0 as the fallback.
 */
#include "comm/RemoteCmdLine.h"

#include <sstream>

#include "comm/CommUtils.h"
#include "kit/Log.h"

namespace bw {

RemoteCmdLine::RemoteCmdLine(const std::string& line) : raw(line) {
    std::tie(prefix, body) = utils::splitKeyValue(line, '>');
    // A "CFG" body is stored whole and is never split into items.
    if (prefix == "CFG") {
        cfgBody = body;
        return;
    }
    // Pieces are split at ';', then each piece at ':', and kept in their original order.
    for (const std::string& piece : utils::split(body, ";"))
        items.push_back(utils::splitKeyValue(piece, ':'));
}

std::string RemoteCmdLine::getValue(const std::string& key) const {
    for (const auto& [k, v] : items) {
        // Only the first matching key counts, so later duplicates are ignored.
        if (k == key) return v;
    }
    return {};
}

float RemoteCmdLine::getFloat(const std::string& key) const {
    return utils::safeStof(getValue(key), 0.0f);
}

uint32_t RemoteCmdLine::getHex(const std::string& key) const {
    return utils::safeStoul(getValue(key), 0, nullptr, 16);
}

uint32_t RemoteCmdLine::getUint(const std::string& key) const {
    return utils::safeStoul(getValue(key), 0, nullptr, 10);
}

void RemoteCmdLine::print() const {
    std::ostringstream out;
    out << prefix << " - ";
    for (const auto& [k, v] : items) out << " | " << k << " : " << v;
    KIT_LOG_INFO(out.str());
}

}  // namespace bw
