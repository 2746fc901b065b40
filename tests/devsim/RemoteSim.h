#pragma once
// A wireless remote controller on a USB serial port, with the props paired with it.
//
// Every command ends in exactly "\n" and is recorded as received. The answer is the echo of the
// command, data lines "PFX>" with items
// "key:value" separated by ";", and a prompt: "CMD>OK", or "CMD>" with an error text ("Error 1"
// unknown or refused command, "Error 2" no such prop or prop unreachable, "Error 3" no show file
// open, "Error 4" bad data, "Error 8" bad arguments, or "Error " and the prop's own error number for
// a passed-on command). The old configuration request "gskcfg" is answered by a "CFG>" line instead.
//
// The firmware date ("DT") decides which commands and forms the remote knows: the first generation (up
// to 20180813) takes "sstart", "lstop", "gmute <mask>,1", "slist", "gskcfg" and the record upload, and
// no "dcmd" or "splay"; later remotes the reverse ("gmute 1"); from 20210721 show blocks may hold 512
// bytes instead of 128; from 20210803 pairing is "gadd b<digit>" or "gadd g<digit>" and "ginfo" carries
// name, product id, user string and buffer size. A command it does not know gets "CMD>Error 1". One
// prop's group address is its bit as a signed 32-bit decimal. While pairing, each answering prop
// reports itself once with an unasked group line.
//
// Commands: "minfo", "glist" [uid], "gname" uid[,name], "gid", "ginfo", "gping", "lstop", "gmute",
// "goff", "gadd", "gstop", "grem", "mset", "moff", "splay", "sstart", "sstop", "dcmd" uid,command
// (a prop's own command; its answer lines come back as "DCR>" lines), "hswr" (show files: create,
// blocks at byte offsets answered with "HKX>R:<next offset>;S:<file size>", state "s", close "h"),
// "slist", the old record upload "ldson", "ldsclear", "ldswrite", "ldsupdate", "ldsoff", "loprc",
// "gskcfg", and the paired-prop firmware update "ufwon", "ufwcmd" and "ufwoff" ("UFW>" value lines).
//
// Boot mode (the remote's boot loader, entered by hand): "minfo" and any other text is answered with
// its short code alone ("BO\r\n", or "E1", "E2", "E4"); Intel HEX records ended by "\r" are answered
// "OK\r\n" when valid and in place, "ER\r\n" when not (a bad check byte, a malformed record, anything
// after the end record); "=r" restarts the application, with the firmware date the flashed image
// names (firmwareMarkIn) when it names one. The image counts as flashed once its end record was
// acknowledged.
//
// The paired-prop firmware update follows the prop's boot loader: search ("ufwcmd 0,0"), connect (1),
// processor id (9), boot loader version (10), application address (4), prepare (3, after the address),
// data blocks (8, in address order, Base64 of at most 192 bytes; the last block may be written again
// at its address, as a program does that did not hear its acknowledgement), test start (5) and result
// (6). A test that passes installs the image: a boot loader updater the prop was given changes its
// processor id and boot loader version and restarts it (it must be connected again); any other image
// becomes its application.
//
// A prop is addressed by its group bit (decimal 2^position) in group mode and by its radio address
// in broadcast mode. Every member may be called from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/DeviceSim.h"
#include "devsim/PairedProp.h"

namespace bw::devsim {

class RemoteSim final : public DeviceSim {
public:
    struct Options {
        std::string hardware = "KXR2";
        int firmwareDate = 20210803;  // yyyymmdd, reported in "DT"
        bool broadcast = false;       // pairing mode "B" (else "G")
        std::string masterAddress = "00A1B2";
        std::string voltage = "4.10";
        int props = 2;  // props paired at the start (see defaultProp)
    };

    // The prop in update mode that the paired-prop firmware update finds.
    struct UpdateTarget {
        uint32_t uid = 0x1A2B3C;
        uint32_t cpuId = 0x410CC200;
        uint32_t bootloaderVersion = 0x0102;
        uint32_t appAddress = 0x08004000;
        std::string testResult = "0x90";
        // The text the search is answered with; "" for the identifier in hexadecimal. A prop whose radio
        // garbles its identifier sends other bytes.
        std::string searchAnswer;
        // The radio address of the paired prop this is, whose reported firmware date an installed
        // application changes when the image names one (firmwareMarkIn); "" for none.
        std::string propAddress;
        // Images that are boot loader updaters for this prop and what the prop reports once one of
        // them is installed.
        struct BootloaderUpdater {
            std::string image;
            uint32_t cpuIdAfter = 0;
            uint32_t bootloaderVersionAfter = 0;
        };
        std::vector<BootloaderUpdater> bootloaderUpdaters;
    };

    struct ShowCommand {
        std::string command;  // "splay", "sstart" or "sstop"
        std::string arguments;
    };

    RemoteSim() : RemoteSim(Options{}) {}
    explicit RemoteSim(Options options);
    ~RemoteSim() override;

    // The options of the n-th default prop (0-based): address "5A00" + n + 1 in hex, position n + 1,
    // a KX2 prop "F020" named "Prop <n + 1>".
    static PairedProp::Options defaultProp(int n);

    // Paired props (copies) and changes to them.
    std::vector<PairedProp> props() const;
    std::optional<PairedProp> findProp(const std::string& address) const;
    void addProp(PairedProp::Options options);
    void setPropOnline(const std::string& address, bool online);
    void editProp(const std::string& address, const std::function<void(PairedProp&)>& edit);
    // A prop that answers the next pairing ("gadd") and joins the group at "gstop".
    void addPairingCandidate(PairedProp::Options options);

