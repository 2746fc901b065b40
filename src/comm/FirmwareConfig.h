#pragma once
// The program's firmware package: the library of firmware images in the application-data folder
// ("firmware"), described by its manifest ("firmware.cfg"), and the answers every firmware user needs:
// which image serves which device, and whether a device's firmware is older than the package's.
//
// At start-up the package that the program carries in its resources is installed when the library is
// missing, has no manifest or is older; a package the user drops (".bfw") replaces it. A package is
// never trusted: it is unpacked into a staging folder beside the library, checked (flat entry names,
// size and count caps, a manifest that parses, a timestamp, at most one image per name prefix, Intel
// HEX images with good check bytes and an end record, non-empty binaries) and only then swapped in by
// renaming. On any failure the installed library and the values read from it stay as they were. A
// package may cover only some kinds of device: a kind without an image is answered NOT_FOUND, and the
// wizard tells the user so instead of starting its update.
//
// The device list makes the one package of the run and shares it with every device object; the
// updaters and the wizard reach it through those, the file drop through the device list.
//
// Threads: construction and importFirmware run on the main thread. The lookups, the decisions and the
// value reads may be called from any thread (device threads, the remote's I/O thread); one mutex
// orders them against an import. While an update holds an UpdateGuard, imports are refused, so the
// image an update is sending cannot change under it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "comm/UpdateKind.h"
#include "kit/Errors.h"
#include "kit/Json.h"

namespace bw {

// The values a manifest gives, with the values that hold while no manifest has given them. Dates are
// yyyymmdd; bootloader versions are written in hexadecimal in the manifest.
struct FirmwareManifest {
    std::uint32_t timestamp = 0;  // date of the package; never carried over from an earlier one

    std::uint32_t kx2Firmware = 20210205;
    std::uint32_t kx2Bootloader = 0x2A24;
    std::string kx2AppFile = "kx2_slave-app-v";
    std::string kx2BouperFile = "kx2_slave-bouper-v";

    std::uint32_t kx1Firmware = 20210205;
    std::uint32_t kx1Bootloader = 0x2A24;
    std::string kx1AppFile = "kx1_slave-app-v";
    std::string kx1BouperNewFile = "kx1_slave-bouper-newboot-v";
    std::string kx1BouperOldFile = "kx1_slave-bouper-oldboot-v";

    std::uint32_t kx1CubeFirmware = 20210205;
    std::uint32_t kx1CubeBootloader = 0x2A24;
    std::string kx1CubeAppFile = "kx1-twin_slave-app-v";
    std::string kx1CubeBouperNewFile = "kx1-twin_slave-bouper-newboot-v";
    std::string kx1CubeBouperOldFile = "kx1-twin_slave-bouper-oldboot-v";

    std::uint32_t kxQpoiFirmware = 20190329;
    std::uint32_t qpoiBootloader = 0;
    std::string kxQpoiAppFile = "kx1-qpoi_slave-app_";
    std::string kxQpoiBouperNewFile = "kx1-qpoi_slave-bouper-newboot_";
    std::string kxQpoiBouperOldFile = "kx1-qpoi_slave-bouper-oldboot_";

    std::uint32_t remoteFirmware = 20210205;
    std::string remoteFile = "ctrl-app-v";

    float qpoiFirmware = 0.37f;  // chip version of the newer QPOI props (types 72, 136, 200)
    std::string qpoiFile = "qua-poi4-";

    bool operator==(const FirmwareManifest&) const = default;
};

// Where a package comes from and goes to. The program's own are fromProgram(); tests give their own.
struct FirmwareSources {
    std::filesystem::path libraryDir;  // the installed library; empty: nothing is installed or read
    std::filesystem::path tmpDir;      // the carried archive is written here before it is unpacked
    std::function<std::string()> carriedManifest;  // bytes of the carried manifest; kit::Error when missing
    std::function<std::string()> carriedArchive;   // bytes of the carried archive (zip); kit::Error too

