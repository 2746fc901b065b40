/*
 * Checks how FirmwareConfig installs, reads, looks up and replaces a firmware library: at start-up
 * against a carried package, through manifest values, image lookups by update kind, device checks
 * and the import of a dropped package. The fixture sends log output to a memory sink and builds a
 * carried manifest and archive in a temporary folder. A config built by make() reads them through
 * callbacks and reports to a handler that collects each message with its failure flag. Most tests
 * call setCarried() or change the carried strings first and only then call make(), because the
 * config reads its sources when it is built.
 */
#include <gtest/gtest.h>

#include "support/FirmwareFixture.h"
#include "comm/FirmwareConfig.h"
#include "core/Globals.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "support/TempDir.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace bw::test {
namespace {

namespace fs = std::filesystem;

// Every file of a folder with its content, to show that a refused import changed nothing.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keys are paths relative to the folder, so two snapshots of one library compare equal only if
    // the same names hold the same bytes; the folder must exist or the iterator throws.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = kit::readFile(e.path());
    return files;
}

class FirmwareConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The console sink is swapped for the memory sink so that infoLines() and logged() see
        // everything the config writes, and TearDown undoes it in the reverse order.
        kit::log::removeSink(kit::log::consoleSink());
        kit::log::addSink(logs);
        // Every test starts from a carried package stamped 20210909, which is why so many
        // expectations name that number.
        setCarried("20210909");
    }
    void TearDown() override {
        kit::log::removeSink(logs);
        kit::log::addSink(kit::log::consoleSink());
    }

    // The package the program carries: a manifest and an archive of the standard images.
    void setCarried(const std::string& timestamp, std::map<std::string, std::string> changes = {}) {
        // The changes map is passed to makeManifest, which adjusts individual manifest keys of the
        // carried package.
        carriedManifest = makeManifest(timestamp, changes);
        const fs::path zip = dir / "carried.zip";
        // The archive is written to disk and read back, because the config receives the carried
        // archive as bytes rather than as a path.
        writeZip(zip, standardImages());
        carriedArchive = kit::readFile(zip);
    }

    FirmwareSources sources() {
        FirmwareSources s;
        s.libraryDir = library();
        s.tmpDir = dir / "tmp";
        // The tmp folder must exist before the config runs; a rebuild leaves firmware.zip in it.
        fs::create_directories(s.tmpDir);
        // Both callbacks capture this and return the fixture strings when called, so a test may
        // change carriedManifest or carriedArchive any time before make().
        s.carriedManifest = [this] { return carriedManifest; };
        s.carriedArchive = [this] { return carriedArchive; };
        return s;
    }

    std::unique_ptr<FirmwareConfig> make() {
        auto config = std::make_unique<FirmwareConfig>(sources());
        // The flag is true for a refusal and false for a success message, which the import tests
        // check separately from the text.
        config->setMessageHandler([this](const std::string& text, bool failed) {
            messages.push_back({text, failed});
        });
        return config;
    }

    fs::path library() const { return dir / "appdata" / "firmware"; }

    // Only Info entries whose function field matches the given name are kept, so the constructor's
    // and an import's log lines can be checked apart.
    std::vector<std::string> infoLines(const std::string& function) const {
        std::vector<std::string> lines;
        for (const auto& e : logs->entries())
            if (e.level == kit::log::Level::Info && e.function == function) lines.push_back(e.message);
        return lines;
    }

    bool logged(const std::string& part) const {
        // Unlike infoLines(), this searches messages of every level for a substring.
        const auto m = logs->messages();
        return std::any_of(m.begin(), m.end(),
                           [&](const std::string& s) { return s.find(part) != std::string::npos; });
    }

    TempDir dir;
    std::shared_ptr<kit::log::MemorySink> logs = std::make_shared<kit::log::MemorySink>();
    std::string carriedManifest;
    std::string carriedArchive;
    // Each entry holds a message text and whether it reported a failure, in the order the handler
    // received them.
    std::vector<std::pair<std::string, bool>> messages;
};

// ---------------------------------------------------------------- start-up