    std::string state() const;               // "idle", "pair", "show"
    uint32_t groupMask() const;              // the "SB" bits of the paired props
    std::vector<std::string> pings() const;  // the address argument of every "gping"
    std::vector<ShowCommand> showCommands() const;
    int resets() const;
    // Blackouts ("gmute") accepted: every paired prop was told to go dark.
    int blackouts() const;

    // Fault: these lines (without line ends) go out before the echo of every answer, as lines left over
    // from earlier commands would.
    void setJunkBeforeEcho(std::vector<std::string> lines);

    // Fault: the next `count` show blocks ("hswr <uid>,o...") are dropped; the answer asks for the
    // same offset again.
    void dropNextBlocks(int count);

    // The remote's boot loader; `code` is its short answer to every text line ("BO", "E1", "E2", "E4").
    void enterBootMode(std::string code = "BO");
    bool inBootMode() const;
    std::vector<std::string> bootRecords() const;
    bool restarted() const;  // "=r" came
    // The flashed image: every acknowledged record followed by "\r\n", once the end record was
    // acknowledged; "" before.
    std::string bootImage() const;
    void refuseNextRecords(int count);
    // Fault: after `count` more acknowledged records the boot loader answers nothing more.
    void hangAfterRecords(int count);
    // Fault: each record is first answered with this line (without line end), then acknowledged.
    void setBootChatter(std::string line);
    // Misbehaviour: once `count` more records have been acknowledged, the boot loader sends "OK\r\n"
    // lines without a pause and never stops, asked or not.
    void streamAcknowledgementsAfter(int count);

    // The paired-prop firmware update.
    void setUpdateTarget(std::optional<UpdateTarget> target);
    bool updateModeOn() const;
    // The image bytes written with "ufwcmd 8", in address order, starting at the application address;
    // a short last block carries the zero fill of its Base64 group.
    std::string updateImage() const;
    int updateTests() const;  // "ufwcmd 6" answered
    // The application installed by a passed test ("" before); it carries the zero fill of the last
    // block's Base64 group.
    std::string installedImage() const;
    // Boot loader updaters installed by passed tests.
    int bootloaderInstalls() const;

    // Fault: the next `count` commands that begin with `prefix` are answered with their echo and data
    // lines but without a prompt.
    void dropPromptNext(std::string prefix, int count);
    // Fault: the next `count` commands that begin with `prefix` get no answer at all.
    void ignoreNext(std::string prefix, int count);
    // Misbehaviour: while pairing, the remote streams pairing reports without a pause, each from a
    // prop with a new radio address ("GRP>R:s;LA:1;DA:<new>"), for as long as it pairs.
    void floodPairing(bool flood);
    // Pairing reports sent by the flood so far.
    std::size_t pairingReportsSent() const;
    // The pairing flood runs, or the boot loader streams its acknowledgements.
    bool streaming() const override;
    // Misbehaviour: "minfo" reports this text as the number of paired props ("NS"); empty: the true
    // number.
    void setReportedPropCount(std::string text);

private:
    // The kind ("e", "i") of the show file each prop has open, by prop address.
    std::map<std::string, std::string> fileKinds_;

    void onBytes(std::string_view bytes) override;
    void onDisconnected() override;
    void onTick() override;
    void handleCommand(const std::string& line);
    void handleBootLine(const std::string& line);
    void handleUpdate(const std::string& line, const std::string& arguments);
    void reply(const std::string& echo, const std::vector<std::string>& lines, const std::string& prompt);
    // Uses up one of the rules whose prefix begins the command; with mutex_ held.
    static bool takeRule(std::vector<std::pair<std::string, int>>& rules, const std::string& command);
    PairedProp* resolve(const std::string& uid);
    // Whether this remote's firmware generation knows the command (in this form).
    bool knows(const std::string& word, const std::string& arguments) const;
    // A group mask (group mode) or "0" or a prop's radio address (broadcast mode).
    bool isAddress(const std::string& text) const;
    bool isShowCommand(const std::string& word, const std::vector<std::string>& args) const;
    std::string firmwareText() const;
    uint32_t currentMask() const;  // with mutex_ held
    bool newRemote() const { return options_.firmwareDate >= 20210803; }

    Options options_;
    std::vector<PairedProp> props_;
    std::vector<PairedProp> candidates_;
    std::string state_ = "idle";
    std::vector<std::string> pings_;
    std::vector<ShowCommand> shows_;
    int resets_ = 0;
    int blackouts_ = 0;
    int dropBlocks_ = 0;
    std::vector<std::string> junk_;
    std::string input_;

    bool boot_ = false;
    std::string bootCode_;
    bool restarted_ = false;
    std::vector<std::string> bootRecords_;
    bool bootEnded_ = false;
    int refuseRecords_ = 0;
    int hangAfter_ = -1;
    int streamAfter_ = -1;         // records still acknowledged before the stream; -1: no stream
    std::size_t streamBytes_ = 0;  // stream bytes handed to the endpoint
    std::string bootChatter_;
    std::vector<std::pair<std::string, int>> dropPrompt_;
    std::vector<std::pair<std::string, int>> ignore_;

    std::optional<UpdateTarget> target_;
    bool updateMode_ = false;
    bool targetConnected_ = false;
    std::map<uint32_t, std::string> image_;
    bool appAddressRead_ = false;
    bool erased_ = false;
    bool imageClosed_ = false;
    bool checked_ = false;
    uint32_t nextBlock_ = 0;
    std::optional<uint32_t> lastBlock_;
    int tests_ = 0;
    std::string installed_;
    int bootloaderInstalls_ = 0;
    bool flood_ = false;
    std::size_t floodReports_ = 0;
    std::size_t floodBytes_ = 0;  // flood bytes handed to the endpoint
    std::string reportedCount_;
};

}  // namespace bw::devsim
