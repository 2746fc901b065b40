/*
 * Installs the firmware package and answers questions about it: a zip of images plus a JSON
 * manifest that names each image by a file-name prefix and gives the dates and versions devices
 * are compared with. At start-up the carried package is unpacked into the library folder when the
 * folder or its manifest is missing, or when the installed timestamp is lower than the carried
 * one; a dropped package takes the same install path through importFirmware. Each install unpacks
 * into a sibling staging folder, checks names, manifest values and Intel HEX images there, then
 * swaps the folder in by rename under the mutex. The same mutex guards the parsed manifest, the
 * library lookups and the count of running updates. A lookup finds an image as the one library
 * file whose name holds the manifest's prefix, and the decision methods compare what a device
 * reports with the manifest's values.
 */
#include "comm/FirmwareConfig.h"

#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "utils/IntelHex.h"
#include "utils/SafeGet.h"
#include "utils/ZipReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

namespace bw {

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- manifest values

enum class ValueKind { Date, Hex, Prefix, Real };

// One manifest key and the manifest member it fills. Exactly one of the three member pointers is
// set, chosen by kind: number for Date and Hex, text for Prefix, real for Real.
struct ManifestKey {
    const char* name;
    ValueKind kind;
    std::uint32_t FirmwareManifest::*number = nullptr;
    std::string FirmwareManifest::*text = nullptr;
    float FirmwareManifest::*real = nullptr;
};

constexpr ManifestKey date(const char* name, std::uint32_t FirmwareManifest::*m) {
    return {name, ValueKind::Date, m, nullptr, nullptr};
}
constexpr ManifestKey hex(const char* name, std::uint32_t FirmwareManifest::*m) {
    return {name, ValueKind::Hex, m, nullptr, nullptr};
}
constexpr ManifestKey prefix(const char* name, std::string FirmwareManifest::*m) {
    return {name, ValueKind::Prefix, nullptr, m, nullptr};
}

// In the order they are read and logged, after "timestamp".
const ManifestKey MANIFEST_KEYS[] = {
    date("kx2firmware", &FirmwareManifest::kx2Firmware),
    hex("kx2bootloader", &FirmwareManifest::kx2Bootloader),
    prefix("kx2AppFile", &FirmwareManifest::kx2AppFile),
    prefix("kx2BouperFile", &FirmwareManifest::kx2BouperFile),
    date("kx1firmware", &FirmwareManifest::kx1Firmware),
    hex("kx1bootloader", &FirmwareManifest::kx1Bootloader),
    prefix("kx1AppFile", &FirmwareManifest::kx1AppFile),
    prefix("kx1BouperNewFile", &FirmwareManifest::kx1BouperNewFile),
    prefix("kx1BouperOldFile", &FirmwareManifest::kx1BouperOldFile),
    date("kx1CubeFirmware", &FirmwareManifest::kx1CubeFirmware),
    hex("kx1CubeBootloader", &FirmwareManifest::kx1CubeBootloader),
    prefix("kx1CubeAppFile", &FirmwareManifest::kx1CubeAppFile),
    prefix("kx1CubeBouperNewFile", &FirmwareManifest::kx1CubeBouperNewFile),
    prefix("kx1CubeBouperOldFile", &FirmwareManifest::kx1CubeBouperOldFile),
    date("kxQpoiFirmware", &FirmwareManifest::kxQpoiFirmware),
    hex("qpoiBootloader", &FirmwareManifest::qpoiBootloader),
    prefix("kxQpoiAppFile", &FirmwareManifest::kxQpoiAppFile),
    prefix("kxQpoiBouperNewFile", &FirmwareManifest::kxQpoiBouperNewFile),
    prefix("kxQpoiBouperOldFile", &FirmwareManifest::kxQpoiBouperOldFile),
    date("remoteFirmware", &FirmwareManifest::remoteFirmware),
    prefix("remoteFile", &FirmwareManifest::remoteFile),
    {"qpoiFirmware", ValueKind::Real, nullptr, nullptr, &FirmwareManifest::qpoiFirmware},
    prefix("qpoiFile", &FirmwareManifest::qpoiFile),
};

// Skips only leading spaces and tabs; anything after the value is left for the parsers to ignore.
std::string_view trimmedFront(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// Reads the number at the start of the text; what follows it is ignored, as a hand-edited "20210909 "
// or "0x2A6A;" still names one number. False without a number or when it does not fit.
bool parseUnsigned(std::string_view text, int base, std::uint32_t& out) {
    text = trimmedFront(text);
    // from_chars takes no "0x" lead, so it is dropped here for base 16 only: "0x2A6A" reads as
    // 0x2A6A, while "0x" alone leaves nothing and fails.
    if (base == 16 && text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // For an unsigned target from_chars accepts no sign and reports a value past 32 bits as out of
    // range, so "-1" and "4294967296" both fail instead of wrapping.
    if (ec != std::errc() || end == text.data()) return false;
    // out is written only on success, so a failed parse leaves the caller's earlier value in
    // place; applyManifest relies on this.
    out = value;
    return true;
}

bool parseReal(std::string_view text, float& out) {
    text = trimmedFront(text);
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars would accept "inf" and "nan"; they are refused here so a version compare never
    // sees them.
    if (ec != std::errc() || end == text.data() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Lowercase with no "0x" lead, e.g. 0x2A6A gives "2a6a", which parseUnsigned in base 16 reads back
// unchanged.
std::string hexText(std::uint32_t value) {
    std::ostringstream s;
    s << std::hex << value;
    return s.str();
}

std::string realText(float value) {
    std::ostringstream s;
    s << value;
    return s.str();
}

// The value as the manifest writes it, and as the log lists it.
std::string valueText(const FirmwareManifest& m, const ManifestKey& key) {
    // Date uses base 10 and Hex base 16, the same bases applyManifest parses with, so each text
    // parses back to the value it came from.
    switch (key.kind) {
        case ValueKind::Date:
            return std::to_string(m.*key.number);
        case ValueKind::Hex:
            return hexText(m.*key.number);
        case ValueKind::Real:
            return realText(m.*key.real);
        case ValueKind::Prefix:
            break;
    }
    // Prefix leaves the switch and returns the stored text as it stands.
    return m.*key.text;
}

// Takes every value the document gives into m; a value that cannot be converted keeps the one m held
// and is reported. The timestamp always starts from 0: a package without one has none.
std::vector<std::string> applyManifest(FirmwareManifest& m, const kit::Json& doc) {
    std::vector<std::string> problems;
    // One sentence per refused value, e.g. "kx2bootloader" with the text "zz" gives:
    // "kx2bootloader" has the value "zz", which is no hexadecimal number.
    auto refuse = [&](const char* name, const std::string& text, const char* what) {
        problems.push_back(std::string("\"") + name + "\" has the value \"" + text + "\", which is no " +
                           what);
    };
    // Zeroing it first means that a missing "timestamp" (defaulting to "0") and an unparsable one
    // both leave 0, which checkPackage refuses.
    m.timestamp = 0;
    const std::string stamp = utils::safeGet<std::string>(doc, "timestamp", "0");
    if (!parseUnsigned(stamp, 10, m.timestamp)) refuse("timestamp", stamp, "date");
    for (const ManifestKey& key : MANIFEST_KEYS) {
        // A key the document lacks defaults to the member's current value rendered as text. That
        // text parses back to itself, so only keys that are present with unconvertible text are
        // reported.
        const std::string text = utils::safeGet<std::string>(doc, key.name, valueText(m, key));
        switch (key.kind) {
            case ValueKind::Date:
                if (!parseUnsigned(text, 10, m.*key.number)) refuse(key.name, text, "date");
                break;
            case ValueKind::Hex:
                if (!parseUnsigned(text, 16, m.*key.number)) refuse(key.name, text, "hexadecimal number");
                break;
            case ValueKind::Real:
                if (!parseReal(text, m.*key.real)) refuse(key.name, text, "number");
                break;
            case ValueKind::Prefix:
                // A prefix is taken as given, even when empty; namesHolding gives an empty prefix
                // no match.
                m.*key.text = text;
                break;
        }
    }
    return problems;
}

// ---------------------------------------------------------------- package files

bool hasHexExtension(const fs::path& file) {
    // Compared case-insensitively, so "APP.HEX" and "a.BHex" both count.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".hex" || ext == ".bhex";
}

// Package entries become files of one folder: a name that could lead elsewhere or is no file name on
// every system is refused, rather than cleaned up into a name the package did not give.
std::string flatNameProblem(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return "The package holds an entry named \"" + name + "\".";
    for (unsigned char c : name) {
        // Control bytes, DEL, both slashes and the colon are refused. Bytes from 0x80 up pass, so
        // names in UTF-8 are kept.
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return "The package entry \"" + name +
                   "\" is no plain file name; images must stand at its top level.";
    }
    return {};
}

std::string lowered(std::string text) {
    // Folds case byte by byte; unpackFlat uses it only to find names that differ in letter case
    // alone.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The names of the regular files of the folder, sorted, the manifest left out.
std::vector<std::string> imageNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Iteration stops quietly at the first error, so an unreadable folder gives an empty or
    // partial list instead of an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        // Links are skipped even when they point at a regular file, so a lookup never reads
        // through a link.
        if (it->is_symlink(sec) || !it->is_regular_file(sec)) continue;
        std::string name = it->path().filename().string();
        if (name != FirmwareConfig::MANIFEST_NAME) names.push_back(std::move(name));
    }
    // Sorted so the lists in messages and logs do not depend on the order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

// The prefix may stand anywhere in the name: "app" matches both "app_v2.bin" and "myapp.bin". An
// empty prefix matches nothing, not every file.
std::vector<std::string> namesHolding(const std::vector<std::string>& names, const std::string& prefix) {
    std::vector<std::string> found;
    if (prefix.empty()) return found;
    for (const std::string& n : names)
        if (n.find(prefix) != std::string::npos) found.push_back(n);
    return found;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    // E.g. {"a", "b"} gives "a, b"; an empty list gives "".
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The manifest prefixes of every image, and which of them the boot loaders take as Intel HEX text.
struct PrefixUse {
    std::string FirmwareManifest::*prefix;
    bool hex;
};
// Only the remote and QPOI chip images must pass the Intel HEX check whatever their extension; the
// prop images are HEX-checked only when named .hex or .bhex.
const PrefixUse IMAGE_PREFIXES[] = {
    {&FirmwareManifest::remoteFile, true},
    {&FirmwareManifest::qpoiFile, true},
    {&FirmwareManifest::kx2AppFile, false},
    {&FirmwareManifest::kx2BouperFile, false},
    {&FirmwareManifest::kx1AppFile, false},
    {&FirmwareManifest::kx1BouperNewFile, false},
    {&FirmwareManifest::kx1BouperOldFile, false},
    {&FirmwareManifest::kx1CubeAppFile, false},
    {&FirmwareManifest::kx1CubeBouperNewFile, false},
    {&FirmwareManifest::kx1CubeBouperOldFile, false},
    {&FirmwareManifest::kxQpoiAppFile, false},
    {&FirmwareManifest::kxQpoiBouperNewFile, false},
    {&FirmwareManifest::kxQpoiBouperOldFile, false},
};

using PrefixMember = std::string FirmwareManifest::*;

PrefixMember firmwarePrefix(int kind) {
    // Only these two kinds have a single firmware image; any other kind yields null, which nameFor
    // and dataFor turn into an empty string.
    if (kind == UPDATE_REMOTE) return &FirmwareManifest::remoteFile;
    if (kind == UPDATE_QPOI_CHIP) return &FirmwareManifest::qpoiFile;
    return nullptr;
}

// The images a paired prop's update sends: its application and its boot loader updaters for a new and
// an old boot loader (a KX2 prop has one updater only).
struct PropImages {
    // A null member means the kind has no such image: KX2 leaves bouperOld null, and an unknown
    // kind leaves all three null.
    PrefixMember app = nullptr;
    PrefixMember bouperNew = nullptr;
    PrefixMember bouperOld = nullptr;
};

PropImages propImages(int kind) {
    using M = FirmwareManifest;
    switch (kind) {
        case UPDATE_KX1:
            return {&M::kx1AppFile, &M::kx1BouperNewFile, &M::kx1BouperOldFile};
        case UPDATE_KX1_CUBE:
            return {&M::kx1CubeAppFile, &M::kx1CubeBouperNewFile, &M::kx1CubeBouperOldFile};
        case UPDATE_KX2:
            return {&M::kx2AppFile, &M::kx2BouperFile, nullptr};
        case UPDATE_QPOI_KX_CHIP:
            return {&M::kxQpoiAppFile, &M::kxQpoiBouperNewFile, &M::kxQpoiBouperOldFile};
        default:
            return {};
    }
}

// Removes a staging folder however the install ends.
struct RemoveOnExit {
    fs::path folder;
    ~RemoveOnExit() {
        std::error_code ec;
        // Errors are ignored: after a successful swap the staging folder has been renamed away and
        // is simply absent.
        fs::remove_all(folder, ec);
    }
};

}  // namespace

// ---------------------------------------------------------------- sources

FirmwareSources FirmwareSources::fromProgram() {
    FirmwareSources s;
    // An empty application-data folder leaves libraryDir empty, which the install and lookup paths
    // treat as having no library.
    if (!globAppDataDir.empty()) s.libraryDir = globAppDataDir / "firmware";
    s.tmpDir = globTmpDir;
    // The carried manifest and archive are loaded only when an install or the timestamp compare
    // calls these.
    s.carriedManifest = [] { return kit::loadResourceText("../resources/firmware.cfg"); };
    s.carriedArchive = [] { return kit::loadResourceText("../resources/firmware.zip"); };
    return s;
}

// ---------------------------------------------------------------- start-up

FirmwareConfig::FirmwareConfig() : FirmwareConfig(FirmwareSources::fromProgram()) {}

FirmwareConfig::FirmwareConfig(FirmwareSources sources) : sources_(std::move(sources)) {
    BW_ASSERT_MAIN_THREAD();
    if (sources_.libraryDir.empty()) {
        KIT_LOG_WARNING("No application-data folder, the firmware library is not installed");
        return;
    }
    std::error_code ec;
    if (!fs::exists(sources_.libraryDir, ec)) {
        KIT_LOG_INFO("Firmware lib not exists");
        createFirmwareLibrary();
    } else if (!fs::exists(getManifestPath(), ec)) {
        KIT_LOG_INFO("File firmware.cfg not exists");
        createFirmwareLibrary();
    } else {
        // A manifest that cannot be read counts as timestamp 0: the carried package then replaces it.
        std::uint32_t installed = 0;
        std::uint32_t carried = 0;
        try {
            // parseUnsigned leaves installed at 0 when the text is no number, so an unparsable
            // timestamp counts as 0 as well.
            parseUnsigned(utils::safeGet<std::string>(readConfig(getManifestPath()), "timestamp", "0"), 10,
                          installed);
        } catch (const kit::Error& e) {
            KIT_LOG_ERROR("The installed firmware manifest cannot be read: " << e.what());
        }
        try {
            parseUnsigned(
                utils::safeGet<std::string>(kit::Json::parse(sources_.carriedManifest()), "timestamp", "0"),
                10, carried);
        } catch (const kit::Error& e) {
            KIT_LOG_ERROR("The carried firmware manifest cannot be read: " << e.what());
        }
        // Equal timestamps keep the installed library, and so does a higher one: installed
        // 20210909 against carried 20200101 keeps the library, so a package imported later
        // survives start-up.
        if (installed < carried) {
            createFirmwareLibrary();
            KIT_LOG_INFO("Instaled firmware library is old");
        } else {
            KIT_LOG_INFO("Instaled firmware library is newer or up to date");
        }
    }
    // Runs on every path, even after a failed install, so the held manifest is whatever the
    // library now has. With no manifest file, readConfig gives an empty object and every member
    // keeps its default.
    readInstalledManifest();
}

void FirmwareConfig::readInstalledManifest() {
    kit::Json doc;
    try {
        doc = readConfig(getManifestPath());
    } catch (const kit::Error& e) {
        KIT_LOG_ERROR("The installed firmware manifest cannot be read: " << e.what());
        // notify goes to the message handler when one is set, or else to the status line.
        notify(std::string("The firmware manifest cannot be read:\n") + e.what(), true);
        return;
    }
    const std::vector<std::string> problems = loadFirmwareData(doc);
    if (!problems.empty())
        notify("The firmware manifest has values that were not taken:\n" + joined(problems), true);
}

fs::path FirmwareConfig::getManifestPath() const {
    // An empty path when there is no library; fs::exists on it is false.
    return sources_.libraryDir.empty() ? fs::path() : sources_.libraryDir / MANIFEST_NAME;
}

bool FirmwareConfig::createFirmwareLibrary() {
    if (sources_.libraryDir.empty()) return false;
    try {
        const std::string manifestBytes = sources_.carriedManifest();
        // Both carried resources are read before anything is written. The archive goes to the
        // temporary folder because unpackFlat opens the package from a file.
        const std::string archiveBytes = sources_.carriedArchive();
        if (sources_.tmpDir.empty()) throw FirmwareError("There is no temporary folder to unpack it in.");
        const fs::path archive = sources_.tmpDir / "firmware.zip";
        kit::writeFile(archive, archiveBytes);
        // The carried manifest is written over any the zip holds. apply is false because the
        // constructor calls readInstalledManifest afterwards.
        install(archive, &manifestBytes, false);
    } catch (const kit::Error& e) {
        KIT_LOG_ERROR("The carried firmware package was not installed: " << e.what());
        return false;
    }
    return true;
}

void FirmwareConfig::removeFirmwareLibrary() {
    if (sources_.libraryDir.empty()) return;
    // Holding the mutex keeps the removal from overlapping a swap or a lookup, which take the same
    // mutex.
    std::lock_guard lock(mutex_);
    std::error_code ec;
    fs::remove_all(sources_.libraryDir, ec);
    if (ec) KIT_LOG_ERROR("The firmware library was not removed: " << ec.message());
}

// ---------------------------------------------------------------- import

void FirmwareConfig::setMessageHandler(MessageHandler handler) {
    BW_ASSERT_MAIN_THREAD();
    messageHandler_ = std::move(handler);
}

void FirmwareConfig::notify(const std::string& text, bool failed) const {
    if (messageHandler_)
        messageHandler_(text, failed);
    else
        postStatusInFull(text);
}

void FirmwareConfig::importFirmware(const fs::path& package) {
    BW_ASSERT_MAIN_THREAD();
    std::error_code ec;
    // A path that does not exist is ignored without any message.
    if (!fs::exists(package, ec)) return;
    const std::string name = package.filename().string();
    if (sources_.libraryDir.empty()) {
        KIT_LOG_ERROR("Firmware package " << name << " refused: no application-data folder");
        notify("Firmware package was not loaded.\n\nThere is no application-data folder.", true);
        return;
    }
    try {
        // An early answer only; swapIn checks again under the lock before touching the library.
        if (isUpdateRunning()) throw FirmwareError("A firmware update is running.");
        install(package, nullptr, true);
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Firmware package " << name << " refused: " << e.what());
        notify(std::string("Firmware package was not loaded.\n\n") + e.what(), true);
        return;
    }
    KIT_LOG_INFO("Firmware package " << name << " loaded");
    notify("Firmware package has been updated.\n\nTimestamp: " + std::to_string(getTimestamp()), false);
}

void FirmwareConfig::install(const fs::path& archive, const std::string* manifestBytes, bool apply) {
    // Beside the library, so that the swap is a rename within one file system.
    const fs::path staging =
        sources_.libraryDir.parent_path() / (sources_.libraryDir.filename().string() + ".new");
    // Declared before anything is written, so the staging folder is removed on every exit, whether
    // the install throws or finishes.
    RemoveOnExit cleanup{staging};
    std::error_code ec;
    // Leftovers of an earlier interrupted install are cleared so unpackFlat starts from an empty
    // folder.
    fs::remove_all(staging, ec);
    if (ec) throw FirmwareError("The staging folder cannot be emptied: " + ec.message());
    unpackFlat(archive, staging);
    if (manifestBytes) kit::writeFile(staging / MANIFEST_NAME, *manifestBytes);
    // The check uses a copy of the current manifest, so nothing held changes before swapIn.
    const kit::Json doc = checkPackage(staging);
    // With apply false no manifest is loaded here; doc then served only to validate the package.
    swapIn(staging, apply ? &doc : nullptr);
}

void FirmwareConfig::unpackFlat(const fs::path& archive, const fs::path& folder) const {
    // The limits go to the reader. A refusal at open is reported as one message that covers both
    // an unreadable archive and one with too many entries.
    ZipReader reader(ZipLimits{MAX_ENTRIES, MAX_IMAGE_SIZE, MAX_PACKAGE_SIZE});
    if (!reader.open(archive)) {
        KIT_LOG_ERROR("Firmware package not opened: " << reader.lastError());
        throw FirmwareError("The file is no readable package (zip archive), or holds too many entries.");
    }
    if (!reader.getFolders().empty())
        throw FirmwareError("The package holds the folder \"" + reader.getFolders().front() +
                            "\"; images must stand at its top level.");
    std::set<std::string> seen;
    // Every name is checked before the folder is made or any entry written, so a refused package
    // writes nothing.
    for (const std::string& name : reader.getFiles()) {
        if (std::string problem = flatNameProblem(name); !problem.empty()) throw FirmwareError(problem);
        if (reader.isLinkEntry(name)) throw FirmwareError("The package entry \"" + name + "\" is a link.");
        // Names that differ only in letter case would be one file on some systems.
        if (!seen.insert(lowered(name)).second)
            throw FirmwareError("The package holds \"" + name + "\" twice.");
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw FirmwareError("The staging folder cannot be made: " + ec.message());
    for (const std::string& name : reader.getFiles()) {
        const fs::path target = folder / name;
        if (!reader.openEntry(name)) throw FirmwareError("The entry \"" + name + "\" cannot be read.");
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) throw FirmwareError("Cannot write " + target.string());
        try {
            reader.readEntry(out);
        } catch (const kit::Error& e) {
            throw FirmwareError(e.what());
        }
        // Closing before the check catches write errors that show only when the buffered bytes are
        // flushed.
        out.close();
        if (!out) throw FirmwareError("Cannot write " + target.string());
    }
}

kit::Json FirmwareConfig::checkPackage(const fs::path& folder) const {
    const fs::path manifestFile = folder / MANIFEST_NAME;
    std::error_code ec;
    if (!fs::is_regular_file(manifestFile, ec))
        throw FirmwareError("The package holds no " + MANIFEST_NAME + ".");
    kit::Json doc;
    try {
        doc = readConfig(manifestFile);
    } catch (const kit::Error& e) {
        throw FirmwareError(MANIFEST_NAME + " is not valid: " + e.what());
    }
    // Starting from the current manifest means keys the new manifest lacks keep their current
    // values, just as loadFirmwareData would apply them.
    FirmwareManifest m = getManifest();
    if (std::vector<std::string> problems = applyManifest(m, doc); !problems.empty())
        throw FirmwareError(MANIFEST_NAME + ": " + problems.front() + ".");
    // applyManifest zeroes the timestamp, so a manifest without one arrives here with 0.
    if (m.timestamp == 0) throw FirmwareError(MANIFEST_NAME + " gives no timestamp.");

    const std::vector<std::string> names = imageNames(folder);
    std::set<std::string> hexNames;
    // Each prefix may match at most one image, because findFileLocked uses none when several
    // match. A prefix with no match is allowed.
    for (const PrefixUse& use : IMAGE_PREFIXES) {
        const std::string& p = m.*use.prefix;
        const std::vector<std::string> found = namesHolding(names, p);
        if (found.size() > 1)
            throw FirmwareError("Several images match \"" + p + "\": " + joined(found) + ".");
        if (use.hex && !found.empty()) hexNames.insert(found.front());
    }
    // The other QPOI firmware file is always HEX-checked when present; a name that is not in the
    // folder changes nothing.
    hexNames.insert(OTHER_QPOI_FIRMWARE_NAME);
    for (const std::string& name : names) {
        const fs::path file = folder / name;
        const std::uintmax_t size = fs::file_size(file, ec);
        // Every image must be non-empty, including files no prefix names.
        if (ec || size == 0) throw FirmwareError("The image " + name + " is empty.");
        // E.g. "remote_v5.bin" matched by a remoteFile prefix "remote" is checked as HEX despite
        // its extension, while an unmatched "notes.txt" is only size-checked.
        if (!hexNames.count(name) && !hasHexExtension(file)) continue;
        const utils::IntelHexCheck check = utils::checkIntelHex(kit::readFile(file));
        if (!check.valid)
            throw FirmwareError("The image " + name + " is no valid Intel HEX: " + check.error + ".");
    }
    return doc;
}

void FirmwareConfig::swapIn(const fs::path& staging, const kit::Json* doc) {
    std::lock_guard lock(mutex_);
    // Checked again under the lock: an update that began during the checks must not lose its image.
    if (isUpdateRunning()) throw FirmwareError("A firmware update is running.");
    const fs::path& library = sources_.libraryDir;
    const fs::path old = library.parent_path() / (library.filename().string() + ".old");
    std::error_code ec;
    // Leftovers of an earlier swap are cleared first. The error is ignored here because the rename
    // below reports a real failure.
    fs::remove_all(old, ec);
    const bool had = fs::exists(library, ec);
    if (had) {
        // The current library is moved aside rather than deleted, so it can be moved back if the
        // new one cannot be put in place.
        fs::rename(library, old, ec);
        if (ec) throw FirmwareError("The installed library cannot be moved aside: " + ec.message());
    }
    fs::rename(staging, library, ec);
    if (ec) {
        std::error_code back;
        // The old library is moved back as well as possible and the error of that move is ignored,
        // so a failed swap normally leaves the previous library in place.
        if (had) fs::rename(old, library, back);
        throw FirmwareError("The new library cannot be put in place: " + ec.message());
    }
    fs::remove_all(old, ec);
    // The new library is already live, so a leftover old folder is only logged; the next swap
    // clears it.
    if (ec) KIT_LOG_WARNING("The replaced firmware library was not removed: " << ec.message());
    // Only imports pass doc; installs at start-up leave loading to readInstalledManifest.
    if (doc) loadFirmwareData(*doc);
}

// ---------------------------------------------------------------- manifest

kit::Json FirmwareConfig::readConfig(const fs::path& file) {
    std::error_code ec;
    // A missing file reads as an empty object, not an error, so callers see every key as absent.
    if (!fs::exists(file, ec)) return kit::Json::object();
    const std::uintmax_t size = fs::file_size(file, ec);
    // The size is checked before reading so an oversized manifest is never loaded whole.
    if (ec || size > MAX_MANIFEST_SIZE)
        throw kit::FileError("The manifest " + file.string() + " is too large.");
    kit::Json doc = kit::Json::parse(kit::readFile(file));
    // Valid JSON that is not an object, such as an array, is refused.
    if (!doc.isObject()) throw FirmwareError("The manifest " + file.string() + " holds no object.");
    return doc;
}

std::vector<std::string> FirmwareConfig::loadFirmwareData(const kit::Json& document) {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(mutex_);
    // Values that fail keep what manifest_ held, since the parsers write only on success. The
    // timestamp is the exception and becomes 0.
    std::vector<std::string> problems = applyManifest(manifest_, document);
    for (const std::string& p : problems)
        KIT_LOG_ERROR("Firmware manifest: " << p << ", the value held before stays");
    // The program-wide text shows the timestamp now held.
    globFirmwarePackageText = "Firmware package: " + std::to_string(manifest_.timestamp);
    std::ostringstream log;
    log << "\n- - ----> Load firmware config <---- - -";
    log << "\ntimestamp: " << manifest_.timestamp;
    for (const ManifestKey& key : MANIFEST_KEYS) log << "\n" << key.name << ": " << valueText(manifest_, key);
    KIT_LOG_INFO(log.str());
    return problems;
}

FirmwareManifest FirmwareConfig::getManifest() const {
    std::lock_guard lock(mutex_);
    // Returned as a copy so callers can read several fields without holding the mutex.
    return manifest_;
}

// ---------------------------------------------------------------- lookups

fs::path FirmwareConfig::findFileLocked(const std::string& prefix) const {
    std::error_code ec;
    // The caller holds mutex_. An empty prefix, a missing library or a library that is not a
    // folder gives an empty path.
    if (prefix.empty() || sources_.libraryDir.empty() || !fs::is_directory(sources_.libraryDir, ec))
        return {};
    const std::vector<std::string> found = namesHolding(imageNames(sources_.libraryDir), prefix);
    // Two matches give no file at all rather than a guess, e.g. prefix "remote" with both
    // "remote_a.hex" and "remote_b.hex" present.
    if (found.size() > 1) {
        KIT_LOG_ERROR("Several firmware images match " << prefix << ": " << joined(found)
                                                       << "; none is used");
        return {};
    }
    return found.empty() ? fs::path() : sources_.libraryDir / found.front();
}

std::string FirmwareConfig::readImageLocked(const fs::path& file, bool mustBeHex) const {
    // An empty result means no usable image: not found, unreadable, too large or failing the HEX
    // check. Only the log says which.
    if (file.empty()) return {};
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return {};
    // The size is checked before reading, so an oversized image is never loaded.
    if (size > MAX_IMAGE_SIZE) {
        KIT_LOG_ERROR("Firmware image " << file.filename().string() << " is too large: " << size << " bytes");
        return {};
    }
    std::string data;
    try {
        data = kit::readFile(file);
    } catch (const kit::Error& e) {
        KIT_LOG_ERROR("Firmware image not read: " << e.what());
        return {};
    }
    // The library may have been changed by hand since it was installed; a HEX image is cheap to check
    // again before a boot loader gets it.
    if (mustBeHex || hasHexExtension(file)) {
        const utils::IntelHexCheck check = utils::checkIntelHex(data);
        if (!check.valid) {
            KIT_LOG_ERROR("Firmware image " << file.filename().string() << " refused: " << check.error);
            return {};
        }
    }
    return data;
}

fs::path FirmwareConfig::findFile(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    return findFileLocked(prefix);
}

std::string FirmwareConfig::getFileName(const std::string& prefix) const {
    const fs::path file = findFile(prefix);
    // A missing or ambiguous image gives the NOT_FOUND text in place of a file name.
    return file.empty() ? NOT_FOUND : file.filename().string();
}

std::string FirmwareConfig::getFileData(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    // Finding and reading under one lock keep a swap from replacing the library between the two
    // steps.
    return readImageLocked(findFileLocked(prefix), false);
}

std::string FirmwareConfig::nameFor(PrefixMember member) const {
    // A null member (the kind has no such image) gives an empty string, unlike NOT_FOUND, which
    // means the kind has an image but the library lacks it.
    if (!member) return {};
    std::lock_guard lock(mutex_);
    const fs::path file = findFileLocked(manifest_.*member);
    return file.empty() ? NOT_FOUND : file.filename().string();
}

std::string FirmwareConfig::dataFor(PrefixMember member, bool mustBeHex) const {
    if (!member) return {};
    std::lock_guard lock(mutex_);
    return readImageLocked(findFileLocked(manifest_.*member), mustBeHex);
}

std::string FirmwareConfig::getFirmwareName(int kind) const {
    return nameFor(firmwarePrefix(kind));
}
// Firmware for the remote and the QPOI chip must pass the HEX check whatever its extension; prop
// images pass false and are HEX-checked only by extension.
std::string FirmwareConfig::getFirmwareData(int kind) const {
    return dataFor(firmwarePrefix(kind), true);
}
std::string FirmwareConfig::getAppFileName(int kind) const {
    return nameFor(propImages(kind).app);
}
std::string FirmwareConfig::getAppFileData(int kind) const {
    return dataFor(propImages(kind).app, false);
}
std::string FirmwareConfig::getBouperNewFileName(int kind) const {
    return nameFor(propImages(kind).bouperNew);
}
std::string FirmwareConfig::getBouperNewFileData(int kind) const {
    return dataFor(propImages(kind).bouperNew, false);
}
std::string FirmwareConfig::getBouperOldFileName(int kind) const {
    return nameFor(propImages(kind).bouperOld);
}
std::string FirmwareConfig::getBouperOldFileData(int kind) const {
    return dataFor(propImages(kind).bouperOld, false);
}

std::string FirmwareConfig::getOtherQpoiFirmwareData() const {
    if (sources_.libraryDir.empty()) return {};
    std::lock_guard lock(mutex_);
    // Found by its fixed name, not by a prefix. A link or a non-regular file gives an empty
    // string.
    const fs::path file = sources_.libraryDir / OTHER_QPOI_FIRMWARE_NAME;
    std::error_code ec;
    if (fs::is_symlink(file, ec) || !fs::is_regular_file(file, ec)) return {};
    return readImageLocked(file, true);
}

// ---------------------------------------------------------------- decisions

bool FirmwareConfig::isCpuIdAccepted(std::uint32_t cpuId, int kind) {
    // A new boot loader reports its family in the second hexadecimal digit of the id; an old one
    // reports the processor's own id, which the KX1 families accept.
    const std::uint32_t family = (cpuId >> 24) & 0xF;
    const bool old = cpuId == OLD_BOOTLOADER_CPU_ID;
    // E.g. 0x03001234 gives family 3, which only KX2 accepts. OLD_BOOTLOADER_CPU_ID is accepted by
    // the three KX1-side kinds but never by KX2, and any other kind accepts every id.
    switch (kind) {
        case UPDATE_KX2:
            return family == 3;
        case UPDATE_KX1:
            return old || family == 1;
        case UPDATE_KX1_CUBE:
            return old || family == 4;
        case UPDATE_QPOI_KX_CHIP:
            return old || family == 2;
        default:
            return true;
    }
}

bool FirmwareConfig::usesOldBootloader(std::uint32_t cpuId, int kind) {
    // True only for the old id on the same three kinds that accept it in isCpuIdAccepted.
    const bool kx1Family = kind == UPDATE_KX1 || kind == UPDATE_KX1_CUBE || kind == UPDATE_QPOI_KX_CHIP;
    return kx1Family && cpuId == OLD_BOOTLOADER_CPU_ID;
}

bool FirmwareConfig::isOlderThanPackage(std::uint32_t version, int kind) const {
    const FirmwareManifest m = getManifest();
    // The families in a fixed order; a prop is compared with its own and every family after it.
    const std::uint32_t chain[] = {m.kx2Bootloader, m.kx1Bootloader, m.kx1CubeBootloader, m.qpoiBootloader};
    int first = -1;
    switch (kind) {
        case UPDATE_KX2:
            first = 0;
            break;
        case UPDATE_KX1:
            first = 1;
            break;
        case UPDATE_KX1_CUBE:
            first = 2;
            break;
        case UPDATE_QPOI_KX_CHIP:
            first = 3;
            break;
        default:
            // Kinds outside the chain are never called older.
            return false;
    }
    // E.g. KX1 version 0x10 against kx2 0x20, kx1 0x0F, cube 0x12 and qpoi 0x0E: the chain starts
    // at index 1, and 0x10 < 0x12 gives true, though its own family's value is lower.
    return std::any_of(std::begin(chain) + first, std::end(chain),
                       [&](std::uint32_t v) { return version < v; });
}

bool FirmwareConfig::isKx2FirmwareOutdated(std::uint32_t firmwareDate) const {
    // A date of 0 is never called outdated; the remote check below treats it the same way.
    return firmwareDate > 0 && firmwareDate < getManifest().kx2Firmware;
}

bool FirmwareConfig::isRemoteFirmwareOutdated(std::uint32_t firmwareDate) const {
    return firmwareDate > 0 && firmwareDate < getManifest().remoteFirmware;
}

bool FirmwareConfig::isQpoiFirmwareOutdated(int typeCode, float version) const {
    const bool newerModel = typeCode == 72 || typeCode == 136 || typeCode == 200;
    // Only the three listed type codes are judged; any other code, or a version of 0 or less,
    // gives false.
    return newerModel && version > 0 && version < getManifest().qpoiFirmware;
}

bool FirmwareConfig::isPairedPropOutdated(std::uint32_t remoteFirmwareDate, const std::string& productId,
                                          std::uint32_t propFirmwareDate) const {
    // Props behind a remote of this date or older are not judged.
    constexpr std::uint32_t OLDEST_JUDGING_REMOTE = 20180813;
    // Missing data (a prop date of 0 or an empty product id) gives false, as does a remote no
    // newer than the limit.
    if (remoteFirmwareDate <= OLDEST_JUDGING_REMOTE || propFirmwareDate == 0 || productId.empty())
        return false;
    const FirmwareManifest m = getManifest();
    // The id's first letter picks the family: e.g. "F123" with date 20200101 is compared with
    // kx2Firmware. An unknown letter gives false.
    const char family = productId.front();
    const std::uint32_t d = propFirmwareDate;
    // The cube's id also starts with "L", but only the cube's own date says whether it is up to date.
    if (productId == "L070") return d < m.kx1CubeFirmware;
    if (family == 'L' || family == 'P' || family == 'X') return d < m.kx1Firmware;
    if (family == 'F') return d < m.kx2Firmware;
    if (family == 'V') return d < m.kxQpoiFirmware;
    return false;
}

// ---------------------------------------------------------------- updates

void FirmwareConfig::beginUpdate() {
    std::lock_guard lock(mutex_);
    // A count rather than a flag, so updates may overlap; each beginUpdate needs one endUpdate.
    ++updatesRunning_;
}

void FirmwareConfig::endUpdate() {
    std::lock_guard lock(mutex_);
    // Held at zero, so an extra endUpdate cannot make the count negative.
    if (updatesRunning_ > 0) --updatesRunning_;
}

}  // namespace bw
