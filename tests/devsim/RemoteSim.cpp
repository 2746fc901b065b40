/*
 * Simulates a radio remote that a program drives over a line-based link: onBytes collects incoming
 * bytes, cuts them into lines and passes each either to handleBootLine while the boot loader is
 * active or to handleCommand otherwise. Each answer is built by reply (junk lines, echo, result
 * lines, prompt) or sent directly. The paired props, the pairing candidates, the pairing or show
 * state and the firmware-update session live in members that the public accessors read and set
 * under mutex_. Fault setters such as ignoreNext, dropPromptNext, refuseNextRecords,
 * dropNextBlocks and hangAfterRecords arm rules that the handlers consume. onTick pushes unasked
 * streams limited by how far the program has read.
 */
#include "devsim/RemoteSim.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "comm/CommUtils.h"
#include "devsim/HexRecord.h"

namespace bw::devsim {

namespace {

// Splits on every comma; with maxParts set, the last part keeps the rest, commas included. For
// example, "a,b,c,d" with maxParts 3 gives "a", "b", "c,d". An empty text gives one empty part.
std::vector<std::string> splitComma(const std::string& text, std::size_t maxParts = 0) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        // Once the part count reaches maxParts - 1, npos makes substr take everything that is left
        // and ends the loop.
        const std::size_t comma =
            maxParts && parts.size() + 1 == maxParts ? std::string::npos : text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

// Upper-case hexadecimal with no prefix or leading zeros, e.g. 255 gives "FF".
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Takes an optional "0x"/"0X", then 1 to 8 hex digits of either case, so stoul cannot exceed 32
// bits; on failure value is left unchanged.
bool parseHex(std::string text, uint32_t& value) {
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text = text.substr(2);
    if (text.empty() || text.size() > 8 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
    return true;
}

// Unsigned decimal only, with no sign; the 12-digit limit keeps stoll far from overflow.
bool parseCount(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoll(text);
    return true;
}

// A group address as the program writes it: a signed or unsigned 32-bit decimal (a mask that holds
// position 31 comes as a negative number).
bool parseMask(const std::string& text, uint32_t& mask) {
    // At most 10 digits keeps stoll in range before the bounds check.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long value = negative ? -std::stoll(digits) : std::stoll(digits);
    if (value < -2147483648LL || value > 4294967295LL) return false;
    // A negative value wraps modulo 2^32: "-1" gives 0xFFFFFFFF and "-2147483648" gives
    // 0x80000000.
    mask = static_cast<uint32_t>(value);
    return true;
}

// Reads pairs of hex digits, e.g. "0aff" appends bytes 0x0A and 0xFF. On a bad pair it returns
// false, but out keeps the bytes already appended.
bool decodeHexText(const std::string& text, std::string& out) {
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        uint32_t byte = 0;
        if (!parseHex(text.substr(i, 2), byte)) return false;
        out += static_cast<char>(byte);
    }
    return true;
}

// One record of the old configuration answer: a 16-bit tag and a 32-bit word, most significant first.
void appendConfigRecord(std::vector<uint8_t>& bytes, int tag, uint32_t data) {
    // The tag is cut to its low 16 bits, high byte first.
    bytes.push_back(static_cast<uint8_t>(tag >> 8));
    bytes.push_back(static_cast<uint8_t>(tag));
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(data >> shift));
}

}  // namespace

// Seeds options_.props default props before the endpoint starts, so the first command already sees
// them.
RemoteSim::RemoteSim(Options options) : options_(std::move(options)) {
    for (int n = 0; n < options_.props; ++n) props_.emplace_back(defaultProp(n));
    startEndpoint();
}

RemoteSim::~RemoteSim() {
    stopEndpoint();
}

// Prop n gets radio address "5A" plus four hex digits of n + 1 and local address n + 1. For
// example, n = 0 gives "5A0001", and n = 9 gives "5A000A" with local address 10.
PairedProp::Options RemoteSim::defaultProp(int n) {
    PairedProp::Options options;
    char address[16];
    std::snprintf(address, sizeof address, "5A%04X", n + 1);
    options.address = address;
    options.localAddress = n + 1;
    options.prop.name = "Prop " + std::to_string(n + 1);
    options.prop.userString = "prop" + std::to_string(n + 1);
    return options;
}

// Returns a copy made under the lock, so callers read a stable snapshot.
std::vector<PairedProp> RemoteSim::props() const {
    std::lock_guard lock(mutex_);
    return props_;
}

std::optional<PairedProp> RemoteSim::findProp(const std::string& address) const {
    std::lock_guard lock(mutex_);
    for (const PairedProp& prop : props_) {
        if (prop.address() == address) return prop;
    }
    return std::nullopt;
}

// notifyChanged runs after the lock scope ends.
void RemoteSim::addProp(PairedProp::Options options) {
    {
        std::lock_guard lock(mutex_);
        props_.emplace_back(std::move(options));
    }
    notifyChanged();
}

void RemoteSim::setPropOnline(const std::string& address, bool online) {
    editProp(address, [online](PairedProp& prop) { prop.setOnline(online); });
}

// Applies edit to every prop with that address, and calls notifyChanged even when none matched.
void RemoteSim::editProp(const std::string& address, const std::function<void(PairedProp&)>& edit) {
    {
        std::lock_guard lock(mutex_);
        for (PairedProp& prop : props_) {
            if (prop.address() == address) edit(prop);
        }
    }
    notifyChanged();
}