    // globAppDataDir / "firmware", globTmpDir and the resources "firmware.cfg" and "firmware.zip". The
    // library is left empty while the application-data folder is not known.
    static FirmwareSources fromProgram();
};

// A package or manifest that cannot be used; the message is written for the user.
class FirmwareError : public kit::Error {
public:
    using kit::Error::Error;
};

class FirmwareConfig {
public:
    // Tells the user how an import ended (failed true for a refusal). Main thread.
    using MessageHandler = std::function<void(const std::string& text, bool failed)>;

    static constexpr std::uint32_t OLD_BOOTLOADER_CPU_ID = 0x410CC200;
    static inline const std::string MANIFEST_NAME = "firmware.cfg";
    static inline const std::string OTHER_QPOI_FIRMWARE_NAME = "qua-poi-0.38.hex";  // types 48 and 80
    static inline const std::string NOT_FOUND = "firmware not found";
    // Caps on what a package may hold; a package past one is refused.
    static constexpr std::size_t MAX_ENTRIES = 64;
    static constexpr std::uint64_t MAX_IMAGE_SIZE = 16u << 20;    // bytes of one image
    static constexpr std::uint64_t MAX_PACKAGE_SIZE = 64u << 20;  // bytes of all entries
    static constexpr std::uint64_t MAX_MANIFEST_SIZE = 64u << 10;

    // Installs or keeps the library as the program's sources say, then reads its manifest.
    FirmwareConfig();
    explicit FirmwareConfig(FirmwareSources sources);
    virtual ~FirmwareConfig() = default;
    FirmwareConfig(const FirmwareConfig&) = delete;
    FirmwareConfig& operator=(const FirmwareConfig&) = delete;

    // Replaces the library with a dropped package and reads its manifest; keys the new manifest lacks
    // keep their values. A path where nothing exists is ignored. A package that fails a check, or an
    // import while an update runs, is refused through the message handler and changes nothing. Main
    // thread.
    virtual void importFirmware(const std::filesystem::path& package);
    // Without a handler the outcome goes to the status line. Main thread.
    void setMessageHandler(MessageHandler handler);

    // Installs the carried package over the library; false (logged) when it cannot be unpacked or
    // fails a check, and the library is then unchanged. The carried package may lack images: the
    // program ships a manifest only.
    bool createFirmwareLibrary();
    // Deletes the library folder with its content.
    void removeFirmwareLibrary();

    // The whole manifest file parsed; an empty object for a missing file. Raises kit::FileError (too
    // large or unreadable), kit::JsonParseError, or FirmwareError when the root is no object.
    static kit::Json readConfig(const std::filesystem::path& file);
    // Takes every value the document gives, keeping the value held for a key that is missing or
    // cannot be converted; sets the About dialog's package line and logs what was read. Returns one
    // text per value that could not be converted (each also logged). Main thread.
    std::vector<std::string> loadFirmwareData(const kit::Json& document);

    // ---- which image serves which device ----
    // Names answer NOT_FOUND when the kind is served but the library has no single matching file, and
    // "" for a kind that has no such image. Data answers empty bytes in both cases, and for a HEX image
    // that fails its check. Any thread.
    std::string getFirmwareName(int kind) const;  // kind 0 the remote, 4 the newer QPOI chip (Intel HEX)
    std::string getFirmwareData(int kind) const;
    std::string getAppFileName(int kind) const;  // kinds 1, 2, 3, 5
    std::string getAppFileData(int kind) const;
    std::string getBouperNewFileName(int kind) const;  // kinds 1, 2, 3, 5
    std::string getBouperNewFileData(int kind) const;
    std::string getBouperOldFileName(int kind) const;  // kinds 1, 2, 5 (a KX2 prop has one updater)
    std::string getBouperOldFileData(int kind) const;
    // The image of the older QPOI props (types 48, 80).
    std::string getOtherQpoiFirmwareData() const;

    // The library file whose name holds the prefix. Empty when the prefix is empty, nothing matches
    // or several files match (logged: picking one of them by chance could flash the wrong image).
    std::filesystem::path findFile(const std::string& prefix) const;
    std::string getFileName(const std::string& prefix) const;
    std::string getFileData(const std::string& prefix) const;

