/*
 * Holds the state of a simulated prop and carries out its text commands. That state is a parameter
 * map filled in the constructor, shows stored by uid, four banks naming shows by uid, and the play
 * state. execute handles naming, configuration and memory commands and passes the rest to
 * executeShowCommand, which maps banks, deletes and plays shows and runs uploads. An upload is a
 * header that sets upload_ after a free-memory check, then pieces of exact sizes through "fw" or
 * acceptBinaryBlock. The last piece calls finishUpload, which stores the show only when its data
 * carries the header's uid. createFile, writeAt and closeFile are a second, offset-checked path
 * into the same store.
 */
#include "devsim/KxProp.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace bw::devsim {

namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The text after the first `count` blank-separated words (a name may hold blanks).
std::string restAfterWords(const std::string& text, int count) {
    std::size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string::npos) return "";
        pos = text.find(' ', pos);
        if (pos == std::string::npos) return "";
    }
    // Only the single blank after the last counted word is skipped. "tsn My Prop" with a count of
    // 1 gives "My Prop", and a text with no blank after that word gives "".
    return text.substr(pos + 1);
}

bool isNumber(const std::string& text) {
    // Nine digits at most keep every accepted value below 2^31, so stoi, stoul and stoll on
    // checked text cannot overflow.
    return !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A number as the program writes it in commands: decimal without leading zeros.
bool isCanonicalNumber(const std::string& text) {
    // Refuses "05" but takes "0" and "5".
    return isNumber(text) && (text == "0" || text[0] != '0');
}

// A show uid as the prop lists it: eight lower-case hexadecimal digits.
bool isUid(const std::string& text) {
    return text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The uid the show's data carries: its identifier's first word, stored little-endian.
std::string uidOfData(const std::string& data) {
    // Fewer than eight bytes give "", which never equals an eight-digit uid. The first four bytes
    // are printed in reverse order, so 78 56 34 12 gives "12345678".
    if (data.size() < 8) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", static_cast<uint8_t>(data[3]),
                  static_cast<uint8_t>(data[2]), static_cast<uint8_t>(data[1]),
                  static_cast<uint8_t>(data[0]));
    return text;
}

// Lower-case hexadecimal text only, as the program sends it.
bool decodeHex(const std::string& hex, std::string& out) {
    // Upper-case digits fail here, so an upper-case piece is refused as bad data.
    if (hex.size() % 2 != 0) return false;
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = value(hex[i]);
        int lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

std::string hexWord(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

uint32_t pidWord(const std::string& pid) {
    uint32_t word = 0;
    // Packs the first four characters big-endian and pads with zeros, so "AB" gives 0x41420000 and
    // hexWord then prints "0x41420000".
    for (std::size_t i = 0; i < 4; ++i)
        word = (word << 8) | (i < pid.size() ? static_cast<uint8_t>(pid[i]) : 0);
    return word;
}

}  // namespace

KxProp::KxProp(Options options) : options_(std::move(options)), name_(options_.name) {
    // A pid beginning with 'F' makes the default parameter count 161 instead of 55; a non-zero
    // paramCount overrides either.
    const bool kx2 = !options_.pid.empty() && options_.pid[0] == 'F';
    // The parameters a prop reports: the named ones first, then the LED outputs and their segments,
    // then anonymous ones up to the prop's count.
    params_["buf-sz"] = std::to_string(options_.bufferSize);
    params_["pfwv"] = "3";
    params_["vlow"] = "3.3";
    params_["vmin"] = "3.5";
    params_["vmax"] = "4.2";
    params_["voff"] = "3.2";
    params_["ustr"] = options_.userString;
    params_["tmax"] = "60";
    params_["pid"] = hexWord(pidWord(options_.pid));
    params_["brcfg"] = hexWord(0x00000205);
    params_["ab-pos"] = hexWord(0x00020005);
    for (int n = 0; n < 3; ++n) {
        const std::string ls = "ls" + std::to_string(n) + "-";
        params_[ls + "sz"] = n == 0 ? std::to_string(options_.bufferSize) : "0";
        params_[ls + "tp"] = hexWord(0x00020001);
        params_[ls + "cfg"] = hexWord(0x00000200);
    }
    const std::size_t target = options_.paramCount ? options_.paramCount : (kx2 ? 161 : 55);
    // The filling stops as soon as the target is reached, part way through an output if need be.
    // pxNNN names then take up any count that is left. If the named keys alone exceed the target,
    // keys are dropped from the end of the map's order until the count fits.
    for (int n = 0; n < 3 && params_.size() < target; ++n) {
        for (int i = 0; i < 16 && params_.size() < target; ++i) {
            const std::string ls = "ls" + std::to_string(n) + "-";
            for (const char* part : {"vmn.", "vmf.", "vmt."}) {
                if (params_.size() < target) params_[ls + part + std::to_string(i)] = "0";
            }
        }
    }
    for (int i = 0; params_.size() < target; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "px%03d", i);
        params_[key] = "0";
    }
    while (params_.size() > target) params_.erase(std::prev(params_.end()));
}

std::string KxProp::param(const std::string& key) const {
    auto it = params_.find(key);
    // An unknown key and an empty value both give "".
    return it == params_.end() ? std::string() : it->second;
}

const KxProp::Show* KxProp::bankShow(int bank) const {
    // Banks are zero-based here (0..3), while commands and bank lines number them 1..4. A bank
    // naming a uid that is no longer stored counts as empty.
    if (bank < 0 || bank > 3 || banks_[bank].empty()) return nullptr;
    auto it = shows_.find(banks_[bank]);
    return it == shows_.end() ? nullptr : &it->second;
}

int KxProp::usedMemory() const {
    int used = 0;
    // Counts every stored show, whether a bank names it or not, and the upload headers charge this
    // against free memory.
    for (const auto& [uid, show] : shows_) used += static_cast<int>(show.bytes.size());
    return used;
}

std::vector<std::string> KxProp::bankLines() const {
    std::vector<std::string> lines;
    for (int b = 0; b < 4; ++b) {
        const Show* show = bankShow(b);
        if (!show) continue;
        // A line reads "<bank 1-4>:<uid> <size> 0[<name>]", for example "2:12345678 4096
        // 0[Intro]".
        lines.push_back(std::to_string(b + 1) + ":" + show->uid + " " + std::to_string(show->bytes.size()) +
                        " 0[" + show->name + "]");
    }
    if (options_.memoryLineInBankList)
        lines.push_back("M:" + std::to_string(options_.memorySize) + " " +
                        std::to_string(options_.reservedSize));
    return lines;
}

void KxProp::storeShow(int bank, const std::string& uid, const std::string& name, const std::string& bytes) {
    // Replaces any show with the same uid. A bank outside 0..3 stores the show without assigning
    // it.
    shows_[uid] = Show{uid, name, bytes};
    if (bank >= 0 && bank < 4) banks_[bank] = uid;
}

void KxProp::clearBank(int bank) {
    if (bank >= 0 && bank < 4) banks_[bank].clear();
}

void KxProp::deleteShow(const std::string& uid) {
    shows_.erase(uid);
    for (auto& bank : banks_) {
        if (bank == uid) bank.clear();
    }
}

KxProp::Answer KxProp::execute(const std::string& command) {
    const std::vector<std::string> w = words(command);
    // A line of blanks has no words and is unknown; past this check, executeShowCommand can read
    // w[0].
    if (w.empty()) return {{}, ERR_UNKNOWN_COMMAND};
    const std::string& op = w[0];

    if (op == "trn") return {{name_}, 0};
    if (op == "tsn") {
        name_ = restAfterWords(command, 1);
        return {};
    }
    if (op == "clf" || op == "cld") {
        // cp, cr, cw and csf answer ERR_CONFIG_CLOSED until clf or cld opens the configuration,
        // and cu closes it again.
        configOpen_ = true;
        return {};
    }
    if (op == "cu") {
        configOpen_ = false;
        return {};
    }
    if (op == "fc0") return {};
    if (op == "cp" || op == "cr" || op == "cw" || op == "csf") {
        if (!configOpen_) return {{}, ERR_CONFIG_CLOSED};
        if (op == "csf") {
            ++configSaves_;
            return {};
        }
        if (op == "cp") {
            Answer answer;
            for (const auto& [key, value] : params_) answer.lines.push_back(key + ":" + value);
            // With unstableParamList, every second listing has a 9 appended to its last value, so
            // two reads in a row differ.
            if (options_.unstableParamList && ++paramReads_ % 2 == 0 && !answer.lines.empty())
                answer.lines.back() += "9";
            return answer;
        }
        if (w.size() < 2) return {{}, ERR_BAD_ARGUMENTS};
        if (op == "cr") {
            auto it = params_.find(w[1]);
            if (it == params_.end()) return {{}, ERR_UNKNOWN_PARAM};
            return {{it->second}, 0};
        }
        // The value is everything after '=', blanks included, so "cw ustr=My Prop" stores "My
        // Prop".
        const std::string assignment = restAfterWords(command, 1);
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos) return {{}, ERR_BAD_ARGUMENTS};
        auto it = params_.find(assignment.substr(0, eq));
        if (it == params_.end()) return {{}, ERR_UNKNOWN_PARAM};
        // A negative droppedWrites drops every write, and a count n drops the first n writes.
        // Dropped writes still answer OK.
        if (options_.droppedWrites < 0 || writesDropped_ < options_.droppedWrites) {
            ++writesDropped_;
            return {};
        }
        it->second = assignment.substr(eq + 1);
        return {};
    }
    if (options_.onUsb && (op == "fsim" || op == "fsi" || op == "ff!")) return {{}, ERR_UNKNOWN_COMMAND};
    if (op == "sd") return {bankLines(), 0};
    if (op == "fsem" || op == "fsim") return {{std::to_string(options_.memorySize)}, 0};
    if (op == "fse" || op == "fsi") return {{std::to_string(options_.reservedSize)}, 0};
    if (op == "fDe" || op == "ff!") {
        // Wipes every show and bank but leaves an upload in progress untouched.
        shows_.clear();
        for (auto& bank : banks_) bank.clear();
        return {};
    }
    if (op == "p") {
        ++pings_;
        return {};
    }
    return executeShowCommand(command);
}