void RemoteSim::floodPairing(bool flood) {
    std::lock_guard lock(mutex_);
    flood_ = flood;
}

std::size_t RemoteSim::pairingReportsSent() const {
    std::lock_guard lock(mutex_);
    return floodReports_;
}

void RemoteSim::setReportedPropCount(std::string text) {
    std::lock_guard lock(mutex_);
    reportedCount_ = std::move(text);
}

void RemoteSim::streamAcknowledgementsAfter(int count) {
    std::lock_guard lock(mutex_);
    streamAfter_ = count;
}

bool RemoteSim::streaming() const {
    std::lock_guard lock(mutex_);
    // True while the pairing flood is armed during pairing, or while boot mode streams
    // acknowledgements.
    return (flood_ && state_ == "pair") || (boot_ && streamAfter_ == 0);
}

// Feeds two independent streams, each with its own byte counter measured against bytesSent. The
// boot stream sends "OK\r\n" once streamAfter_ reaches zero; the pairing flood sends fake group
// reports while state_ is "pair".
void RemoteSim::onTick() {
    // The flood runs at most this many bytes ahead of what the program has taken.
    constexpr std::size_t BACKLOG = 65536;
    // Chunks are 16384 bytes. From bytesSent 0, four ticks send 65536 bytes; the fifth finds 65536
    // not below 0 + 65536 and waits for the program to read.
    if (boot_ && streamAfter_ == 0 && streamBytes_ < bytesSent() + BACKLOG) {
        std::string chunk;
        while (chunk.size() < BACKLOG / 4) chunk += "OK\r\n";
        // std::max lifts a counter that fell behind bytesSent, so the limit is counted from what
        // was really taken.
        streamBytes_ = std::max(streamBytes_, bytesSent()) + chunk.size();
        send(chunk);
    }
    // Reached after the boot stream has had its turn in the same tick.
    if (!flood_ || state_ != "pair" || floodBytes_ >= bytesSent() + BACKLOG) return;
    std::string chunk;
    while (chunk.size() < BACKLOG / 4) {
        char address[16];
        // Each report gets a new six-digit hex address counting up from "100000"; floodReports_
        // counts every report sent.
        std::snprintf(address, sizeof address, "%06zX", 0x100000 + floodReports_++);
        chunk += std::string("GRP>R:s;LA:1;DA:") + address + "\r\n";
    }
    floodBytes_ = std::max(floodBytes_, bytesSent()) + chunk.size();
    send(chunk);
}

void RemoteSim::addPairingCandidate(PairedProp::Options options) {
    std::lock_guard lock(mutex_);
    candidates_.emplace_back(std::move(options));
}

std::string RemoteSim::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

uint32_t RemoteSim::groupMask() const {
    std::lock_guard lock(mutex_);
    return currentMask();
}

// Takes no lock itself; groupMask wraps it in one. Each prop sets bit localAddress % 32, e.g.
// locals 1 and 2 give 0x6, local 32 gives bit 0, and props sharing a bit collapse.
uint32_t RemoteSim::currentMask() const {
    uint32_t mask = 0;
    for (const PairedProp& prop : props_) mask |= 1u << (prop.localAddress() % 32);
    return mask;
}

std::vector<std::string> RemoteSim::pings() const {
    std::lock_guard lock(mutex_);
    return pings_;
}

std::vector<RemoteSim::ShowCommand> RemoteSim::showCommands() const {
    std::lock_guard lock(mutex_);
    return shows_;
}

int RemoteSim::resets() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

int RemoteSim::blackouts() const {
    std::lock_guard lock(mutex_);
    return blackouts_;
}

void RemoteSim::dropNextBlocks(int count) {
    std::lock_guard lock(mutex_);
    dropBlocks_ = count;
}

// Starts a new boot session with no records, no restart and no hang. refuseRecords_, streamAfter_
// and bootChatter_ are kept from earlier setters.
void RemoteSim::enterBootMode(std::string code) {
    std::lock_guard lock(mutex_);
    boot_ = true;
    bootCode_ = std::move(code);
    restarted_ = false;
    bootRecords_.clear();
    bootEnded_ = false;
    hangAfter_ = -1;
}

std::string RemoteSim::bootImage() const {
    std::lock_guard lock(mutex_);
    // The image exists only once an end-of-file record was accepted; records are joined with CRLF.
    if (!bootEnded_) return {};
    std::string image;
    for (const std::string& record : bootRecords_) image += record + "\r\n";
    return image;
}

// After count more accepted records the loader ignores every line; -1, as set by enterBootMode,
// never hangs because only 0 stops it and decrements stop at 0.
void RemoteSim::hangAfterRecords(int count) {
    std::lock_guard lock(mutex_);
    hangAfter_ = count;
}

void RemoteSim::setBootChatter(std::string line) {
    std::lock_guard lock(mutex_);
    bootChatter_ = std::move(line);
}

std::string RemoteSim::installedImage() const {
    std::lock_guard lock(mutex_);
    return installed_;
}

int RemoteSim::bootloaderInstalls() const {
    std::lock_guard lock(mutex_);
    return bootloaderInstalls_;
}

