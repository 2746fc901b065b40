#pragma once
// Builds synthetic firmware packages for tests: Intel HEX and binary images, manifests, and zip
// archives written with any entry name or kind (links, paths that climb), so that hostile packages can
// be made as easily as good ones. Nothing here is real firmware; it only ever reaches simulators.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/Files.h"
#include "kit/Json.h"

namespace bw::test {

// Intel HEX text of `bytes` data bytes in records of 16, starting at address 0, ended by the end
// record; every record ends in `lineEnd`.
inline std::string makeHexImage(std::size_t bytes, const std::string& lineEnd = "\r\n",
                                std::uint8_t seed = 1) {
    static const char* DIGITS = "0123456789ABCDEF";
    auto put = [](std::string& s, unsigned byte) {
        s += DIGITS[(byte >> 4) & 0xF];
        s += DIGITS[byte & 0xF];
    };
    std::string text;
    for (std::size_t at = 0; at < bytes; at += 16) {
        const unsigned count = static_cast<unsigned>(std::min<std::size_t>(16, bytes - at));
        const unsigned address = static_cast<unsigned>(at & 0xFFFF);
        unsigned sum = count + (address >> 8) + (address & 0xFF);
        text += ':';
        put(text, count);
        put(text, address >> 8);
        put(text, address & 0xFF);
        put(text, 0);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned b = static_cast<unsigned>((at + i) * 7 + seed) & 0xFF;
            put(text, b);
            sum += b;
        }
        put(text, (0x100 - (sum & 0xFF)) & 0xFF);
        text += lineEnd;
    }
    return text + ":00000001FF" + lineEnd;
}

inline std::string makeBinaryImage(std::size_t bytes, std::uint8_t seed = 1) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>((i * 13 + seed) & 0xFF);
    return data;
}

struct ZipEntry {
    std::string name;  // written exactly as given
    std::string data;
    bool link = false;  // stored as a Unix symbolic link whose target is the data
};

inline void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot create " + path.string());
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.external_fa = (e.link ? 0120777u : 0100644u) << 16;
        // The high byte of "version made by" names the host; 3 is Unix, whose modes the reader trusts.
        zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 3 << 8, 0, 0);
        zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

// The images of a complete package, named as the program's package names them.
inline std::vector<ZipEntry> standardImages() {
    std::vector<ZipEntry> images = {
        {"ctrl-app-v10r45_210909.bhex", makeHexImage(200, "\r\n", 1)},
        {"qua-poi4-0.45.hex", makeHexImage(300, "\n", 2)},
        {"qua-poi-0.38.hex", makeHexImage(100, "\r\n", 3)},
    };
    std::uint8_t seed = 10;
    for (const char* name :
         {"kx2_slave-app-v10r45_210909.bwc", "kx2_slave-bouper-v10r45_210909.bwc",
          "kx1_slave-app-v10r45_210909.bwc", "kx1_slave-bouper-newboot-v10r45_210909.bwc",
          "kx1_slave-bouper-oldboot-v10r45_210909.bwc", "kx1-twin_slave-app-v10r45_210909.bwc",
          "kx1-twin_slave-bouper-newboot-v10r45_210909.bwc",
          "kx1-twin_slave-bouper-oldboot-v10r45_210909.bwc", "kx1-qpoi_slave-app-v10r45_210909.bwc",
          "kx1-qpoi_slave-bouper-newboot-v10r45_210909.bwc",
          "kx1-qpoi_slave-bouper-oldboot-v10r45_210909.bwc"})
        images.push_back({name, makeBinaryImage(64 + seed, seed++)});
    return images;
}

// A manifest naming the standard images, every value written as a text; `changes` replace values, and
// a change to "" drops the key.
inline std::string makeManifest(const std::string& timestamp,
                                const std::map<std::string, std::string>& changes = {}) {
    std::map<std::string, std::string> values = {
        {"timestamp", timestamp},
        {"kx2firmware", "20210909"},
        {"kx2bootloader", "0x2A6A"},
        {"kx2AppFile", "kx2_slave-app-v"},
        {"kx2BouperFile", "kx2_slave-bouper-v"},
        {"kx1firmware", "20210909"},
        {"kx1bootloader", "0x2A6A"},
        {"kx1AppFile", "kx1_slave-app-v"},
        {"kx1BouperNewFile", "kx1_slave-bouper-newboot-v"},
        {"kx1BouperOldFile", "kx1_slave-bouper-oldboot-v"},
        {"kx1CubeFirmware", "20210909"},
        {"kx1CubeBootloader", "0x2A6A"},
        {"kx1CubeAppFile", "kx1-twin_slave-app-v"},
        {"kx1CubeBouperNewFile", "kx1-twin_slave-bouper-newboot-v"},
        {"kx1CubeBouperOldFile", "kx1-twin_slave-bouper-oldboot-v"},
        {"kxQpoiFirmware", "20210909"},
        {"qpoiBootloader", "0x2A6A"},
        {"kxQpoiAppFile", "kx1-qpoi_slave-app-v"},
        {"kxQpoiBouperNewFile", "kx1-qpoi_slave-bouper-newboot-v"},
        {"kxQpoiBouperOldFile", "kx1-qpoi_slave-bouper-oldboot-v"},
        {"remoteFirmware", "20210909"},
        {"remoteFile", "ctrl-app-v"},
        {"qpoiFirmware", "0.45"},
        {"qpoiFile", "qua-poi4-"},
    };
    for (const auto& [key, value] : changes) {
        if (value.empty())
            values.erase(key);
        else
            values[key] = value;
    }
    kit::Json doc = kit::Json::object();
    for (const auto& [key, value] : values) doc.add(key, value);
    return doc.write();
}

// A dropped package: the manifest and the images, all at the top level.
inline void writePackage(const std::filesystem::path& path, const std::string& manifest,
                         std::vector<ZipEntry> images = standardImages()) {
    images.insert(images.begin(), {"firmware.cfg", manifest});
    writeZip(path, images);
}

}  // namespace bw::test