KxProp::Answer KxProp::executeShowCommand(const std::string& command) {
    const std::vector<std::string> w = words(command);
    const std::string& op = w[0];

    if (op == "sm") {
        // "sm <bank 1-4> 0" empties the bank; "sm <bank> <uid>" assigns a stored show to it.
        if (w.size() != 3 || !isNumber(w[1])) return {{}, ERR_BAD_ARGUMENTS};
        // Commands give banks as 1..4; any other number is refused after the conversion.
        const int bank = std::stoi(w[1]) - 1;
        if (bank < 0 || bank > 3) return {{}, ERR_BAD_ARGUMENTS};
        if (w[2] == "0") {
            banks_[bank].clear();
            return {};
        }
        if (!shows_.count(w[2])) return {{}, ERR_UNKNOWN_SHOW};
        banks_[bank] = w[2];
        return {};
    }
    if (op == "fd") {
        // An unknown uid and a missing argument both answer ERR_UNKNOWN_SHOW.
        if (w.size() != 2 || !shows_.count(w[1])) return {{}, ERR_UNKNOWN_SHOW};
        // A show still assigned to a bank is not deleted: the bank is emptied first ("sm <bank> 0").
        for (const auto& bank : banks_)
            if (bank == w[1]) return {{}, ERR_BAD_ARGUMENTS};
        deleteShow(w[1]);
        return {};
    }
    if (op == "s0") {
        play_ = Play{};
        return {};
    }
    if (op.size() == 2 && op[0] == 's' && op[1] >= '1' && op[1] <= '4') {
        // "s<bank> o<offset> d<duration> b<brightness>": all three, in this order.
        Play play;
        play.bank = op[1] - '0';
        // Each letter is checked in its place, so "s1 d10 o0 b5" is refused.
        if (w.size() != 4 || w[1][0] != 'o' || w[2][0] != 'd' || w[3][0] != 'b')
            return {{}, ERR_BAD_ARGUMENTS};
        for (std::size_t i = 1; i < w.size(); ++i) {
            // The value follows the letter and may be negative. "s2 o-100 d5000 b80" gives bank 2,
            // offset -100 ms, duration 5000 ms and brightness 80. A bare letter has no digits and
            // is refused.
            const std::string digits = w[i].size() > 1 ? w[i].substr(1) : std::string();
            const bool negative = !digits.empty() && digits[0] == '-';
            if (!isNumber(negative ? digits.substr(1) : digits)) return {{}, ERR_BAD_ARGUMENTS};
            const long long value = std::stoll(digits);
            switch (w[i][0]) {
                case 'o':
                    play.offsetMs = value;
                    break;
                case 'd':
                    play.durationMs = value;
                    break;
                case 'b':
                    play.brightness = static_cast<int>(value);
                    break;
                default:
                    return {{}, ERR_BAD_ARGUMENTS};
            }
        }
        play_ = play;
        return {};
    }
    if (op == "fW" && w.size() >= 2 && w[1] == "e") {
        // "fW e <uid> b<bank> <length> <name>": raw-byte blocks follow.
        if (w.size() < 6 || !isUid(w[2]) || w[3].size() != 2 || w[3][0] != 'b' || !isCanonicalNumber(w[4]))
            return {{}, ERR_BAD_ARGUMENTS};
        const int bank = std::stoi(w[3].substr(1)) - 1;
        const std::size_t length = std::stoul(w[4]);
        if (bank < 0 || bank > 3 || length == 0) return {{}, ERR_BAD_ARGUMENTS};
        // Free memory is the memory size minus the reserved size minus all stored shows. With
        // 1000, 100 and 600, the show may have 300 bytes at most.
        if (static_cast<long long>(length) > options_.memorySize - options_.reservedSize - usedMemory())
            return {{}, ERR_NO_MEMORY};
        // A new header replaces any upload in progress. The name is the text after the fifth word.
        upload_ = Upload{true, true, w[2], restAfterWords(command, 5), bank, length, {}};
        return {};
    }
    if (op == "fw" && w.size() >= 2 && w[1] == "e") {
        // "fw e <uid> <hex length> <name>": hexadecimal text blocks follow.
        if (w.size() < 5 || !isUid(w[2]) || !isCanonicalNumber(w[3])) return {{}, ERR_BAD_ARGUMENTS};
        // The length counts hexadecimal characters, so it must be even, and the show holds half as
        // many bytes.
        const std::size_t hexLength = std::stoul(w[3]);
        if (hexLength == 0 || hexLength % 2 != 0) return {{}, ERR_BAD_ARGUMENTS};
        if (static_cast<long long>(hexLength / 2) >
            options_.memorySize - options_.reservedSize - usedMemory())
            return {{}, ERR_NO_MEMORY};
        // A hexadecimal upload carries no bank (-1), so its show is stored unassigned and mapped
        // later with "sm".
        upload_ = Upload{true, false, w[2], restAfterWords(command, 4), -1, hexLength / 2, {}};
        return {};
    }
    if (op == "fw" && w.size() == 2) {
        if (!upload_.active || upload_.binary) return {{}, ERR_NO_UPLOAD};
        // Every piece but the last carries exactly HEX_PIECE characters; another piece is refused.
        const std::size_t left = 2 * (upload_.expected - upload_.data.size());
        std::string bytes;
        if (w[1].size() != std::min(HEX_PIECE, left) || !decodeHex(w[1], bytes)) return {{}, ERR_BAD_DATA};
        upload_.data += bytes;
        if (upload_.data.size() == upload_.expected) return {{}, finishUpload()};
        return {};
    }
    return {{}, ERR_UNKNOWN_COMMAND};
}