// The next count replies whose echo starts with prefix omit their prompt line.
void RemoteSim::dropPromptNext(std::string prefix, int count) {
    std::lock_guard lock(mutex_);
    dropPrompt_.emplace_back(std::move(prefix), count);
}

// The next count commands starting with prefix are recorded but get no answer at all.
void RemoteSim::ignoreNext(std::string prefix, int count) {
    std::lock_guard lock(mutex_);
    ignore_.emplace_back(std::move(prefix), count);
}

// The first rule whose prefix starts command uses up one count and is erased at zero; a count of 0
// or less still matches once. An empty prefix matches any command. The return right after erase
// keeps the loop from touching an invalid iterator.
bool RemoteSim::takeRule(std::vector<std::pair<std::string, int>>& rules, const std::string& command) {
    for (auto it = rules.begin(); it != rules.end(); ++it) {
        if (command.compare(0, it->first.size(), it->first) != 0) continue;
        if (--it->second <= 0) rules.erase(it);
        return true;
    }
    return false;
}

bool RemoteSim::inBootMode() const {
    std::lock_guard lock(mutex_);
    return boot_;
}

std::vector<std::string> RemoteSim::bootRecords() const {
    std::lock_guard lock(mutex_);
    return bootRecords_;
}

bool RemoteSim::restarted() const {
    std::lock_guard lock(mutex_);
    return restarted_;
}

void RemoteSim::refuseNextRecords(int count) {
    std::lock_guard lock(mutex_);
    refuseRecords_ = count;
}

// A new target must be connected again with "1" before other update commands.
void RemoteSim::setUpdateTarget(std::optional<UpdateTarget> target) {
    std::lock_guard lock(mutex_);
    target_ = std::move(target);
    targetConnected_ = false;
}

bool RemoteSim::updateModeOn() const {
    std::lock_guard lock(mutex_);
    return updateMode_;
}

std::string RemoteSim::updateImage() const {
    std::lock_guard lock(mutex_);
    std::string image;
    // Blocks are concatenated in the order image_ iterates them.
    for (const auto& [address, bytes] : image_) image += bytes;
    return image;
}

int RemoteSim::updateTests() const {
    std::lock_guard lock(mutex_);
    return tests_;
}

std::string RemoteSim::firmwareText() const {
    // For example, firmwareDate 20210721 gives "KXRM_20210721_v1".
    return "KXRM_" + std::to_string(options_.firmwareDate) + "_v1";
}

void RemoteSim::onDisconnected() {
    // Drops any partial line, so the next connection starts at a line boundary.
    input_.clear();
}

void RemoteSim::setJunkBeforeEcho(std::vector<std::string> lines) {
    std::lock_guard lock(mutex_);
    junk_ = std::move(lines);
}

// Sends, each ending in CRLF: every junk line (junk_ stays set, so every reply carries it), the
// echo, the result lines and the prompt, unless a drop-prompt rule matches. The delay comes from
// takeDelay for this echo.
void RemoteSim::reply(const std::string& echo, const std::vector<std::string>& lines,
                      const std::string& prompt) {
    std::string out;
    for (const auto& line : junk_) out += line + "\r\n";
    out += echo + "\r\n";
    for (const auto& line : lines) out += line + "\r\n";
    if (!takeRule(dropPrompt_, echo)) out += prompt + "\r\n";
    send(out, takeDelay(echo));
}

// In broadcast mode uid is a radio address; in group mode it is the prop's group bit in signed
// decimal. For example, local 3 is "8" and local 32 is "1". The pointer goes into props_ and is
// invalid after props_ changes.
PairedProp* RemoteSim::resolve(const std::string& uid) {
    for (PairedProp& prop : props_) {
        if (options_.broadcast) {
            if (prop.address() == uid) return &prop;
        } else if (uid == std::to_string(static_cast<int32_t>(1u << (prop.localAddress() % 32)))) {
            // One prop's address is its group bit as a signed 32-bit decimal: position 31 is
            // "-2147483648", never "2147483648".
            return &prop;
        }
    }
    return nullptr;
}

void RemoteSim::onBytes(std::string_view bytes) {
    // Unterminated text stays in input_ until a later call completes it.
    input_ += bytes;
    for (;;) {
        // The boot loader's records end in "\r" (its restart command "=r" in "\n"); the application's
        // commands in "\n". Nothing is stripped: a "\r" before the "\n" stays in the command, which then
        // is not one the remote knows.
        const std::size_t end = boot_ ? input_.find_first_of("\r\n") : input_.find('\n');
        if (end == std::string::npos) return;
        std::string line = input_.substr(0, end);
        input_.erase(0, end + 1);
        if (line.empty()) {
            // In application mode an empty line is still recorded; in boot mode it is dropped
            // unrecorded.
            if (!boot_) recordCommand(line);
            continue;  // an empty line is no command: no echo, no prompt
        }
        if (boot_) {
            handleBootLine(line);
        } else {
            handleCommand(line);
        }
    }
}

