#include "comm/UsbFactorySettings.h"

#include <utility>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/CommUtils.h"

namespace bw {

namespace {

bool endsWithOk(const std::vector<std::string>& pieces) {
    return !pieces.empty() && pieces.back() == "OK";
}

}  // namespace

UsbFactorySettings::UsbFactorySettings(std::shared_ptr<AbstractSerial> port) : port_(std::move(port)) {}

void UsbFactorySettings::openConfig() {
    if (!port_) return;
    bool open = endsWithOk(utils::split(port_->sendCommandWaitOk("clf"), "\r\n"));
    if (!open) open = endsWithOk(utils::split(port_->sendCommandWaitOk("cld"), "\r\n"));
    setConfigOpen(open);
}

void UsbFactorySettings::readParam(const std::string& key) {
    if (!port_ || !isConfigOpen()) return;
    const auto pieces = utils::split(port_->sendCommandWaitOk("cr " + key), "\r\n");
    if (pieces.size() == 2 && pieces[1] == "OK") setValue(key, pieces[0]);
}

}  // namespace bw