TEST_F(FirmwareConfigTest, StartUpInstallsReplacesOrKeepsTheLibraryByItsState) {
    struct Case {
        const char* what;
        // The callback gets the library folder and writes whatever the previous run is meant to
        // have left there.
        std::function<void(const fs::path&)> prepare;  // the library as the last run left it
        const char* log;
        // True when the config must replace the library with the carried package, false when it
        // must keep it.
        bool rebuilt;
    };
    const std::vector<Case> cases = {
        {"no library", [](const fs::path&) {}, "Firmware lib not exists", true},
        {"no manifest", [](const fs::path& lib) { kit::writeFile(lib / "stray.bwc", "x"); },
         "File firmware.cfg not exists", true},
        {"older package",
         [](const fs::path& lib) {
             kit::writeFile(lib / "firmware.cfg", makeManifest("20210205"));
             kit::writeFile(lib / "stray.bwc", "x");
         },
         "Instaled firmware library is old", true},
        {"same package",
         [](const fs::path& lib) {
             kit::writeFile(lib / "firmware.cfg", makeManifest("20210909"));
             kit::writeFile(lib / "stray.bwc", "x");
         },
         "Instaled firmware library is newer or up to date", false},
        {"newer package",
         [](const fs::path& lib) {
             kit::writeFile(lib / "firmware.cfg", makeManifest("20300101"));
             kit::writeFile(lib / "stray.bwc", "x");
         },
         "Instaled firmware library is newer or up to date", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing appdata and clearing the log gives each case an empty start, so the
        // constructor's single Info line is the only one counted.
        fs::remove_all(dir / "appdata");
        logs->clear();
        c.prepare(library());
        const auto config = make();
        const auto lines = infoLines("bw::FirmwareConfig::FirmwareConfig");
        // The expected texts are compared whole, so they must match the class's wording letter for
        // letter.
        EXPECT_EQ(lines, std::vector<std::string>{c.log});
        const auto files = snapshot(library());
        if (c.rebuilt) {
            EXPECT_EQ(files.size(), 15u);  // the manifest and the 14 images
            EXPECT_EQ(files.at("firmware.cfg"), carriedManifest);
            EXPECT_EQ(files.count("stray.bwc"), 0u);
            EXPECT_EQ(config->getTimestamp(), 20210909u);
            // A rebuild unpacks through firmware.zip in tmp, which is left behind afterwards.
            EXPECT_TRUE(fs::exists(dir / "tmp" / "firmware.zip"));
        } else {
            // The kept library still holds its manifest and the stray file, proving nothing was
            // unpacked over it.
            EXPECT_EQ(files.size(), 2u);
            EXPECT_EQ(files.count("stray.bwc"), 1u);
        }
        // Whether or not the library was rebuilt, no firmware.new staging folder may remain next
        // to it.
        EXPECT_FALSE(fs::exists(dir / "appdata" / "firmware.new"));
        // The global text follows the timestamp actually in use, which comes from the carried
        // package after a rebuild and from the kept manifest otherwise.
        EXPECT_EQ(globFirmwarePackageText, "Firmware package: " + std::to_string(config->getTimestamp()));
    }
}

TEST_F(FirmwareConfigTest, ACarriedPackageThatFailsItsChecksLeavesTheInstalledOneInPlace) {
    kit::writeFile(library() / "firmware.cfg", makeManifest("20210205"));
    // An archive that is no zip makes the carried install fail even though the installed package
    // is older.
    carriedArchive = "no zip at all";
    const auto config = make();
    // Only the installed manifest remains, and its 20210205 timestamp stays in force.
    EXPECT_EQ(snapshot(library()).size(), 1u);
    EXPECT_EQ(config->getTimestamp(), 20210205u);
    EXPECT_TRUE(logged("The carried firmware package was not installed"));
}

TEST_F(FirmwareConfigTest, TheShippedPackageJudgesNoDeviceOutdatedAndOffersNoImage) {
    FirmwareSources s = sources();
    // The shipped resources are loaded directly instead of the fixture's package, and no message
    // handler is set.
    s.carriedManifest = [] { return kit::loadResourceText("../resources/firmware.cfg"); };
    s.carriedArchive = [] { return kit::loadResourceText("../resources/firmware.zip"); };
    FirmwareConfig config(s);
    EXPECT_GT(config.getTimestamp(), 0u);
    EXPECT_FALSE(config.isKx2FirmwareOutdated(1));
    EXPECT_FALSE(config.isRemoteFirmwareOutdated(1));
    EXPECT_FALSE(config.isQpoiFirmwareOutdated(136, 0.01f));
    EXPECT_FALSE(config.isPairedPropOutdated(20210909, "F001", 1));
    EXPECT_FALSE(config.isOlderThanPackage(0, UPDATE_KX2));
    // Kinds 0 to 5 are the update kinds with images; none of them yields data from the shipped
    // package.
    for (int kind = 0; kind <= 5; ++kind) {
        EXPECT_TRUE(config.getFirmwareData(kind).empty());
        EXPECT_TRUE(config.getAppFileData(kind).empty());
    }
    EXPECT_EQ(config.getFirmwareName(UPDATE_REMOTE), FirmwareConfig::NOT_FOUND);
    // A real package dropped later is kept from run to run.
    EXPECT_LT(config.getTimestamp(), 20180101u);
}

// ---------------------------------------------------------------- manifest values

TEST_F(FirmwareConfigTest, MissingKeysKeepTheirDefaultsAtStartAndThePreviousValuesAfterAnImport) {
    // Three keys are given an empty value, and the expectations below show those fields staying at
    // the values a config holds before any manifest is read.
    setCarried("20210909", {{"kx2firmware", ""}, {"qpoiBootloader", ""}, {"kxQpoiAppFile", ""}});
    const auto config = make();
    FirmwareManifest m = config->getManifest();
    EXPECT_EQ(m.kx2Firmware, 20210205u);
    EXPECT_EQ(m.qpoiBootloader, 0u);
    EXPECT_EQ(m.kxQpoiAppFile, "kx1-qpoi_slave-app_");
    // kx1Firmware takes the carried timestamp, showing the keys that are present were read.
    EXPECT_EQ(m.kx1Firmware, 20210909u);

    const fs::path drop = dir / "new.bfw";
    writePackage(drop, makeManifest("20220101", {{"kx2firmware", ""}, {"kx1firmware", "20220101"}}));
    config->importFirmware(drop);
    m = config->getManifest();
    EXPECT_EQ(m.timestamp, 20220101u);
    EXPECT_EQ(m.kx2Firmware, 20210205u);  // still the value held before the import
    EXPECT_EQ(m.kx1Firmware, 20220101u);

    // The timestamp alone is never carried over.
    EXPECT_TRUE(config->loadFirmwareData(kit::Json::parse("{\"kx1firmware\": \"20230101\"}")).empty());
    EXPECT_EQ(config->getManifest().timestamp, 0u);
    EXPECT_EQ(config->getManifest().kx1Firmware, 20230101u);
}

TEST_F(FirmwareConfigTest, ValuesAreConvertedFromTheirTextAndBadOnesKeepThePreviousValue) {
    const auto config = make();
    // Clearing the log leaves only the Info block written by this call.
    logs->clear();
    const auto problems = config->loadFirmwareData(kit::Json::parse(R"({
        "TIMESTAMP": "20211010", "kx2bootloader": "2A6A", "kx1bootloader": "0x3000",
        "kx1CubeBootloader": "zz", "kx1firmware": "abc", "kx2firmware": 20220202,
        "qpoiFirmware": "0.5", "remoteFirmware": "20220303 ", "kxQpoiFirmware": "-1"})"));
    const FirmwareManifest m = config->getManifest();
    // "TIMESTAMP" in upper case still sets the timestamp.
    EXPECT_EQ(m.timestamp, 20211010u);  // keys are found whatever their letter case
    // Text without a prefix is read as hexadecimal for boot loaders: "2A6A" gives 0x2A6A.
    EXPECT_EQ(m.kx2Bootloader, 0x2A6Au);
    EXPECT_EQ(m.kx1Bootloader, 0x3000u);
    // "zz" is refused, so kx1CubeBootloader keeps the value it held before the call.
    EXPECT_EQ(m.kx1CubeBootloader, 0x2A6Au);
    EXPECT_EQ(m.kx1Firmware, 20210909u);
    // A JSON number is taken as it is, not only a quoted string.
    EXPECT_EQ(m.kx2Firmware, 20220202u);
    EXPECT_FLOAT_EQ(m.qpoiFirmware, 0.5f);
    // The trailing space in "20220303 " does not make the value fail.
    EXPECT_EQ(m.remoteFirmware, 20220303u);
    EXPECT_EQ(m.kxQpoiFirmware, 20210909u);
    // Three values are refused: "zz", "abc" and "-1"; each keeps its previous value.
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_TRUE(logged("\"kx1CubeBootloader\" has the value \"zz\""));
    const auto lines = infoLines("bw::FirmwareConfig::loadFirmwareData");
    ASSERT_EQ(lines.size(), 1u);
    // The block starts with its heading and the timestamp, and boot loaders are printed as
    // lower-case hexadecimal, so "2A6A" appears as 2a6a.
    EXPECT_EQ(lines[0].rfind("\n- - ----> Load firmware config <---- - -\ntimestamp: 20211010\n", 0), 0u);
    EXPECT_NE(lines[0].find("\nkx2bootloader: 2a6a\n"), std::string::npos);
    EXPECT_NE(lines[0].find("\nqpoiFirmware: 0.5\n"), std::string::npos);
}

TEST_F(FirmwareConfigTest, AnUnreadableInstalledManifestIsReportedAndTheDefaultsStay) {
    carriedArchive = "broken";  // so that the start-up cannot replace it either
    kit::writeFile(library() / "firmware.cfg", "{ not json");
    // Built without a message handler, so the failure shows only in the log.
    FirmwareConfig config(sources());
    EXPECT_EQ(config.getManifest(), FirmwareManifest{});
    EXPECT_TRUE(logged("The installed firmware manifest cannot be read"));
}

// ---------------------------------------------------------------- lookups

TEST_F(FirmwareConfigTest, EachKindFindsItsImages) {
    // Lookups run against the library the start-up installed from the standard images.
    const auto config = make();
    struct Row {
        int kind;
        const char* firmware;
        const char* app;
        const char* bouperNew;
        const char* bouperOld;
    };
    // Kinds -1 and 6 are outside the known kinds and give empty names and data; kind 3 has only a
    // new-boot image and kinds 0 and 4 only a firmware image.
    const Row rows[] = {
        {-1, "", "", "", ""},
        {0, "ctrl-app-v10r45_210909.bhex", "", "", ""},
        {1, "", "kx1_slave-app-v10r45_210909.bwc", "kx1_slave-bouper-newboot-v10r45_210909.bwc",
         "kx1_slave-bouper-oldboot-v10r45_210909.bwc"},
        {2, "", "kx1-twin_slave-app-v10r45_210909.bwc", "kx1-twin_slave-bouper-newboot-v10r45_210909.bwc",
         "kx1-twin_slave-bouper-oldboot-v10r45_210909.bwc"},
        {3, "", "kx2_slave-app-v10r45_210909.bwc", "kx2_slave-bouper-v10r45_210909.bwc", ""},
        {4, "qua-poi4-0.45.hex", "", "", ""},
        {5, "", "kx1-qpoi_slave-app-v10r45_210909.bwc", "kx1-qpoi_slave-bouper-newboot-v10r45_210909.bwc",
         "kx1-qpoi_slave-bouper-oldboot-v10r45_210909.bwc"},
        {6, "", "", "", ""},
    };
    // An empty name stands for no image, so its expected data is the empty string rather than a
    // file read.
    auto content = [&](const std::string& name) {
        return name.empty() ? std::string() : kit::readFile(library() / name);
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(config->getFirmwareName(r.kind), r.firmware);
        EXPECT_EQ(config->getAppFileName(r.kind), r.app);
        EXPECT_EQ(config->getBouperNewFileName(r.kind), r.bouperNew);
        EXPECT_EQ(config->getBouperOldFileName(r.kind), r.bouperOld);
        EXPECT_EQ(config->getFirmwareData(r.kind), content(r.firmware));
        EXPECT_EQ(config->getAppFileData(r.kind), content(r.app));
        EXPECT_EQ(config->getBouperNewFileData(r.kind), content(r.bouperNew));
        EXPECT_EQ(config->getBouperOldFileData(r.kind), content(r.bouperOld));
    }
    // The other QPOI image is a separate file from the kind 4 image qua-poi4-0.45.hex.
    EXPECT_EQ(config->getOtherQpoiFirmwareData(), content("qua-poi-0.38.hex"));
    EXPECT_EQ(config->getFileName(""), FirmwareConfig::NOT_FOUND);
}

TEST_F(FirmwareConfigTest, AMissingAmbiguousOrDamagedImageInTheLibraryIsNotHandedOut) {
    const auto config = make();
    // The file is removed after the config was built, so the lookup must look at the folder as it
    // is now.
    fs::remove(library() / "kx1_slave-app-v10r45_210909.bwc");
    EXPECT_EQ(config->getAppFileName(UPDATE_KX1), FirmwareConfig::NOT_FOUND);
    EXPECT_EQ(config->getAppFileData(UPDATE_KX1), "");

    // Two matches: whichever the folder lists first must not decide what is flashed.
    kit::writeFile(library() / "kx2_slave-app-v10r46_211010.bwc", "newer");
    EXPECT_EQ(config->getAppFileName(UPDATE_KX2), FirmwareConfig::NOT_FOUND);
    EXPECT_EQ(config->getAppFileData(UPDATE_KX2), "");
    EXPECT_TRUE(logged("Several firmware images match kx2_slave-app-v"));

    // A HEX image changed on disk after the install is checked again before it is handed out.
    std::string hex = kit::readFile(library() / "ctrl-app-v10r45_210909.bhex");
    // Index 10 is swapped between two hex digits, which keeps the text HEX-shaped but breaks its
    // check.
    hex[10] = hex[10] == '0' ? '1' : '0';
    kit::writeFile(library() / "ctrl-app-v10r45_210909.bhex", hex);
    // The name is still found; only the data is withheld.
    EXPECT_EQ(config->getFirmwareName(UPDATE_REMOTE), "ctrl-app-v10r45_210909.bhex");
    EXPECT_EQ(config->getFirmwareData(UPDATE_REMOTE), "");
}

// ---------------------------------------------------------------- decisions

TEST_F(FirmwareConfigTest, ProcessorIdsAndOldBootLoaders) {
    struct Row {
        std::uint32_t id;
        int kind;
        bool accepted;
        bool old;
    };
    // The same processor id is accepted for some kinds and refused for others, and the rows for
    // the remote and for kinds -1 and 9 are accepted with no old boot loader.
    const Row rows[] = {
        {0x410CC200, UPDATE_KX2, false, false},
        {0x410CC200, UPDATE_KX1, true, true},
        {0x410CC200, UPDATE_KX1_CUBE, true, true},
        {0x410CC200, UPDATE_QPOI_KX_CHIP, true, true},
        {0x13000000, UPDATE_KX2, true, false},
        {0x03000000, UPDATE_KX2, true, false},
        {0x31000000, UPDATE_KX1, true, false},
        {0x14000000, UPDATE_KX1, false, false},
        {0x14000000, UPDATE_KX1_CUBE, true, false},
        {0x12000000, UPDATE_QPOI_KX_CHIP, true, false},
        {0x13000000, UPDATE_QPOI_KX_CHIP, false, false},
        {0x12345678, UPDATE_QPOI_CHIP, true, false},
        {0x410CC200, UPDATE_REMOTE, true, false},
        {0x0, -1, true, false},
        {0x0, 9, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.id << " kind " << r.kind);
        // Both checks are static and need no library.
        EXPECT_EQ(FirmwareConfig::isCpuIdAccepted(r.id, r.kind), r.accepted);
        EXPECT_EQ(FirmwareConfig::usesOldBootloader(r.id, r.kind), r.old);
    }
}

TEST_F(FirmwareConfigTest, BootLoaderVersionsAreComparedWithTheirFamilyAndTheFamiliesAfterIt) {
    // The carried KX1 boot loader version is set to 0x3000 for the rows below.
    setCarried("20210909", {{"kx1bootloader", "0x3000"}});
    const auto config = make();
    struct Row {
        std::uint32_t version;
        int kind;
        bool older;
    };
    // 0x2B00 counts as older for KX2 and KX1 but not for the cube or the QPOI KX chip, and the
    // remote, the QPOI chip and kind -1 are never older.
    const Row rows[] = {
        {0x2B00, UPDATE_KX2, true},
        {0x2B00, UPDATE_KX1, true},
        {0x2B00, UPDATE_KX1_CUBE, false},
        {0x2B00, UPDATE_QPOI_KX_CHIP, false},
        {0x2A69, UPDATE_QPOI_KX_CHIP, true},
        {0x2A6A, UPDATE_KX1_CUBE, false},
        {0x0, UPDATE_REMOTE, false},
        {0x0, UPDATE_QPOI_CHIP, false},
        {0x0, -1, false},
    };
    for (const Row& r : rows) EXPECT_EQ(config->isOlderThanPackage(r.version, r.kind), r.older) << r.kind;

    // With the defaults alone the QPOI KX chip's version is 0, and nothing is below it.
    FirmwareConfig bare(FirmwareSources{});
    EXPECT_FALSE(bare.isOlderThanPackage(0, UPDATE_QPOI_KX_CHIP));
    EXPECT_TRUE(bare.isOlderThanPackage(0x2A23, UPDATE_KX1));
}

TEST_F(FirmwareConfigTest, OutdatedFirmwareIsJudgedAgainstThePackage) {
    // The carried package sets kx1firmware to 20210801, kx1CubeFirmware to 20210701 and
    // kxQpoiFirmware to 20190329 for the checks below.
    setCarried(
        "20210909",
        {{"kx1firmware", "20210801"}, {"kx1CubeFirmware", "20210701"}, {"kxQpoiFirmware", "20190329"}});
    const auto config = make();
    EXPECT_TRUE(config->isKx2FirmwareOutdated(20210908));
    EXPECT_FALSE(config->isKx2FirmwareOutdated(20210909));
    // A reported version of 0 is never judged outdated.
    EXPECT_FALSE(config->isKx2FirmwareOutdated(0));
    EXPECT_TRUE(config->isRemoteFirmwareOutdated(20200101));
    EXPECT_FALSE(config->isRemoteFirmwareOutdated(0));
    // For model 136, 0.44 is below the package's 0.45 and 0.45 is not.
    EXPECT_TRUE(config->isQpoiFirmwareOutdated(136, 0.44f));
    EXPECT_FALSE(config->isQpoiFirmwareOutdated(136, 0.45f));
    EXPECT_FALSE(config->isQpoiFirmwareOutdated(80, 0.30f));  // the older models have their own image
    EXPECT_FALSE(config->isQpoiFirmwareOutdated(72, 0));

    struct Row {
        std::uint32_t remote;
        const char* product;
        std::uint32_t date;
        bool outdated;
    };
    // The rows pin the boundaries: F001 turns current at 20210909, V002 at 20190329 and the L070
    // rows lie on either side of 20210701. A date of 0, a remote at 20180813, product Q001 or an
    // empty product are never outdated.
    const Row rows[] = {
        {20210101, "L070", 20210601, true},  {20210101, "L070", 20210701, false},
        {20210101, "L012", 20210701, true},  {20210101, "P100", 20210801, false},
        {20210101, "X001", 20210731, true},  {20210101, "F001", 20210908, true},
        {20210101, "F001", 20210909, false}, {20210101, "V002", 20190328, true},
        {20210101, "V002", 20190329, false}, {20210101, "F001", 0, false},
        {20180813, "F001", 20100101, false}, {20210101, "Q001", 20100101, false},
        {20210101, "", 20100101, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(config->isPairedPropOutdated(r.remote, r.product, r.date), r.outdated)
            << r.product << " " << r.date;
}

// ---------------------------------------------------------------- import

TEST_F(FirmwareConfigTest, ADroppedPackageReplacesTheLibraryEvenWhenOlderUntilTheNextStart) {
    {
        // This config stands for one run; the block ends it before the next start is simulated.
        const auto config = make();
        const fs::path drop = dir / "older.bfw";
        std::vector<ZipEntry> images = standardImages();
        // The first standard image is replaced by an older remote image so that the new name shows
        // which library is active.
        images[0] = {"ctrl-app-v10r44_210101.bhex", makeHexImage(64, "\r\n", 9)};
        writePackage(drop, makeManifest("20210101", {{"remoteFirmware", "20210101"}}), images);
        logs->clear();
        config->importFirmware(drop);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(
            messages[0],
            std::make_pair(std::string("Firmware package has been updated.\n\nTimestamp: 20210101"), false));
        EXPECT_EQ(infoLines("bw::FirmwareConfig::importFirmware"),
                  std::vector<std::string>{"Firmware package older.bfw loaded"});
        EXPECT_EQ(config->getFirmwareName(UPDATE_REMOTE), "ctrl-app-v10r44_210101.bhex");
        EXPECT_EQ(config->getManifest().remoteFirmware, 20210101u);
        EXPECT_EQ(globFirmwarePackageText, "Firmware package: 20210101");
        // The old remote image is gone and no firmware.old folder is left, so the old library is
        // removed, not kept beside the new one.
        EXPECT_FALSE(fs::exists(library() / "ctrl-app-v10r45_210909.bhex"));
        EXPECT_FALSE(fs::exists(dir / "appdata" / "firmware.old"));
    }
    // A new config sees the carried 20210909 package as newer than the installed 20210101 one and
    // installs it again.
    const auto next = make();
    EXPECT_EQ(next->getTimestamp(), 20210909u);
    EXPECT_EQ(next->getFirmwareName(UPDATE_REMOTE), "ctrl-app-v10r45_210909.bhex");
}

TEST_F(FirmwareConfigTest, APackageForSomeKindsOnlyIsTakenUnlessOneOfItsImagesIsDamaged) {
    const auto config = make();
    // Images for the remote and the newer QPOI chip, nothing for any prop.
    const std::vector<ZipEntry> twoKinds = {
        {"ctrl-app-v11r01_261201.bhex", makeHexImage(64, "\r\n", 4)},
        {"qua-poi4-0.46.hex", makeHexImage(64, "\n", 5)},
    };
    std::vector<ZipEntry> damaged = twoKinds;
    // Changing one character of the second image damages it while the first stays valid, yet the
    // whole package must be refused.
    damaged[1].data[12] = damaged[1].data[12] == 'A' ? 'B' : 'A';
    const fs::path drop = dir / "partial.bfw";
    writePackage(drop, makeManifest("20261201"), damaged);
    const auto before = snapshot(library());
    config->importFirmware(drop);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].second);
    EXPECT_NE(messages[0].first.find("qua-poi4-0.46.hex is no valid Intel HEX"), std::string::npos);
    // A refused package must not change a single file of the library.
    EXPECT_EQ(snapshot(library()), before);
    EXPECT_EQ(globFirmwarePackageText, "Firmware package: 20210909");

    messages.clear();
    // The same two images undamaged are accepted, although the package has nothing for any prop.
    writePackage(drop, makeManifest("20261201"), twoKinds);
    config->importFirmware(drop);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0],
        std::make_pair(std::string("Firmware package has been updated.\n\nTimestamp: 20261201"), false));
    EXPECT_EQ(globFirmwarePackageText, "Firmware package: 20261201");
    EXPECT_EQ(config->getFirmwareName(UPDATE_REMOTE), "ctrl-app-v11r01_261201.bhex");
    EXPECT_EQ(config->getFirmwareName(UPDATE_QPOI_CHIP), "qua-poi4-0.46.hex");
    EXPECT_FALSE(config->getFirmwareData(UPDATE_QPOI_CHIP).empty());
    // The old library's prop images went with it.
    EXPECT_EQ(config->getAppFileName(UPDATE_KX2), FirmwareConfig::NOT_FOUND);
    EXPECT_EQ(config->getAppFileData(UPDATE_KX2), "");
    EXPECT_EQ(config->getOtherQpoiFirmwareData(), "");
}