// Every line is recorded, even while hung. Lines starting with ':' are records answered "OK" or
// "ER"; "=r" restarts the application with no answer; any other line is answered with bootCode_.
void RemoteSim::handleBootLine(const std::string& line) {
    recordCommand(line);
    if (hangAfter_ == 0) return;  // the boot loader hangs
    // line is never empty here, because onBytes skips empty lines.
    if (line[0] == ':') {
        // Records after the end-of-file record are refused. refuseRecords_ only consumes records
        // that would otherwise be accepted.
        bool ok = !bootEnded_ && isValidHexRecord(line);
        if (ok && refuseRecords_ > 0) {
            --refuseRecords_;
            ok = false;
        }
        if (ok) {
            bootRecords_.push_back(line);
            if (isEndOfFileRecord(line)) bootEnded_ = true;
            // Only accepted records bring the hang and the acknowledgement stream closer.
            if (hangAfter_ > 0) --hangAfter_;
            if (streamAfter_ > 0) --streamAfter_;
        }
        // A set chatter line comes before each OK or ER.
        const std::string chatter = bootChatter_.empty() ? std::string() : bootChatter_ + "\r\n";
        send(chatter + (ok ? "OK\r\n" : "ER\r\n"), takeDelay(line));
        return;
    }
    if (line == "=r") {
        boot_ = false;
        restarted_ = true;
        // The application restarts with the firmware its image names.
        if (bootEnded_) {
            // Only a mark of eight characters without '.' is taken; e.g. "20210721" becomes
            // firmwareDate 20210721, which changes knows and the hswr block size.
            const std::string date = firmwareMarkIn(hexRecordData(bootRecords_));
            if (date.size() == 8 && date.find('.') == std::string::npos)
                options_.firmwareDate = std::stoi(date);
        }
        return;
    }
    send(bootCode_ + "\r\n");
}

