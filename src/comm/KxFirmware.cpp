/*
 * Keeps the remote's firmware date atomic and its pairing mode behind mutex_, so any thread may
 * read either.
 */
#include "comm/KxFirmware.h"

#include "comm/CommUtils.h"

namespace bw {

void KxFirmware::setDate(const std::string& text) {
    date = utils::safeStoi(text, 0);
}

std::string KxFirmware::getMode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

void KxFirmware::setMode(const std::string& mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

bool KxFirmware::isBroadcast() const {
    // Only the exact text "B" counts.
    return getMode() == "B";
}

}  // namespace bw