    // ---- decisions about a paired prop in its update ----
    // Whether a prop reporting this processor id may be updated as this kind.
    static bool isCpuIdAccepted(std::uint32_t cpuId, int kind);
    // True when the prop runs the old boot loader, which needs its own boot loader updater first.
    static bool usesOldBootloader(std::uint32_t cpuId, int kind);
    // Whether the prop's boot loader version is below the package's, comparing the prop's family and
    // the families after it (KX2, KX1, cube, QPOI KX chip).
    bool isOlderThanPackage(std::uint32_t bootloaderVersion, int kind) const;

    // ---- is this firmware outdated ----
    // A date or version of 0 (unknown) is never outdated.
    bool isKx2FirmwareOutdated(std::uint32_t firmwareDate) const;
    bool isRemoteFirmwareOutdated(std::uint32_t firmwareDate) const;
    // Only the newer QPOI props (types 72, 136, 200) are judged.
    bool isQpoiFirmwareOutdated(int typeCode, float version) const;
    // A paired prop, judged by its product id's family ("L070" the cube, "L", "P", "X" KX1, "F" KX2, "V"
    // the QPOI KX chip), and only behind a remote newer than 20180813.
    bool isPairedPropOutdated(std::uint32_t remoteFirmwareDate, const std::string& productId,
                              std::uint32_t propFirmwareDate) const;

    // A copy of the values in force. Any thread.
    FirmwareManifest getManifest() const;
    std::uint32_t getTimestamp() const { return getManifest().timestamp; }
    const std::filesystem::path& getLibraryPath() const { return sources_.libraryDir; }
    std::filesystem::path getManifestPath() const;

    // ---- updates that read the library ----
    // While at least one update is begun and not ended, imports are refused. Any thread.
    void beginUpdate();
    void endUpdate();
    bool isUpdateRunning() const { return updatesRunning_.load() > 0; }

    // Begins an update for its lifetime.
    class UpdateGuard {
    public:
        explicit UpdateGuard(FirmwareConfig& c) : config_(&c) { c.beginUpdate(); }
        ~UpdateGuard() {
            if (config_) config_->endUpdate();
        }
        UpdateGuard(UpdateGuard&& o) noexcept : config_(o.config_) { o.config_ = nullptr; }
        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;
        UpdateGuard& operator=(UpdateGuard&&) = delete;

    private:
        FirmwareConfig* config_;
    };

private:
    using PrefixMember = std::string FirmwareManifest::*;

    // Unpacks, checks and swaps in a package; the manifest bytes, when given, replace any manifest the
    // archive holds; with apply the new manifest's values are taken in the same step. Throws
    // FirmwareError (or another kit::Error) with the reason; the library is then unchanged.
    void install(const std::filesystem::path& archive, const std::string* manifestBytes, bool apply);
    void unpackFlat(const std::filesystem::path& archive, const std::filesystem::path& folder) const;
    // Returns the parsed manifest of a package that passed every check.
    kit::Json checkPackage(const std::filesystem::path& folder) const;
    void swapIn(const std::filesystem::path& staging, const kit::Json* manifestToApply);
    void readInstalledManifest();
    std::filesystem::path findFileLocked(const std::string& prefix) const;
    std::string readImageLocked(const std::filesystem::path& file, bool mustBeHex) const;
    std::string nameFor(PrefixMember prefix) const;
    std::string dataFor(PrefixMember prefix, bool mustBeHex) const;
    void notify(const std::string& text, bool failed) const;

    FirmwareSources sources_;
    MessageHandler messageHandler_;  // main thread
    // Guards manifest_ and the library folder's content; recursive, since a swap takes the new values
    // in the same locked step through loadFirmwareData.
    mutable std::recursive_mutex mutex_;
    FirmwareManifest manifest_;
    std::atomic<int> updatesRunning_{0};
};

}  // namespace bw