// Order: record, ignore rule (silence), split, injected failure, known-command check (Error 1),
// then dispatch. The errors used are 1 unknown command, 2 unknown or offline prop, 3 wrong state
// or no open file, 4 bad data, and 8 bad arguments.
void RemoteSim::handleCommand(const std::string& line) {
    recordCommand(line);
    if (takeRule(ignore_, line)) return;
    // For example, "dcmd 5A0001,tsn x" gives word "dcmd", arguments "5A0001,tsn x" and args
    // {"5A0001", "tsn x"}.
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string arguments = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    const std::vector<std::string> args = splitComma(arguments);
    const std::string OK = "CMD>OK";

    if (auto failure = takeFailure(line)) {
        reply(line, {}, "CMD>" + *failure);
        return;
    }
    if (!knows(word, arguments)) {
        reply(line, {}, "CMD>Error 1");
        return;
    }

    if (word == "minfo") {
        // For example, props with locals 1 and 2 give "SB:6". NS shows reportedCount_ when set,
        // otherwise the real prop count.
        const uint32_t mask = currentMask();
        std::vector<std::string> lines = {
            "INF>HW:" + options_.hardware + ";DT:" + firmwareText() +
            ";NS:" + (reportedCount_.empty() ? std::to_string(props_.size()) : reportedCount_) +
            ";M:" + (options_.broadcast ? "B" : "G") + ";SB:" + hex(mask) + ";ST:" + state_ +
            ";VC:" + options_.voltage};
        reply(line, lines, OK);
        return;
    }
    if (word == "glist") {
        if (arguments.empty()) {
            // The master is listed first with local address 0, then every paired prop whether
            // online or not.
            std::vector<std::string> lines = {"GRP>R:m;LA:0;DA:" + options_.masterAddress};
            for (const PairedProp& prop : props_) lines.push_back(prop.groupLine(newRemote()));
            reply(line, lines, OK);
            return;
        }
        // With an argument, only that one prop is listed, and it must be online.
        PairedProp* prop = resolve(args[0]);
        if (!prop || !prop->online()) {
            reply(line, {}, "CMD>Error 2");
            return;
        }
        reply(line, {prop->groupLine(newRemote())}, OK);
        return;
    }
    if (word == "gname" || word == "gid" || word == "ginfo" || word == "dcmd" || word == "hswr" ||
        word == "slist" || word == "ldson" || word == "ldsclear" || word == "ldswrite" ||
        word == "ldsupdate" || word == "ldsoff" || word == "loprc" || word == "gskcfg") {
        // Every per-prop command needs its first argument to resolve to an online prop.
        PairedProp* prop = args.empty() ? nullptr : resolve(args[0]);
        if (!prop || !prop->online()) {
            reply(line, {}, "CMD>Error 2");
            return;
        }
        KxProp& kx = prop->prop();
        if (word == "gname") {
            // Everything after the uid, commas included, becomes the prop's "tsn" argument. For
            // example, "gname 5A0001,New,Name" runs "tsn New,Name". The reply reports the prop's
            // name either way.
            if (args.size() > 1) kx.execute("tsn " + arguments.substr(args[0].size() + 1));
            reply(line, {"UDN>NM:" + kx.name()}, OK);
        } else if (word == "gid") {
            reply(line, {"SID>P:" + kx.options().pid}, OK);
        } else if (word == "ginfo") {
            reply(line, {prop->infoLine(newRemote())}, OK);
        } else if (word == "dcmd") {
            // The remainder after the uid goes to the prop unchanged. Each answer line gets
            // "DCR>", and a nonzero error becomes the prompt "CMD>Error n".
            const std::string command =
                arguments.size() > args[0].size() ? arguments.substr(args[0].size() + 1) : "";
            const KxProp::Answer answer = kx.execute(command);
            std::vector<std::string> lines;
            for (const auto& l : answer.lines) lines.push_back("DCR>" + l);
            reply(line, lines, answer.error ? "CMD>Error " + std::to_string(answer.error) : OK);
        } else if (word == "hswr") {
            // At most six parts, so a show name may hold commas. State reports R as received
            // bytes, or -1 when no file is open, and S as the file size.
            const std::vector<std::string> parts = splitComma(arguments, 6);
            auto state = [&kx] {
                return "HKX>R:" +
                       std::to_string(kx.fileOpen() ? static_cast<long long>(kx.fileReceived()) : -1) +
                       ";S:" + std::to_string(kx.fileSize());
            };
            if (parts.size() == 6) {
                // Create: uid, show id, kind, "b" + bank 1..4, size, name.
                long long size = 0;
                // Banks "b1" to "b4" become indices 0 to 3 through parts[3][1] - '1'.
                const bool bankOk =
                    parts[3].size() == 2 && parts[3][0] == 'b' && parts[3][1] >= '1' && parts[3][1] <= '4';
                // The kind names the show's format, which must be the prop's own: "e" compiled
                // images for a KX2 ("F" ids), "i" records for a KX1 ("L", "P", "X" ids).
                const std::string pid = kx.options().pid;
                const bool kindOk =
                    (parts[2] == "e" && pid.starts_with("F")) ||
                    (parts[2] == "i" && !pid.empty() && std::string("LPX").find(pid[0]) != std::string::npos);
                if (!bankOk || !kindOk || !parseCount(parts[4], size)) {
                    reply(line, {}, "CMD>Error 8");
                    return;
                }
                // Kept per radio address so that the later "h" can check that an "e" image carries
                // its show id.
                fileKinds_[prop->address()] = parts[2];
                const int error =
                    kx.createFile(parts[1], parts[3][1] - '1', static_cast<std::size_t>(size), parts[5]);
                reply(line, {}, error ? "CMD>Error " + std::to_string(error) : OK);
            } else if (parts.size() == 3 && parts[1].size() > 1 && parts[1][0] == 'o') {
                long long offset = 0;
                std::string bytes;
                // Blocks of 128 bytes, 512 from the remote of 2021-07-21 on; lower-case digits only.
                const std::size_t largest = options_.firmwareDate >= 20210721 ? 512 : 128;
                if (!parseCount(parts[1].substr(1), offset) || !decodeHexText(parts[2], bytes) ||
                    bytes.size() > largest || parts[2].find_first_of("ABCDEF") != std::string::npos) {
                    reply(line, {}, "CMD>Error 4");
                    return;
                }
                if (!kx.fileOpen()) {
                    reply(line, {}, "CMD>Error 3");
                    return;
                }
                // Every block is a whole packet but the file's last one.
                if (bytes.size() < largest &&
                    static_cast<std::size_t>(offset) + bytes.size() != kx.fileSize()) {
                    reply(line, {}, "CMD>Error 4");
                    return;
                }
                // A dropped block is acknowledged with OK but never written, so the reported
                // received count shows the gap.
                if (dropBlocks_ > 0) {
                    --dropBlocks_;
                } else {
                    kx.writeAt(static_cast<std::size_t>(offset), bytes);
                }
                reply(line, {state()}, OK);
            } else if (parts.size() == 2 && parts[1] == "s") {
                reply(line, {state()}, OK);
            } else if (parts.size() == 2 && parts[1] == "h") {
                if (!kx.fileOpen()) {
                    reply(line, {}, "CMD>Error 3");
                    return;
                }
                // An incomplete file, or an image whose data does not carry its show id, is dropped.
                const bool carriesId = fileKinds_[prop->address()] != "e" || kx.fileCarriesUid();
                // closeFile is tried only when the id check passed; a false result from it also
                // answers Error 4.
                const bool stored = carriesId && kx.closeFile();
                if (!carriesId) kx.dropFile();
                reply(line, {}, stored ? OK : "CMD>Error 4");
            } else {
                reply(line, {}, "CMD>Error 8");
            }
        } else if (word == "slist") {
            std::vector<std::string> lines;
            // Always four lines, banks 0 to 3, with an empty quoted name for an empty bank.
            for (int b = 0; b < 4; ++b) {
                const KxProp::Show* show = kx.bankShow(b);
                lines.push_back("SLS>I:" + std::to_string(b) + ";N:\"" + (show ? show->name : "") + "\"");
            }
            reply(line, lines, OK);
        } else if (word == "ldsclear") {
            // parseCount rejects a sign, so the bank is 0 to 3.
            long long bank = 0;
            if (args.size() != 2 || !parseCount(args[1], bank) || bank > 3) {
                reply(line, {}, "CMD>Error 8");
                return;
            }
            prop->clearRecords();
            kx.clearBank(static_cast<int>(bank));
            reply(line, {}, OK);
        } else if (word == "ldswrite") {
            long long first = 0;
            // args[2] is the first record index and args[3] the record data; args[1] is not
            // checked.
            if (args.size() != 4 || !parseCount(args[2], first) || !prop->writeRecords(first, args[3])) {
                reply(line, {}, "CMD>Error 4");
                return;
            }
            reply(line, {}, OK);
        } else if (word == "ldsupdate") {
            long long bank = 0;
            // Committing needs at least one record written since the last clear.
            if (args.size() < 2 || !parseCount(args[1], bank) || bank > 3 || prop->records().empty()) {
                reply(line, {}, "CMD>Error 8");
                return;
            }
            prop->commitRecords(static_cast<int>(bank));
            reply(line, {}, OK);
        } else if (word == "gskcfg") {
            // Old remotes read a prop's configuration words themselves: the voltage range (",1,7,3")
            // or the user string (",1,11,8"), as Base64 of six-byte records.
            std::vector<uint8_t> bytes;
            // Voltages are sent as 16.16 fixed point, e.g. a vmin of "3.7" gives 3.7 * 65536 =
            // 242483 after truncation. Tag 11 is sent as zero. Only args[3] and args[4] are
            // checked.
            if (args.size() == 5 && args[3] == "7" && args[4] == "3") {
                appendConfigRecord(bytes, 11, 0);
                appendConfigRecord(bytes, 12,
                                   static_cast<uint32_t>(utils::safeStof(kx.param("vmin"), 0) * 65536));
                appendConfigRecord(bytes, 13,
                                   static_cast<uint32_t>(utils::safeStof(kx.param("vmax"), 0) * 65536));
            } else if (args.size() == 5 && args[3] == "11" && args[4] == "8") {
                std::string text = kx.param("ustr");
                // The user string is cut or zero-padded to 32 bytes, then packed four bytes per
                // word, first byte highest, into tags 17 to 24.
                text.resize(32, '\0');
                for (int r = 0; r < 8; ++r) {
                    uint32_t word4 = 0;
                    for (int b = 0; b < 4; ++b) word4 = (word4 << 8) | static_cast<uint8_t>(text[r * 4 + b]);
                    appendConfigRecord(bytes, 17 + r, word4);
                }
            } else {
                reply(line, {}, "CMD>Error 8");
                return;
            }
            // Sent directly: echo and CFG line only, with no junk, prompt, drop-prompt rule or
            // delay. Three records make 18 bytes; eight make 48.
            send(line + "\r\nCFG>" + utils::base64Encode(std::span<const uint8_t>(bytes)) + "\r\n");
        } else {
            reply(line, {}, OK);  // ldson, ldsoff, loprc
        }
        return;
    }
    if (word == "gping" || word == "lstop") {
        // Only the address form is checked, so in group mode any valid mask passes even if no prop
        // holds its bits.
        if (!isAddress(arguments)) {
            reply(line, {}, "CMD>Error 2");
            return;
        }
        if (word == "gping") pings_.push_back(arguments);
        reply(line, {}, OK);
        return;
    }
    if (word == "gmute" || word == "moff") {
        if (word == "gmute") ++blackouts_;
        reply(line, {}, OK);
        return;
    }
    if (word == "mset") {
        // Only exactly "ureset,1" counts as a reset; other mset arguments are just acknowledged.
        if (arguments == "ureset,1") ++resets_;
        reply(line, {}, OK);
        return;
    }
    if (word == "goff") {
        // Group mode: a bit mask of positions; broadcast mode: "0" for all or one radio address.
        uint32_t mask = 0;
        const bool isMask = !options_.broadcast && parseMask(arguments, mask);
        for (PairedProp& prop : props_) {
            // "0" takes every prop offline in either mode. In group mode, for example, "6" takes
            // the props with locals 1 and 2 offline.
            const bool hit = arguments == "0" || (options_.broadcast && prop.address() == arguments) ||
                             (isMask && ((mask >> (prop.localAddress() % 32)) & 1));
            if (hit) prop.setOnline(false);
        }
        reply(line, {}, OK);
        return;
    }
    if (word == "gadd") {
        // "gadd [b|g]<1 new group|0 add to group>"
        // The newest remotes take the pairing kind first ("b" broadcast, "g" group); older ones only
        // the digit.
        std::string a = arguments;
        // The prefix also switches the whole remote between broadcast and group mode.
        if (newRemote()) {
            if (a.size() != 2 || (a[0] != 'b' && a[0] != 'g')) {
                reply(line, {}, "CMD>Error 8");
                return;
            }
            options_.broadcast = a[0] == 'b';
            a = a.substr(1);
        }
        if (a != "0" && a != "1") {
            reply(line, {}, "CMD>Error 8");
            return;
        }
        // "1" starts a new group by forgetting every paired prop; "0" keeps them.
        if (a == "1") props_.clear();
        state_ = "pair";
        reply(line, {}, OK);
        // Each prop that answers the call reports itself once, unasked; the program reads the line
        // before the echo of its next command.
        for (const PairedProp& prop : candidates_) send(prop.groupLine(newRemote()) + "\r\n");
        return;
    }
    if (word == "gstop") {
        int next = 1;
        // New local addresses continue above the highest in use, at least 1. For example, props at
        // 1 and 3 give the candidates 4, 5 and so on.
        for (const PairedProp& prop : props_) next = std::max(next, prop.localAddress() + 1);
        for (PairedProp& prop : candidates_) {
            // A prop that answered the call more than once still joins once.
            const bool known = std::any_of(props_.begin(), props_.end(), [&](const PairedProp& p) {
                return p.address() == prop.address();
            });
            if (known) continue;
            prop.setLocalAddress(next++);
            props_.push_back(prop);
        }
        candidates_.clear();
        state_ = "idle";
        reply(line, {}, OK);
        return;
    }
    if (word == "grem") {
        // Unlike the per-prop commands, removal does not require the prop to be online.
        PairedProp* prop = resolve(arguments);
        if (!prop) {
            reply(line, {}, "CMD>Error 2");
            return;
        }
        // The index is recovered from the pointer that resolve returned into props_.
        props_.erase(props_.begin() + (prop - props_.data()));
        reply(line, {}, OK);
        return;
    }
    if (word == "splay" || word == "sstart" || word == "sstop") {
        if (!isShowCommand(word, args)) {
            reply(line, {}, "CMD>Error 8");
            return;
        }
        shows_.push_back({word, arguments});
        // Every valid show command is logged. sstop returns the state to "idle"; splay and sstart
        // set "show".
        state_ = word == "sstop" ? "idle" : "show";
        reply(line, {}, OK);
        return;
    }
    if (word == "ufwon" || word == "ufwcmd" || word == "ufwoff") {
        handleUpdate(line, arguments);
        return;
    }
    reply(line, {}, "CMD>Error 1");
}