int KxProp::acceptBinaryBlock(const std::string& data) {
    // Without a raw header in progress, every block is refused. A block of the wrong size adds
    // nothing and leaves the upload open for a correct one.
    if (!upload_.active || !upload_.binary) return ERR_NO_UPLOAD;
    // Every block but the last carries exactly RAW_BLOCK data bytes; another block is refused.
    if (data.size() != std::min(RAW_BLOCK, upload_.expected - upload_.data.size())) return ERR_BAD_DATA;
    upload_.data += data;
    if (upload_.data.size() == upload_.expected) return finishUpload();
    return 0;
}

int KxProp::finishUpload() {
    // upload_ is reset before the uid check. A show whose data carries another uid is therefore
    // discarded whole, and any later piece finds no upload.
    const Upload upload = std::move(upload_);
    upload_ = Upload{};
    // The header named the show; its data must carry the same identifier.
    if (uidOfData(upload.data) != upload.uid) return ERR_BAD_DATA;
    shows_[upload.uid] = Show{upload.uid, upload.name, upload.data};
    if (upload.bank >= 0) banks_[upload.bank] = upload.uid;
    return 0;
}

int KxProp::createFile(const std::string& uid, int bank, std::size_t size, const std::string& name) {
    // Here the bank is zero-based, and a new file replaces any file already open.
    if (bank < 0 || bank > 3 || size == 0 || uid.empty()) return ERR_BAD_ARGUMENTS;
    if (static_cast<long long>(size) > options_.memorySize - options_.reservedSize - usedMemory())
        return ERR_NO_MEMORY;
    file_ = File{true, uid, name, bank, size, {}};
    return 0;
}

bool KxProp::writeAt(std::size_t offset, const std::string& bytes) {
    // Writes must follow each other with no gap or overlap: the offset must equal what is already
    // written, and the data may not pass the declared size.
    if (!file_.active || offset != file_.data.size() || offset + bytes.size() > file_.expected) return false;
    file_.data += bytes;
    return true;
}

bool KxProp::fileCarriesUid() const {
    // Stays false until at least eight bytes have been written.
    return file_.active && uidOfData(file_.data) == file_.uid;
}

bool KxProp::closeFile() {
    if (!file_.active) return false;
    // An incomplete file is dropped without being stored, and the file closes either way. Unlike
    // finishUpload, this path does not compare the uid.
    const bool complete = file_.data.size() == file_.expected;
    if (complete) storeShow(file_.bank, file_.uid, file_.name, file_.data);
    file_ = File{};
    return complete;
}

}  // namespace bw::devsim
