// Device answers: whatever a prop or a remote controller sends, the readers of its answers keep their
// promises. The first byte picks the reader, the rest is the answer:
// 0 a remote's answer (its lines, the identity line, the paired-prop list merged into a list, a bank
//   list read by a paired prop), 1 a KX2 identification and bank list, 2 a QPOI identification, bank
//   list and memory answer, 3 configuration pairs (a "cp" answer and an old "gskcfg" answer), the "cp"
//   answer also as a KX2 prop on USB sends it, loaded and handed to the configurator's controller, 4 a
//   boot loader's answers to firmware records (the QPOI chip's and the remote's, the byte 0xFF cutting
//   the answer into the pieces the reads find) and a remote's "minfo" line in its boot loader.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "comm/BootAnswer.h"
#include "comm/CommUtils.h"
#include "comm/Kx2Device.h"
#include "comm/KxFirmware.h"
#include "comm/KxMainVariables.h"
#include "comm/QpoiDevice.h"
#include "comm/RemoteCmdList.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/RemoteDevice.h"
#include "comm/RemoteFactorySettings.h"
#include "comm/RemoteUpdater.h"
#include "comm/SlaveDevice.h"
#include "comm/SlaveList.h"
#include "comm/UsbFactorySettings.h"
#include "dialogs/ConfigParamControl.h"

namespace {

using bw::fuzz::require;

void remoteAnswer(const std::string& answer, bool broadcast) {
    const bw::RemoteCmdList list("glist", answer);
    require(!(list.answered && list.noAnswer), "an answer both answered and missing");
    require(!list.ok || list.answered, "an ok answer that did not end");
    if (const auto count = bw::RemoteDevice::pairedCount(list.getLine("INF")))
        require(*count <= bw::SlaveList::MAX_PROPS, "a paired count past the list's bound");

    auto firmware = std::make_shared<bw::KxFirmware>();
    firmware->setMode(broadcast ? "B" : "G");
    auto queue = std::make_shared<bw::RemoteCmdQueue>(nullptr, nullptr, firmware);
    auto slaves = std::make_shared<bw::SlaveList>(nullptr, queue);
    const auto lines = list.getSlaveLines();
    slaves->update(lines);
    slaves->update(lines);  // the same list again changes nothing
    const auto all = slaves->getAllSlaves();
    require(all.size() <= bw::SlaveList::MAX_PROPS, "a paired-prop list past its bound");
    std::set<std::string> addresses;
    for (const auto& s : all) {
        require(!s->getAddress().empty(), "a paired prop without an address");
        require(addresses.insert(s->getAddress()).second, "a paired prop listed twice");
    }
    std::set<std::string> uids;
    for (const auto& s : slaves->getUploadSlaves())
        require(uids.insert(s->getUid()).second, "two upload targets with one address");
    if (!all.empty()) all.front()->parseBanks(list);
}

void kx2Answer(const std::string& answer) {
    const bw::Kx2Device device(nullptr, answer, nullptr);
    (void)device.getHardware();
    bw::KxMainVariables state;
    bw::Kx2Device::parseBankList(answer, state);
}

void qpoiAnswer(const std::string& answer) {
    const bw::QpoiDevice device(nullptr, answer, nullptr);
    (void)device.getModelName();
    (void)bw::QpoiDevice::parseBankList(answer);
    if (const auto memory = bw::QpoiDevice::parseMemory(answer))
        require(memory->bankSizes.size() <= 4, "more than four bank sizes");
}

// The configurator over what a KX2 prop on USB answers to "cp": a load refused for a reason, or
// values the controller computes with and writes back without leaving their bounds.
void configuratorAnswer(const std::string& answer) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string problem = bw::UsbFactorySettings::readParamList(answer, pairs);
    require(problem.empty() != pairs.empty(), "a parameter list both read and refused");
    if (!problem.empty()) return;
    auto settings = std::make_shared<bw::UsbFactorySettings>(nullptr);
    if (!settings->setFromPairs(pairs)) {
        require(!settings->isLoaded() && !settings->getLoadError().empty(), "a refused load without reason");
        return;
    }
    bw::ConfigParamControl control(settings);
    control.reloadFromSettings();
    control.settle();
    using bw::KxFactorySettings;
    require(control.bufferSize <= KxFactorySettings::MAX_LED_COUNT, "a buffer past its bound");
    for (const auto& output : control.outputs) {
        for (const auto& segment : output->segments) {
            // -1: an address the prop did not report.
            for (int address : {segment->start, segment->end})
                require(address >= -1 && address <= KxFactorySettings::MAX_LED_ADDRESS,
                        "an address past its bound");
            require(segment->leds > 0 && segment->leds <= KxFactorySettings::MAX_LED_COUNT,
                    "a segment past its bound");
        }
    }
    require(settings->rangeProblem(KxFactorySettings::EDITED_VALUES).empty(),
            "edited values past their bounds");
}