bool RemoteSim::knows(const std::string& word, const std::string& arguments) const {
    // Remotes with firmware up to 20180813 count as the first generation; the date can change
    // after a boot-loader restart.
    const bool old = options_.firmwareDate <= 20180813;
    // The first generation's forms, gone from later remotes.
    if (word == "sstart" || word == "lstop" || word == "slist" || word == "gskcfg" ||
        word.rfind("lds", 0) == 0 || word == "loprc")
        return old;
    // Later remotes' forms, unknown to the first generation.
    if (word == "splay" || word == "dcmd") return !old;
    if (word == "gmute") {
        uint32_t mask = 0;
        const std::size_t comma = arguments.find(',');
        if (old)
            return comma != std::string::npos && arguments.substr(comma) == ",1" &&
                   parseMask(arguments.substr(0, comma), mask);
        return arguments == "1";
    }
    static const std::vector<std::string> common = {"minfo", "glist", "gname", "gid",    "ginfo", "gping",
                                                    "goff",  "gadd",  "gstop", "grem",   "mset",  "moff",
                                                    "sstop", "hswr",  "ufwon", "ufwcmd", "ufwoff"};
    return std::find(common.begin(), common.end(), word) != common.end();
}

// In broadcast mode the text is "0" or the address of a paired prop; in group mode it is any text
// that parseMask accepts.
bool RemoteSim::isAddress(const std::string& text) const {
    uint32_t mask = 0;
    if (options_.broadcast) {
        if (text == "0") return true;
        return std::any_of(props_.begin(), props_.end(),
                           [&](const PairedProp& p) { return p.address() == text; });
    }
    return parseMask(text, mask);
}

