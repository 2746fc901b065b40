/*
 * Builds the lines a remote reports about one paired prop and turns old remotes' Zeq record
 * batches into bank bytes of the wrapped KxProp and back. writeRecords decodes Base64 into a
 * record buffer that persists until clearRecords, commitRecords stores that buffer as a bank's
 * show, and zeqRecords reads a bank back as records.
 */
#include "devsim/PairedProp.h"

#include "comm/CommUtils.h"

namespace bw::devsim {

// prop_ is built from options_.prop, which works because options_ is declared, and so initialized,
// before prop_.
PairedProp::PairedProp(Options options) : options_(std::move(options)), prop_(options_.prop) {}

std::string PairedProp::flags() const {
    return options_.online ? "IG---+" : "IG---x";
}

std::string PairedProp::groupLine(bool battery) const {
    std::string line = "GRP>R:s;LA:" + std::to_string(options_.localAddress) + ";DA:" + options_.address +
                       ";RSSm2s:" + std::to_string(options_.linkMasterToSlave) +
                       ";RSSs2m:" + std::to_string(options_.linkSlaveToMaster);
    line += battery ? ";BAT:" + std::to_string(options_.battery) : ";VCC:" + std::to_string(options_.vcc);
    line += ";Temp:" + std::to_string(options_.temperature) + ";FL:" + flags() + ";NMIS:0";
    return line;
}

std::string PairedProp::infoLine(bool full) const {
    std::string line = "INF>HW:" + options_.hardware + ";DT:" + options_.firmwareDate;
    if (full) {
        line += ";UN:" + prop_.name() + ";PD:" + prop_.options().pid + ";NM:" + prop_.param("ustr") +
                ";SZ:" + prop_.param("buf-sz");
    }
    return line;
}

bool PairedProp::writeRecords(std::size_t first, const std::string& base64) {
    // Each record is 16 Base64 characters holding 12 bytes, three 32-bit words; 48 characters
    // write records first..first+2. A bad block returns false after the earlier ones were already
    // written.
    if (base64.empty() || base64.size() % 16 != 0) return false;
    for (std::size_t i = 0; i < base64.size() / 16; ++i) {
        const std::vector<uint8_t> bytes = utils::base64DecodeUint8(base64.substr(i * 16, 16));
        if (bytes.size() < 12) return false;
        uint32_t words[3] = {};
        for (int w = 0; w < 3; ++w) {
            for (int b = 0; b < 4; ++b) words[w] = (words[w] << 8) | bytes[w * 4 + b];
        }
        // Writing past the end grows the buffer, so any gap holds default records.
        if (records_.size() <= first + i) records_.resize(first + i + 1);
        records_[first + i] = ZeqCommand{words[0], words[1], words[2]};
    }
    return true;
}

void PairedProp::commitRecords(int bank) {
    std::string bytes;
    for (const ZeqCommand& record : records_) {
        const auto b = record.toBytes();
        bytes.append(b.begin(), b.end());
    }
    std::string name;
    // The name comes from the second 12-byte record (bytes 12..23), up to its first zero byte.
    if (bytes.size() >= 24) {
        for (std::size_t i = 12; i < 24 && bytes[i] != '\0'; ++i) name += bytes[i];
    }
    // The uid follows the bank number: bank 0 becomes "zeq1".
    prop_.storeShow(bank, "zeq" + std::to_string(bank + 1), name, bytes);
}

std::vector<ZeqCommand> PairedProp::zeqRecords(int bank) const {
    std::vector<ZeqCommand> records;
    const KxProp::Show* show = prop_.bankShow(bank);
    if (!show) return records;
    const std::string& bytes = show->bytes;
    // Trailing bytes short of a full record are ignored; bytes are read from 3 down so each word
    // is little-endian.
    for (std::size_t at = 0; at + 12 <= bytes.size(); at += 12) {
        uint32_t words[3] = {};
        for (int w = 0; w < 3; ++w) {
            for (int b = 3; b >= 0; --b)
                words[w] = (words[w] << 8) | static_cast<uint8_t>(bytes[at + w * 4 + b]);
        }
        records.push_back(ZeqCommand{words[0], words[1], words[2]});
    }
    return records;
}

}  // namespace bw::devsim
