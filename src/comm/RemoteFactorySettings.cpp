#include "comm/RemoteFactorySettings.h"

#include <sstream>
#include <utility>
#include <vector>

#include "comm/CommUtils.h"
#include "comm/RemoteCmdQueue.h"
#include "kit/Log.h"

namespace bw {

RemoteFactorySettings::RemoteFactorySettings(std::shared_ptr<RemoteCmdQueue> queue, UidGetter uid)
    : queue_(queue), uid_(std::move(uid)) {}

RemoteCmd::AnswerCallback RemoteFactorySettings::bind(
    void (RemoteFactorySettings::*handler)(const RemoteCmdList&)) {
    return [weak = weak_from_this(), handler](RemoteCmdList answer) {
        if (const auto self = weak.lock()) ((*self).*handler)(answer);
    };
}

std::string RemoteFactorySettings::makeCommand(const std::string& command) const {
    return "dcmd " + uid_() + "," + command;
}

void RemoteFactorySettings::openConfig() {
    const auto queue = queue_.lock();
    if (!queue) return;
    setConfigOpen(false);
    queue->addUniqueCommand(makeCommand("fc0"), 1);
    queue->addCommandWithCallbackAlways(makeCommand("clf"), bind(&RemoteFactorySettings::onAnswer), 1);
}

void RemoteFactorySettings::onAnswer(const RemoteCmdList& answer) {
    const auto queue = queue_.lock();
    if (!queue) return;
    if (answer.commandContains(makeCommand("clf"))) {
        if (answer.ok) {
            setConfigOpen(true);
        } else {
            queue->addCommandWithCallbackAlways(makeCommand("cld"), bind(&RemoteFactorySettings::onAnswer),
                                                1);
        }
    }
    if (answer.commandContains(makeCommand("cld"))) {
        if (answer.ok) {
            setConfigOpen(true);
        } else {
            KIT_LOG_WARNING("Opening the configuration failed: " << answer.command);
            setConfigOpen(false);
        }
    }
}

void RemoteFactorySettings::readParam(const std::string& key) {
    const auto queue = queue_.lock();
    if (!queue || !isConfigOpen()) return;
    queue->addCommandWithCallbackAlways(
        makeCommand("cr " + key),
        [weak = weak_from_this()](RemoteCmdList answer) {
            const auto self = weak.lock();
            if (!self || !answer.ok) return;
            const std::string value = answer.getLine("DCR").body;
            const auto pieces = utils::split(answer.command, ",\r\n");
            if (pieces.size() == 2 && pieces[1].size() > 3) self->insertParam(pieces[1].substr(3), value);
        },
        1);
}

void RemoteFactorySettings::requestOldConfig(const std::string& command) {
    const auto queue = queue_.lock();
    if (!queue) return;
    queue->addCommandWithCallback(command, bind(&RemoteFactorySettings::readOldConfig), 1);
}

void RemoteFactorySettings::readOldConfig(const RemoteCmdList& answer) {
    const std::vector<uint8_t> bytes = utils::base64DecodeUint8(answer.getLine("CFG").cfgBody);
    const std::size_t records = bytes.size() / 6;
    if (records == 0) return;
    auto tag = [&](std::size_t r) { return (bytes[r * 6] << 8) | bytes[r * 6 + 1]; };
    auto word = [&](std::size_t r) {
        return std::vector<uint8_t>(bytes.begin() + static_cast<long>(r * 6 + 2),
                                    bytes.begin() + static_cast<long>(r * 6 + 6));
    };
    if (tag(0) == 11 && records == 3) {
        auto volts = [&](std::size_t r) {
            const auto words = utils::joinUint8toUint32(word(r));
            std::ostringstream text;
            text << static_cast<double>(static_cast<float>(words.at(0)) / 65536.0f);
            return text.str();
        };
        insertParam("vmin", volts(1));
        insertParam("vmax", volts(2));
    } else if (tag(0) == 17 && records == 8) {
        std::string name;
        for (std::size_t r = 0; r < 8; ++r) {
            for (uint8_t b : word(r)) {
                if (b == 0) {
                    insertParam("ustr", name);
                    return;
                }
                name += static_cast<char>(b);
            }
        }
    }
}

bool RemoteFactorySettings::hasBasicParams(bool needBufferSize) const {
    return !getValue("ustr").empty() && getVmin() != 0 && getVmax() != 0 &&
           (!needBufferSize || getBufferSize() != -1);
}

float RemoteFactorySettings::getVmin() const {
    return utils::safeStof(getValue("vmin"), 0.0f);
}

float RemoteFactorySettings::getVmax() const {
    return utils::safeStof(getValue("vmax"), 0.0f);
}

void RemoteFactorySettings::insertParam(const std::string& key, const std::string& value) {
    if (key.empty() || value.empty() || !getValue(key).empty()) return;
    setValue(key, value);
}

}  // namespace bw
