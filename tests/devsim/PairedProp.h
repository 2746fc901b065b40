#pragma once
// One prop paired with a simulated remote controller: a KX prop (KxProp) plus what the remote knows
// about it over the radio: its address ("DA"), its position in the group ("LA"), link quality, supply
// voltage or battery, temperature, reachability and the identity it reports ("ginfo").
//
// A plain value without a lock; the remote simulator guards it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "comm/ZeqCommand.h"
#include "devsim/KxProp.h"

namespace bw::devsim {

class PairedProp {
public:
    struct Options {
        KxProp::Options prop;
        std::string address = "5A0001";  // radio address, hexadecimal text
        int localAddress = 1;            // position in the group; addressed as 2^position in group mode
        std::string hardware = "KX2";
        std::string firmwareDate = "20200520120000";  // the "DT" text of its "ginfo" answer
        bool online = true;
        uint32_t vcc = 262144;  // supply voltage, 16.16 fixed point (4.0 V)
        int battery = 80;       // percent
        int temperature = 100;  // quarter degrees Celsius
        int linkMasterToSlave = 60;
        int linkSlaveToMaster = 58;
    };

    explicit PairedProp(Options options);

    KxProp& prop() { return prop_; }
    const KxProp& prop() const { return prop_; }
    const Options& options() const { return options_; }
    const std::string& address() const { return options_.address; }
    int localAddress() const { return options_.localAddress; }
    void setLocalAddress(int position) { options_.localAddress = position; }
    bool online() const { return options_.online; }
    void setOnline(bool online) { options_.online = online; }
    // The "DT" text of its "ginfo" answer, as after a firmware update.
    void setFirmwareDate(std::string date) { options_.firmwareDate = std::move(date); }
    // "IG---+" while reachable, "IG---x" when not.
    std::string flags() const;

    // The "GRP" line of a "glist" answer; `battery` chooses "BAT" (newer remotes) over "VCC".
    std::string groupLine(bool battery) const;
    // The "INF" line of a "ginfo" answer; `full` (newer remotes) adds name, product id, user string and
    // buffer size.
    std::string infoLine(bool full) const;

    // Old remotes write a show as Base64 record blocks into a buffer and commit it to a bank.
    void clearRecords() { records_.clear(); }
    // Base64 of records, 16 characters each, words most significant byte first; false when malformed.
    bool writeRecords(std::size_t first, const std::string& base64);
    // Stores the buffered records as the show of `bank` (0..3), named by the show's name record.
    void commitRecords(int bank);
    const std::vector<ZeqCommand>& records() const { return records_; }

    // The show of a bank read back as Zeq records (12 bytes each, little-endian words).
    std::vector<ZeqCommand> zeqRecords(int bank) const;

private:
    Options options_;
    KxProp prop_;
    std::vector<ZeqCommand> records_;
};

}  // namespace bw::devsim
