#pragma once
// The inside of a simulated KX prop: its name, configuration parameters, show files, four banks and
// memory, driven by the prop's text commands. Kx2Sim puts it behind a USB port; PairedProp puts it
// behind a remote controller, which passes commands on with "dcmd" and writes shows with "hswr".
//
// A plain value without a lock; its owner guards it.
//
// Answers: data lines, then success or an error number 1..12 (the transport writes "OK" or "E" + n).
// Error numbers: 1 unknown command, 2 unknown show, 3 unknown parameter, 4 bad data (hexadecimal
// text, check sums, piece sizes or a show whose data does not carry the announced uid), 5 no upload in
// progress or more data than announced, 6 configuration not open, 7 not enough memory, 8 bad arguments.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace bw::devsim {

class KxProp {
public:
    static constexpr int ERR_UNKNOWN_COMMAND = 1;
    static constexpr int ERR_UNKNOWN_SHOW = 2;
    static constexpr int ERR_UNKNOWN_PARAM = 3;
    static constexpr int ERR_BAD_DATA = 4;
    static constexpr int ERR_NO_UPLOAD = 5;
    static constexpr int ERR_CONFIG_CLOSED = 6;
    static constexpr int ERR_NO_MEMORY = 7;
    static constexpr int ERR_BAD_ARGUMENTS = 8;

    struct Options {
        std::string name = "Sim prop";
        std::string pid = "F020";  // "F..." KX2, "L..."/"P..."/"X..." KX1, "V..." image prop
        std::string userString = "sim";
        int bufferSize = 144;        // LED count ("buf-sz")
        int memorySize = 1048576;    // bytes
        int reservedSize = 4096;     // bytes the prop keeps for itself
        std::size_t paramCount = 0;  // parameters reported by "cp"; 0: 161 for "F" ids, else 55
        // "sd" ends its bank lines with "M:<memory> <reserved>", as the remote's paired props do; a KX2
        // prop on USB lists only its banks.
        bool memoryLineInBankList = true;
        // A prop on USB: it knows only the memory and format commands of its own kind ("fsem", "fse",
        // "fDe"), not the image props' ("fsim", "fsi", "ff!") that a remote passes on to other props.
        bool onUsb = false;
        // Faults of a misbehaving prop. "cw" answered "OK" without storing the value, for this many
        // writes (-1: every write); every second "cp" read reporting its last value altered.
        int droppedWrites = 0;
        bool unstableParamList = false;
    };

    // Upload pieces: raw-byte blocks carry this many data bytes, hexadecimal blocks this many
    // characters; only the last piece of a show may be shorter.
    static constexpr std::size_t RAW_BLOCK = 1024;
    static constexpr std::size_t HEX_PIECE = 1024;

    struct Answer {
        std::vector<std::string> lines;
        int error = 0;  // 0: the command succeeded
    };

    struct Show {
        std::string uid;
        std::string name;
        std::string bytes;
    };

    struct Play {
        int bank = 0;  // 1..4, 0 stopped
        long long offsetMs = 0;
        long long durationMs = 0;
        int brightness = 0;
    };

    explicit KxProp(Options options);

    // One text command without its line end.
    Answer execute(const std::string& command);

    // A block of the raw-byte upload, already unframed and checked by the transport.
    int acceptBinaryBlock(const std::string& data);
    bool binaryUploadActive() const { return upload_.active && upload_.binary; }

    // Show files written at byte offsets (the remote's "hswr" path). `createFile` announces the file,
    // `writeAt` takes the block at `offset` when it is the next one expected, `closeFile` stores a
    // complete file into its bank (an incomplete one is dropped) and reports whether it was complete.
    int createFile(const std::string& uid, int bank, std::size_t size, const std::string& name);
    std::size_t fileReceived() const { return file_.data.size(); }
    std::size_t fileSize() const { return file_.expected; }
    bool fileOpen() const { return file_.active; }
    bool writeAt(std::size_t offset, const std::string& bytes);
    bool closeFile();
    // The open file's data so far carries the announced uid as its identifier's first word.
    bool fileCarriesUid() const;
    // Closes the open file without storing it.
    void dropFile() { file_ = File{}; }

    // Stores a show into a bank directly (old remotes' record batches, fixtures).
    void storeShow(int bank, const std::string& uid, const std::string& name, const std::string& bytes);
    void clearBank(int bank);

    // Queries for tests and for the transports.
    const Options& options() const { return options_; }
    const std::string& name() const { return name_; }
    const std::map<std::string, std::string>& params() const { return params_; }
    std::string param(const std::string& key) const;
    void setParam(const std::string& key, const std::string& value) { params_[key] = value; }
    bool configOpen() const { return configOpen_; }
    int configSaves() const { return configSaves_; }
    // Bank 0..3: the show it holds, or nullptr.
    const Show* bankShow(int bank) const;
    std::vector<std::string> bankLines() const;  // the "sd" lines
    int usedMemory() const;
    const Play& play() const { return play_; }
    int pings() const { return pings_; }
    int memorySize() const { return options_.memorySize; }
    int reservedSize() const { return options_.reservedSize; }

private:
    struct Upload {
        bool active = false;
        bool binary = false;
        std::string uid;
        std::string name;
        int bank = -1;  // 0..3 for a raw-byte upload; -1 for hexadecimal text (mapped later by "sm")
        std::size_t expected = 0;
        std::string data;
    };
    struct File {
        bool active = false;
        std::string uid;
        std::string name;
        int bank = 0;
        std::size_t expected = 0;
        std::string data;
    };

    Answer executeShowCommand(const std::string& command);
    // Stores the completed upload when its data carries the header's uid; the error otherwise.
    int finishUpload();
    void deleteShow(const std::string& uid);

    Options options_;
    std::string name_;
    std::map<std::string, std::string> params_;
    bool configOpen_ = false;
    int configSaves_ = 0;
    int writesDropped_ = 0;
    int paramReads_ = 0;
    std::map<std::string, Show> shows_;  // by uid
    std::array<std::string, 4> banks_;   // uid per bank, empty when free
    Upload upload_;
    File file_;
    Play play_;
    int pings_ = 0;
};

}  // namespace bw::devsim