void configAnswer(const std::string& answer) {
    auto firmware = std::make_shared<bw::KxFirmware>();
    auto queue = std::make_shared<bw::RemoteCmdQueue>(nullptr, nullptr, firmware);
    auto settings = std::make_shared<bw::RemoteFactorySettings>(queue, [] { return std::string("2"); });
    settings->setProductIdGetter([] { return std::string("F020"); });
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& line : bw::utils::split(answer, "\r\n")) {
        const auto pieces = bw::utils::split(line, ":");
        if (pieces.size() >= 2) pairs.emplace_back(pieces[0], pieces[1]);
    }
    settings->setFromPairs(pairs);
    settings->readOldConfig(bw::RemoteCmdList("gskcfg 2,00A1B2,1,7,3", answer));
    configuratorAnswer(answer);
}

// The pieces the reads of a boot loader's answer find, cut at the byte 0xFF.
std::vector<std::string> pieces(const std::string& answer) {
    std::vector<std::string> out(1);
    for (const char c : answer) {
        if (static_cast<unsigned char>(c) == 0xFF)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

void bootAnswer(const std::string& answer) {
    const std::vector<std::string> reads = pieces(answer);
    std::string joined;
    for (const auto& r : reads) joined += r;
    for (const auto errorLines : {bw::BootAnswer::ErrorLines::REFUSE, bw::BootAnswer::ErrorLines::CHATTER}) {
        bw::BootAnswer reader(errorLines);
        bw::BootAnswer::Verdict verdict = bw::BootAnswer::Verdict::PENDING;
        for (const auto& r : reads) {
            const auto before = verdict;
            verdict = reader.feed(r);
            require(before == bw::BootAnswer::Verdict::PENDING || verdict == before ||
                        verdict == bw::BootAnswer::Verdict::UNASKED,
                    "a boot loader's verdict changed other than to unasked");
        }
        require(reader.chatterLines() <= bw::BootAnswer::MAX_CHATTER + 1, "chatter counted past its bound");
        if (verdict == bw::BootAnswer::Verdict::ACKNOWLEDGED) {
            // Taken only when the bytes end with the one "OK" line.
            const auto line = joined.rfind("OK");
            require(line != std::string::npos && joined.find('\n', line) == joined.size() - 1,
                    "an acknowledgement with bytes after it");
        }
        if (verdict == bw::BootAnswer::Verdict::REFUSED)
            require(errorLines == bw::BootAnswer::ErrorLines::REFUSE, "a refusal where E lines are chatter");
    }

    // The remote's wait, with the reads above and a clock that runs out after them.
    std::size_t read = 0;
    int ticks = 0;
    std::string pending;
    using Clock = bw::RemoteUpdater::Clock;
    const auto result = bw::RemoteUpdater::awaitAcknowledgement(
        [&] { return read < reads.size() ? reads[read++] : std::string(); },
        [&] {
            return Clock::time_point{} +
                   std::chrono::milliseconds(++ticks > static_cast<int>(reads.size()) ? 1000 : 0);
        },
        Clock::time_point{}, std::chrono::milliseconds(100), pending);
    require(!(result.acknowledged && result.unasked), "an acknowledgement that came unasked");

    // A boot loader's text on a page or in the log has no control byte left.
    for (const char c : bw::utils::escapeControlBytes(answer))
        require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control byte left unescaped");

    bw::RemoteUpdater updater(bw::RemoteUpdater::Links{});
    const std::string line = reads.front();
    updater.testBootResponse("minfo", line);
    require(
        updater.bootMode == (line == "BO\r\n" || line == "E1\r\n" || line == "E2\r\n" || line == "E4\r\n"),
        "boot mode from another answer than the boot loader's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bw::fuzz::quietLogs();
    if (size == 0) return 0;
    const std::string answer(bw::fuzz::text(data + 1, size - 1));
    switch (data[0] % 6) {
        case 0:
            remoteAnswer(answer, false);
            break;
        case 1:
            remoteAnswer(answer, true);
            break;
        case 2:
            kx2Answer(answer);
            break;
        case 3:
            qpoiAnswer(answer);
            break;
        case 4:
            configAnswer(answer);
            break;
        default:
            bootAnswer(answer);
            break;
    }
    return 0;
}