TEST_F(FirmwareConfigTest, ARefusedPackageLeavesTheInstalledLibraryAndItsValuesAlone) {
    // Builds the standard image list with one change applied, so each case differs from a good
    // package in one way only.
    auto images = [](std::function<void(std::vector<ZipEntry>&)> change) {
        std::vector<ZipEntry> list = standardImages();
        change(list);
        return list;
    };
    auto image = [](std::vector<ZipEntry>& list, const std::string& start) -> ZipEntry& {
        // The prefix must match one of the standard images, since the found entry is used without
        // a check.
        return *std::find_if(list.begin(), list.end(),
                             [&](const ZipEntry& e) { return e.name.rfind(start, 0) == 0; });
    };
    // A valid manifest whose timestamp is newer than the installed one, so only the planted flaw
    // can cause the refusal.
    const std::string good = makeManifest("20300101");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> write;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"not a zip", [](const fs::path& p) { kit::writeFile(p, "PK but not really"); },
         "no readable package"},
        // Reading these would block or never end.
        {"named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         "no readable package"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "no readable package"},
        {"climbing entry",
         [&](const fs::path& p) {
             writePackage(p, good, images([](auto& l) { l.push_back({"../evil.bwc", "x"}); }));
         },
         "no plain file name"},
        {"entry in a folder",
         [&](const fs::path& p) {
             writePackage(p, good, images([](auto& l) { l.push_back({"sub/x.bwc", "x"}); }));
         },
         "no plain file name"},
        {"folder entry",
         [&](const fs::path& p) {
             writePackage(p, good, images([](auto& l) { l.push_back({"sub/", ""}); }));
         },
         "holds the folder"},
        {"link entry",
         [&](const fs::path& p) {
             // The third field marks the entry as a link whose target is the given text.
             writePackage(p, good, images([](auto& l) { l.push_back({"extra.bwc", "/etc/passwd", true}); }));
         },
         "is a link"},
        {"twice the same name",
         [&](const fs::path& p) {
             // The upper-case name collides with firmware.cfg because names are compared without
             // regard to letter case.
             writePackage(p, good, images([](auto& l) { l.push_back({"FIRMWARE.CFG", "{}"}); }));
         },
         "twice"},
        {"no manifest", [&](const fs::path& p) { writeZip(p, standardImages()); }, "holds no firmware.cfg"},
        {"bad JSON", [&](const fs::path& p) { writePackage(p, "{\"timestamp\": "); },
         "firmware.cfg is not valid"},
        {"no timestamp", [&](const fs::path& p) { writePackage(p, makeManifest("0")); },
         "gives no timestamp"},
        {"bad boot loader number",
         [&](const fs::path& p) {
             writePackage(p, makeManifest("20300101", {{"kx2bootloader", "0xZZ"}}));
         },
         "\"kx2bootloader\" has the value \"0xZZ\""},
        {"two images for one prefix",
         [&](const fs::path& p) {
             writePackage(p, good, images([](auto& l) {
                              l.push_back({"kx2_slave-app-v10r46_211010.bwc", "y"});
                          }));
         },
         "Several images match \"kx2_slave-app-v\""},
        {"corrupt HEX image",
         [&](const fs::path& p) {
             writePackage(p, good, images([&](auto& l) {
                              std::string& hex = image(l, "qua-poi4-").data;
                              // Swapping character 12 breaks the first line's check byte, giving
                              // the exact reason expected below.
                              hex[12] = hex[12] == 'A' ? 'B' : 'A';
                          }));
         },
         "qua-poi4-0.45.hex is no valid Intel HEX: line 1 has a wrong check byte"},
        {"HEX image without end record",
         [&](const fs::path& p) {
             writePackage(p, good, images([&](auto& l) {
                              std::string& hex = image(l, "ctrl-app-").data;
                              // Cutting the text at the end record removes it and everything after
                              // it.
                              hex.resize(hex.find(":00000001FF"));
                          }));
         },
         "has no end record"},
        {"binary remote image",
         [&](const fs::path& p) {
             writePackage(p, good,
                          images([&](auto& l) { image(l, "ctrl-app-").data = makeBinaryImage(100); }));
         },
         "ctrl-app-v10r45_210909.bhex is no valid Intel HEX"},
        {"empty binary image",
         [&](const fs::path& p) {
             writePackage(p, good, images([&](auto& l) { image(l, "kx1_slave-app").data = ""; }));
         },
         "is empty"},
        {"image over the size cap",
         [&](const fs::path& p) {
             writePackage(p, good, images([&](auto& l) {
                              // One byte above the cap is enough to be refused.
                              image(l, "kx2_slave-app").data =
                                  std::string(FirmwareConfig::MAX_IMAGE_SIZE + 1, 'x');
                          }));
         },
         "more than the limit"},
    };

    // One config serves every case, so each refusal must also leave the values and library the way
    // the earlier cases found them.
    const auto config = make();
    const auto before = snapshot(library());
    const FirmwareManifest values = config->getManifest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const fs::path drop = dir / "drop.bfw";
        // Whatever the previous case left at the path, a file, a pipe or an empty folder, is
        // cleared, since mkfifo fails on an existing path.
        fs::remove(drop);
        c.write(drop);
        config->importFirmware(drop);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].second);
        EXPECT_EQ(messages[0].first.rfind("Firmware package was not loaded.\n\n", 0), 0u);
        EXPECT_NE(messages[0].first.find(c.reason), std::string::npos) << messages[0].first;
        // Library files, manifest values and the global text all stay as they were before the
        // first case.
        EXPECT_EQ(snapshot(library()), before);
        EXPECT_EQ(config->getManifest(), values);
        EXPECT_EQ(globFirmwarePackageText, "Firmware package: 20210909");
        EXPECT_FALSE(fs::exists(dir / "appdata" / "firmware.new"));
        // An entry whose name leaves the folder must not be written anywhere, neither beside the
        // library nor in the test folder.
        EXPECT_FALSE(fs::exists(dir / "appdata" / "evil.bwc"));
        EXPECT_FALSE(fs::exists(dir / "evil.bwc"));
    }
}

TEST_F(FirmwareConfigTest, NoImportWhileAnUpdateRunsAndNothingForAMissingFile) {
    const auto config = make();
    const fs::path drop = dir / "new.bfw";
    writePackage(drop, makeManifest("20300101"));
    {
        // While the guard exists the config reports an update running and refuses imports; leaving
        // the scope clears it.
        FirmwareConfig::UpdateGuard update(*config);
        EXPECT_TRUE(config->isUpdateRunning());
        config->importFirmware(drop);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].second);
        EXPECT_NE(messages[0].first.find("A firmware update is running."), std::string::npos);
        // The refused import left the timestamp unchanged.
        EXPECT_EQ(config->getTimestamp(), 20210909u);
    }
    EXPECT_FALSE(config->isUpdateRunning());
    // A missing file produces no message at all, so the count stays at one.
    config->importFirmware(dir / "missing.bfw");
    EXPECT_EQ(messages.size(), 1u);
    // With no update running, the same package is now taken and reported with the failure flag
    // false.
    config->importFirmware(drop);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[1].second);
    EXPECT_EQ(config->getTimestamp(), 20300101u);
}

}  // namespace
}  // namespace bw::test