bool RemoteSim::isShowCommand(const std::string& word, const std::vector<std::string>& args) const {
    long long number = 0;
    auto signedNumber = [&](const std::string& t) {
        // Accepts an optional leading '-' and then 1 to 12 digits, so "-" alone fails; number is
        // only scratch.
        return !t.empty() && parseCount(t[0] == '-' ? t.substr(1) : t, number);
    };
    auto bank = [&](const std::string& t) { return t.size() == 1 && t[0] >= '0' && t[0] <= '3'; };
    if (word == "sstop") return args.size() == 1 && isAddress(args[0]);
    if (word == "sstart") {
        uint32_t mask = 0;
        return args.size() == 4 && parseMask(args[0], mask) && bank(args[1]) && args[2] == "0" &&
               signedNumber(args[3]);
    }
    // splay <address>,<bank 0-3>,o<start ms>,b<brightness 0-5>
    return args.size() == 4 && isAddress(args[0]) && bank(args[1]) && args[2].size() > 1 &&
           args[2][0] == 'o' && signedNumber(args[2].substr(1)) && args[3].size() == 2 && args[3][0] == 'b' &&
           args[3][1] >= '0' && args[3][1] <= '5';
}

// Drives the firmware update of one target prop. The order is ufwon with the master address,
// search "0", connect "1" with the uid, then "9" CPU id, "10" boot loader version, "4" application
// address, "3" erase, "8" blocks, "5" check and "6" test, and finally ufwoff.
void RemoteSim::handleUpdate(const std::string& line, const std::string& arguments) {
    const std::string OK = "CMD>OK";
    if (line.rfind("ufwon", 0) == 0) {
        // Any argument other than the master address also switches update mode off.
        updateMode_ = arguments == options_.masterAddress;
        reply(line, {}, updateMode_ ? OK : "CMD>Error 1");
        return;
    }
    if (line == "ufwoff") {
        updateMode_ = false;
        targetConnected_ = false;
        reply(line, {}, OK);
        return;
    }
    const std::vector<std::string> args = splitComma(arguments);
    if (!updateMode_ || args.empty()) {
        reply(line, {}, "CMD>Error 1");
        return;
    }
    if (args[0] == "0") {
        // Search: the prop in update mode answers with its identifier.
        if (target_) {
            reply(line,
                  {"UFW>" + (target_->searchAnswer.empty() ? hex(target_->uid) : target_->searchAnswer)}, OK);
        } else {
            reply(line, {}, "CMD>Error 1");
        }
        return;
    }
    uint32_t uid = 0;
    // Every command past the search must name the target's uid in hex; a mismatch answers "UFW>0"
    // with Error 2.
    if (!target_ || args.size() < 2 || !parseHex(args[1], uid) || uid != target_->uid) {
        reply(line, {"UFW>0"}, "CMD>Error 2");
        return;
    }
    if (args[0] == "1") {
        targetConnected_ = true;
        reply(line, {}, OK);
        return;
    }
    if (!targetConnected_) {
        reply(line, {"UFW>0"}, "CMD>Error 3");
        return;
    }
    if (args[0] == "9") {
        reply(line, {"UFW>" + hex(target_->cpuId)}, OK);
    } else if (args[0] == "10") {
        reply(line, {"UFW>" + hex(target_->bootloaderVersion)}, OK);
    } else if (args[0] == "4") {
        // The erase is refused until the address has been read, and a passed test clears this flag
        // again.
        appAddressRead_ = true;
        reply(line, {"UFW>" + hex(target_->appAddress)}, OK);
    } else if (args[0] == "3") {
        if (!appAddressRead_) {
            reply(line, {"UFW>0"}, "CMD>Error 3");  // the erase comes after the address was read
            return;
        }
        image_.clear();
        lastBlock_.reset();
        // After the erase, the first block must come at the application address.
        nextBlock_ = target_->appAddress;
        imageClosed_ = false;
        checked_ = false;
        erased_ = true;
        reply(line, {}, OK);
    } else if (args[0] == "8") {
        // Blocks of 192 bytes at the application address plus 192 per block, the last one shorter;
        // the address in lower-case hexadecimal without leading zeros; Base64 without "=".
        uint32_t address = 0;
        // For example, with application address 0x8000, a block at "0x8000" passes, but "0x08000"
        // or "0x80C0A" with upper-case digits fails.
        const bool addressForm =
            args.size() == 4 && args[2].size() > 2 && args[2].rfind("0x", 0) == 0 && args[2][2] != '0' &&
            args[2].find_first_of("ABCDEFX", 1) == std::string::npos && parseHex(args[2], address);
        const std::vector<uint8_t> bytes =
            args.size() == 4 ? utils::base64DecodeUint8(args[3]) : std::vector<uint8_t>();
        // The text length must be four characters per started three bytes of the decoded block,
        // e.g. 192 bytes as 256 characters.
        const bool blockForm = args.size() == 4 && !args[3].empty() &&
                               args[3].find('=') == std::string::npos && args[3].size() % 4 == 0 &&
                               args[3].size() == (bytes.size() + 2) / 3 * 4 && bytes.size() <= 192;
        // The block just written may come again at its address (its acknowledgement was lost).
        const bool rewrite = lastBlock_ && address == *lastBlock_;
        // Outside a rewrite, blocks must follow each other exactly and none may come after the
        // closing short block.
        if (!erased_ || !addressForm || !blockForm || (!rewrite && (imageClosed_ || address != nextBlock_))) {
            reply(line, {"UFW>0"}, "CMD>Error 4");
            return;
        }
        image_[address] = std::string(bytes.begin(), bytes.end());
        lastBlock_ = address;
        nextBlock_ = address + 192;
        // For example, a 400-byte image is 192 at A, 192 at A + 0xC0 and 16 at A + 0x180, and the
        // 16-byte block closes it.
        imageClosed_ = bytes.size() < 192;  // the short block is the image's last
        reply(line, {}, OK);
    } else if (args[0] == "5") {
        if (image_.empty()) {
            reply(line, {"UFW>0"}, "CMD>Error 3");
            return;
        }
        checked_ = true;
        reply(line, {}, OK);
    } else if (args[0] == "6") {
        if (!checked_) {
            reply(line, {"UFW>0"}, "CMD>Error 3");
            return;
        }
        // Every test is counted and answered with testResult, but only a result containing "0x90"
        // installs the image.
        ++tests_;
        reply(line, {"UFW>" + target_->testResult}, OK);
        if (target_->testResult.find("0x90") == std::string::npos) return;
        // A passed test installs the image.
        std::string flashed;
        for (const auto& [at, bytes] : image_) flashed += bytes;
        // The next update must read the address, erase and write again.
        erased_ = false;
        checked_ = false;
        appAddressRead_ = false;
        for (const auto& updater : target_->bootloaderUpdaters) {
            // The image counts as a boot-loader updater when it is that updater's image followed
            // by at most two zero bytes.
            const bool same = flashed.size() >= updater.image.size() &&
                              flashed.size() - updater.image.size() < 3 &&
                              flashed.compare(0, updater.image.size(), updater.image) == 0 &&
                              flashed.find_first_not_of('\0', updater.image.size()) == std::string::npos;
            if (!same) continue;
            // Installing an updater changes the target's identity and boot loader, leaves
            // installed_ unchanged and requires a new connect.
            target_->cpuId = updater.cpuIdAfter;
            target_->bootloaderVersion = updater.bootloaderVersionAfter;
            targetConnected_ = false;  // the prop restarts with its new boot loader
            ++bootloaderInstalls_;
            return;
        }
        installed_ = flashed;
        // The paired prop the target stands for reports the firmware its new application names.
        const std::string date = firmwareMarkIn(flashed);
        // For example, a mark of "20210721" gives the matching prop the firmware date
        // "20210721120000".
        if (!target_->propAddress.empty() && date.size() == 8 && date.find('.') == std::string::npos) {
            for (PairedProp& prop : props_)
                if (prop.address() == target_->propAddress) prop.setFirmwareDate(date + "120000");
        }
    } else {
        reply(line, {}, "CMD>Error 1");
    }
}

}  // namespace bw::devsim
