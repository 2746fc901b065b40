// The configurator's controller over an in-memory prop: reloading the outputs, the per-frame cascade
// into the parameters, brightness and its cap, adding and removing outputs and segments, ".kcfg"
// files, and one transfer at a time.

#include "dialogs/ConfigParamControl.h"

#include "comm/CommUtils.h"

#include <gtest/gtest.h>

#include "dialogs/MemoryProp.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bw {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using Params = KxFactorySettings::Params;
using test::layout;
using test::MemoryProp;
using test::Seg;

struct Rig {
    explicit Rig(Params params) : prop(std::make_shared<MemoryProp>(std::move(params))), control(prop) {
        control.loadListOfParams();
        reload();
    }
    void reload() {
        EXPECT_TRUE(control.takeReload());
        control.reloadFromSettings();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // As the dialog does: a pending reload first, then the synchronisation.
            if (control.takeReload()) control.reloadFromSettings();
            control.update();
        }
    }
    std::string edited(const std::string& key) const { return prop->getParam(key); }
    Texts messages() const { return prop->getMessages()->all(); }

    std::shared_ptr<MemoryProp> prop;
    ConfigParamControl control;
};

fs::path write(const test::TempDir& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ConfigParamControlTest, BrightnessPercentAndLevelMapBothWays) {
    struct Case {
        double percent;
        int level;
        int percentBack;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{50, 56, 50}, Case{100, 255, 100}}) {
        EXPECT_EQ(ConfigParamControl::levelFromPercent(c.percent), c.level) << c.percent;
        EXPECT_EQ(ConfigParamControl::percentFromLevel(c.level), c.percentBack) << c.percent;
    }
    EXPECT_EQ(ConfigParamControl::percentFromLevel(127), 72);
}

TEST(ConfigParamControlTest, ReloadTakesConsecutiveStripsAndSegments) {
    // Strip 2 has LEDs behind an empty strip 1; segment 2 is behind an empty segment 1.
    Rig rig(layout({60, 0, 10}, {{0, 0, 30, 0, 29}, {0, 2, 30, 30, 59}, {2, 0, 10, 0, 9}}, 60));
    ASSERT_EQ(rig.control.outputs.size(), 1u);
    const auto& out = *rig.control.outputs[0];
    EXPECT_EQ(out.name, "Digital output 1");
    EXPECT_EQ(out.totalLeds, 60);
    EXPECT_EQ(out.level, 0x40);
    ASSERT_EQ(out.segments.size(), 1u);
    EXPECT_EQ(out.segments[0]->end, 29);
    EXPECT_EQ(rig.control.abSplitPoint, 5);
    EXPECT_EQ(rig.control.abType, 0);
    EXPECT_EQ(rig.control.stripType, 1);
    EXPECT_EQ(rig.control.userString, "prop");
    rig.frames(3);
    EXPECT_TRUE(rig.prop->getChangedParams().empty());  // an untouched layout writes nothing
}

TEST(ConfigParamControlTest, AnEndAddressCascadesIntoCountsSizeAndTheMiddleSplit) {
    Rig rig(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    rig.control.abSplitPoint = 10;
    rig.control.outputs[0]->segments[0]->end = 99;
    rig.frames(1);
    EXPECT_EQ(rig.edited("ls0-vmt.0"), "99");
    EXPECT_EQ(rig.edited("ab-pos"), "0x0000000A");
    rig.frames(3);
    EXPECT_EQ(rig.edited("buf-sz"), "100");
    EXPECT_EQ(rig.edited("ab-pos"), "0x00000032");  // the user's split gives way to the middle
    EXPECT_EQ(rig.edited("ls0-vmn.0"), "100");
    EXPECT_EQ(rig.edited("ls0-sz"), "100");
    // Swapped addresses keep the count; a start above the end counts the same way.
    rig.control.outputs[0]->segments[0]->swap();
    rig.control.outputs[0]->segments[0]->start = 10;
    rig.control.outputs[0]->segments[0]->end = 4;
    rig.frames(2);
    EXPECT_EQ(rig.control.outputs[0]->segments[0]->ledsText, "7");
    EXPECT_EQ(rig.edited("ls0-vmn.0"), "7");
}

TEST(ConfigParamControlTest, BrightnessIsStoredAsALevelAndCappedByTheLedCount) {
    Rig rig(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    rig.control.brightness = 50;
    rig.frames(2);
    EXPECT_EQ(rig.edited("brcfg"), "0x00001C38");
    EXPECT_EQ(rig.edited("ls0-cfg"), "0x00000238");
    ConfigParamControl reopened(rig.prop);
    reopened.reloadFromSettings();
    EXPECT_EQ(reopened.brightness, 50);

    // 300 LEDs loaded from the prop are left alone until a strip size changes.
    Rig big(layout({150, 150}, {{0, 0, 150, 0, 149}, {1, 0, 150, 150, 299}}, 300));
    big.control.brightness = 100;
    big.frames(2);
    EXPECT_EQ(big.control.brightness, 100);
    big.control.outputs[1]->segments[0]->end = 300;  // 151 LEDs: 301 in all
    big.frames(3);
    EXPECT_EQ(big.control.brightness, 72);
    EXPECT_EQ(big.prop->getParamByte("brcfg", 0), ConfigParamControl::levelFromPercent(72));
    big.control.brightness = 40;
    big.control.outputs[1]->segments[0]->end = 299;
    big.frames(3);
    EXPECT_EQ(big.control.brightness, 40);  // a lower brightness stays
}

TEST(ConfigParamControlTest, AddingAndRemovingOutputs) {
    Rig rig(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    rig.control.addOutput();
    EXPECT_EQ(rig.edited("ls1-sz"), "60");
    EXPECT_EQ(rig.edited("ls1-vmf.0"), "60");
    EXPECT_EQ(rig.edited("ls1-vmt.0"), "119");
    EXPECT_EQ(rig.edited("ls1-cfg"), "0x00000240");
    rig.frames(3);
    ASSERT_EQ(rig.control.outputs.size(), 2u);
    EXPECT_EQ(rig.edited("buf-sz"), "120");
    EXPECT_EQ(rig.prop->getParamLow16("ab-pos"), 60);
    rig.control.addOutput();  // two is the most
    EXPECT_EQ(rig.edited("ls2-sz"), "0");

    rig.control.removeOutput();
    rig.frames(3);
    EXPECT_EQ(rig.control.outputs.size(), 1u);
    EXPECT_EQ(rig.edited("ls1-sz"), "0");
    EXPECT_EQ(rig.edited("ls1-tp"), "0x00000000");
    EXPECT_EQ(rig.edited("buf-sz"), "60");

    // With no output at all, the first one takes strip 0 and starts at address 0.
    Rig empty(layout({0}, {}, 40));
    ASSERT_TRUE(empty.control.outputs.empty());
    empty.control.addOutput();
    empty.frames(3);
    ASSERT_EQ(empty.control.outputs.size(), 1u);
    EXPECT_EQ(empty.edited("ls0-vmf.0"), "0");
    EXPECT_EQ(empty.edited("ls0-vmt.0"), "39");
    EXPECT_EQ(empty.edited("buf-sz"), "40");
}

TEST(ConfigParamControlTest, AddingAndRemovingSegments) {
    Rig rig(layout({30}, {{0, 0, 30, 0, 29}}, 30));
    rig.control.addSegment(0);
    rig.frames(3);
    ASSERT_EQ(rig.control.outputs[0]->segments.size(), 2u);
    EXPECT_EQ(rig.edited("ls0-vmf.1"), "30");
    EXPECT_EQ(rig.edited("ls0-vmt.1"), "59");
    EXPECT_EQ(rig.edited("ls0-vmn.1"), "30");
    EXPECT_EQ(rig.edited("ls0-sz"), "60");
    EXPECT_EQ(rig.edited("buf-sz"), "60");
    rig.control.removeSegment(0);
    rig.frames(3);
    EXPECT_EQ(rig.control.outputs[0]->segments.size(), 1u);
    EXPECT_EQ(rig.edited("ls0-vmn.1"), "0");
    EXPECT_EQ(rig.edited("buf-sz"), "30");
    rig.control.addSegment(5);  // no such output
    rig.control.removeSegment(-1);

    // An output the prop reports without segments gets its first at 0 over its LEDs.
    Rig bare(layout({144}, {}, 144));
    bare.control.addSegment(0);
    bare.frames(2);
    ASSERT_EQ(bare.control.outputs[0]->segments.size(), 1u);
    EXPECT_EQ(bare.edited("ls0-vmf.0"), "0");
    EXPECT_EQ(bare.edited("ls0-vmt.0"), "143");
    EXPECT_EQ(bare.edited("ls0-vmn.0"), "144");
    EXPECT_EQ(bare.edited("buf-sz"), "144");

    // Sixteen segments are the most.
    std::vector<Seg> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back({0, i, 1, i, i});
    Rig full(layout({16}, sixteen, 16));
    full.control.addSegment(0);
    EXPECT_FALSE(full.control.isLayoutChanged());
}

// The key:value lines of a saved file.
std::map<std::string, std::string> readPairs(const fs::path& path) {
    std::map<std::string, std::string> pairs;
    for (const std::string& line : utils::split(readFile(path), "\r\n"))
        if (const auto pieces = utils::split(line, ":"); pieces.size() == 2) pairs[pieces[0]] = pieces[1];
    return pairs;
}

TEST(ConfigParamControlTest, AnAddedOutputAndTheAdvancedToggleKeepEveryOutputInTheFile) {
    // A prop as the simulator starts: a strip of 144 LEDs without segments; and one with a segment.
    struct Case {
        std::vector<Seg> segments;
        std::string outputOneLeds, outputOneEnd;  // output 1's first segment as the file holds it
    };
    for (const Case& c : {Case{{}, "0", "0"}, Case{{{0, 0, 144, 0, 143}}, "144", "143"}}) {
        test::TempDir dir;
        Rig rig(layout({144}, c.segments, 144));
        rig.control.addOutput();
        rig.frames(3);
        for (const bool advanced : {true, false}) {
            rig.control.advanced = advanced;
            rig.frames(3);
            ASSERT_EQ(rig.control.outputs.size(), 2u) << "advanced " << advanced;
            EXPECT_EQ(rig.edited("ls0-sz"), "144");
            EXPECT_EQ(rig.edited("ls1-sz"), "144");
        }
        // Output 1 keeps what the prop reported, segment or none: the file is whole in both cases.
        ASSERT_TRUE(rig.control.saveToPath(dir / "stage.kcfg"));
        auto pairs = readPairs(dir / "stage.kcfg");
        const std::map<std::string, std::string> expected{{"buf-sz", "288"},
                                                          {"ls0-sz", "144"},
                                                          {"ls0-vmn.0", c.outputOneLeds},
                                                          {"ls0-vmf.0", "0"},
                                                          {"ls0-vmt.0", c.outputOneEnd},
                                                          {"ls1-sz", "144"},
                                                          {"ls1-vmn.0", "144"},
                                                          {"ls1-vmf.0", "144"},
                                                          {"ls1-vmt.0", "287"},
                                                          {"ls2-sz", "0"},
                                                          {"ls0-vmn.1", "0"},
                                                          {"ls1-vmn.1", "0"}};
        for (const auto& [key, value] : expected) EXPECT_EQ(pairs[key], value) << key;
    }
}

// Layouts a prop may report itself: the file keeps them whole, and an apply writes the user's change
// and leaves them as they are.
TEST(ConfigParamControlTest, AnOutputWithoutLedsOrSharingAddressesIsSavedAndApplied) {
    struct Case {
        const char* what;
        std::vector<int> sizes;
        std::vector<Seg> segments;
        std::size_t outputs;  // as the configurator shows the layout
    };
    const Case cases[] = {
        // The file the lost outputs used to leave.
        {"strip 0 empty in front of strip 1", {0, 144}, {{1, 0, 144, 144, 287}}, 0},
        {"a strip without segments", {144}, {}, 1},
        {"outputs sharing addresses", {60, 60}, {{0, 0, 60, 0, 59}, {1, 0, 60, 30, 89}}, 2},
        {"a backwards output sharing addresses", {60, 60}, {{0, 0, 60, 0, 59}, {1, 0, 60, 119, 59}}, 2},
        {"an output overlapping itself", {60}, {{0, 0, 30, 0, 29}, {0, 1, 30, 29, 58}}, 1},
        {"outputs apart", {60, 60}, {{0, 0, 60, 0, 59}, {1, 0, 60, 119, 60}}, 2},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        int top = 0;
        for (const Seg& s : c.segments) top = std::max({top, s.vmf + 1, s.vmt + 1});
        Rig rig(layout(c.sizes, c.segments, top));
        Params expected = rig.prop->stored;
        expected["ustr"] = "changed";
        rig.control.userString = "changed";  // something to apply
        rig.frames(1);
        EXPECT_TRUE(rig.control.saveToPath(dir / "a.kcfg")) << c.what;
        EXPECT_EQ(readPairs(dir / "a.kcfg"), expected) << c.what;
        rig.control.applyToDevice();
        EXPECT_EQ(rig.prop->stored, expected) << c.what;
        EXPECT_EQ(rig.prop->loads, 2) << "read back after the apply: " << c.what;
        EXPECT_EQ(rig.messages().back(), "Configuration loaded") << c.what;
        EXPECT_TRUE(rig.control.getNotice().empty()) << c.what;
        // What was read back shows as before and has nothing left to write.
        rig.frames(3);
        EXPECT_EQ(rig.control.outputs.size(), c.outputs) << c.what;
        EXPECT_TRUE(rig.prop->getChangedParams().empty()) << c.what;
    }
}

TEST(ConfigParamControlTest, AStripWithLedsButNoSegmentIsShownSavedAndAppliedAsReported) {
    // Strip 1 reports 30 LEDs, and the resolution counts them, but no segment maps them.
    Rig rig(layout({60, 30}, {{0, 0, 60, 0, 59}}, 90));
    ASSERT_EQ(rig.control.outputs.size(), 2u);
    EXPECT_TRUE(rig.control.outputs[1]->segments.empty());
    EXPECT_EQ(rig.control.outputs[1]->totalLeds, 30);
    EXPECT_EQ(rig.control.bufferSize, 90);
    rig.frames(3);
    EXPECT_TRUE(rig.prop->getChangedParams().empty());

    // The file holds every parameter as the prop has it; an apply has nothing to write.
    test::TempDir dir;
    ASSERT_TRUE(rig.control.saveToPath(dir / "as-reported"));
    EXPECT_EQ(readPairs(dir / "as-reported.kcfg"), rig.prop->stored);
    const Params before = rig.prop->stored;
    rig.control.applyToDevice();
    EXPECT_EQ(rig.messages().back(), "No changes for apply");
    EXPECT_EQ(rig.prop->stored, before);
    EXPECT_EQ(rig.prop->loads, 1);

    // A later segment behind an empty first one is not read, and left as it is, out of range or not.
    Params hidden = layout({6}, {}, 6);
    hidden["ls0-vmn.1"] = "131077";
    Rig kept(hidden);
    EXPECT_TRUE(kept.control.outputs.at(0)->segments.empty());
    kept.frames(3);
    EXPECT_TRUE(kept.prop->getChangedParams().empty());
}

// Numbers past the layout's bounds reach no computation: a prop's load is refused whole, a file's
// values are not taken, and both say why.
TEST(ConfigParamControlTest, NumbersPastTheLayoutsBoundsAreRefusedWithTheReason) {
    const struct {
        const char* key;
        const char* value;
        std::string problem;
    } cases[] = {
        {"ls0-vmf.0", "2147483647",
         "output 1, segment 1 from 2147483647 to 59 (addresses run from 0 to 65535)"},
        {"ls0-vmt.0", "-2147483648",
         "output 1, segment 1 from 0 to -2147483648 (addresses run from 0 to 65535)"},
        {"ls0-vmt.0", "65536", "output 1, segment 1 from 0 to 65536 (addresses run from 0 to 65535)"},
        {"ls0-vmn.0", "2147483647", "output 1, segment 1 with 2147483647 LEDs (at most 65536)"},
        {"buf-sz", "2147483647", "a resolution of 2147483647 (at most 65536)"},
    };
    for (const auto& c : cases) {
        Params params = layout({60}, {{0, 0, 60, 0, 59}}, 60);
        params[c.key] = c.value;
        Rig refused(params);
        EXPECT_FALSE(refused.prop->isLoaded()) << c.key;
        EXPECT_TRUE(refused.control.outputs.empty()) << c.key;
        EXPECT_EQ(refused.prop->getLoadError(), "The prop reported " + c.problem);

        test::TempDir dir;
        Rig rig(layout({60}, {{0, 0, 60, 0, 59}}, 60));
        rig.control.loadFromPath(write(dir, "far.kcfg", std::string(c.key) + ":" + c.value + "\r\n"));
        EXPECT_EQ(rig.control.getNotice(), "far.kcfg not loaded: it holds " + c.problem);
        EXPECT_TRUE(rig.prop->getChangedParams().empty()) << c.key;
        EXPECT_FALSE(rig.control.takeReload()) << c.key;
    }
}

TEST(ConfigParamControlTest, SavingReplacesTheExtensionAndReportsAFailedWrite) {
    test::TempDir dir;
    Rig rig(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    rig.prop->getMessages()->all();
    while (!rig.prop->getMessages()->isEmpty()) rig.prop->getMessages()->pop();
    for (const char* name : {"a.txt", "b", "c.KCFG", "d.kcfg"})
        EXPECT_TRUE(rig.control.saveToPath(dir.path() / name));
    for (const char* name : {"a.kcfg", "b.kcfg", "c.kcfg", "d.kcfg"})
        EXPECT_EQ(readFile(dir.path() / name), rig.prop->toText()) << name;
    EXPECT_EQ(rig.messages()[0], "a.kcfg saved");
    EXPECT_EQ(rig.messages()[1], "a.kcfg saved");
    while (!rig.prop->getMessages()->isEmpty()) rig.prop->getMessages()->pop();
    EXPECT_FALSE(rig.control.saveToPath(dir.path() / "missing" / "e.kcfg"));
    EXPECT_EQ(rig.messages(), (Texts{"e.kcfg could not be saved", "e.kcfg could not be saved"}));
}

TEST(ConfigParamControlTest, AFileOnlyBringsValuesOfTheirKeysForm) {
    test::TempDir dir;
    Rig rig(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    const std::string text =
        "buf-sz:80\r\nls0-vmt.0:79\r\n"
        "ls0-vmf.0:1;cu\r\n"      // a number with a command behind it
        "brcfg:0x0000FFFFFF\r\n"  // too long for a word
        "ls0-tp:0x00020003\n"
        "ab-pos:12\r\n"           // decimal is fine for a packed number
        "vmin:3.7\r\nvmax:x\r\n"  // no key the prop reported
        "mode:run all\r\n"        // a space would split the prop's command
        "ustr:Stage\rleft\r\n"
        "ustr:Na\x01me\r\n"
        "pid:0x46410000:1\r\n"  // three pieces
        "unknown:5\r\n";
    const fs::path path = write(dir, "in.kcfg", text);
    rig.control.loadFromPath(path);
    EXPECT_TRUE(rig.control.takeReload());
    EXPECT_EQ(rig.edited("buf-sz"), "80");
    EXPECT_EQ(rig.edited("ls0-vmt.0"), "79");
    EXPECT_EQ(rig.edited("ls0-vmf.0"), "0");
    EXPECT_EQ(rig.edited("brcfg"), "0x00000205");
    EXPECT_EQ(rig.edited("ls0-tp"), "0x00020003");
    EXPECT_EQ(rig.edited("ab-pos"), "12");
    EXPECT_EQ(rig.edited("vmin"), "3.7");
    EXPECT_EQ(rig.edited("mode"), "run");
    EXPECT_EQ(rig.edited("ustr"), utils::sanitizeDeviceName("Na\x01me"));
    EXPECT_EQ(rig.edited("unknown"), "");
    EXPECT_EQ(rig.messages().back(), "in.kcfg loaded");

    // Too large, empty, without extension or missing: nothing is read.
    while (!rig.prop->getMessages()->isEmpty()) rig.prop->getMessages()->pop();
    rig.control.loadFromPath(write(dir, "big.kcfg", std::string(ConfigParamControl::MAX_FILE_SIZE + 1, 'a')));
    EXPECT_EQ(rig.messages().front(), "big.kcfg is too large for a configuration file");
    EXPECT_TRUE(rig.control.getFileText().empty());
    while (!rig.prop->getMessages()->isEmpty()) rig.prop->getMessages()->pop();
    for (const fs::path& p :
         {write(dir, "empty.kcfg", ""), write(dir, "noext", "buf-sz:10\r\n"), dir.path() / "none.kcfg"})
        rig.control.loadFromPath(p);
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_FALSE(rig.control.takeReload());
    EXPECT_EQ(rig.edited("buf-sz"), "80");
}

TEST(ConfigParamControlTest, AFileBeforeThePropAnsweredLandsOnFreshParameters) {
    test::TempDir dir;
    auto prop = std::make_shared<MemoryProp>(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    prop->holdLoads = true;
    ConfigParamControl control(prop);
    control.loadFromPath(write(dir, "f.kcfg", "ustr:From file\r\nls0-vmt.0:99\r\n"));
    EXPECT_EQ(prop->loads, 1);
    prop->finishLoad();
    EXPECT_EQ(prop->getParam("ustr"), "From file");
    EXPECT_EQ(prop->getParam("ls0-vmt.0"), "99");
    EXPECT_EQ(prop->getParam("ls0-vmt.0", false), "59");
    EXPECT_EQ(prop->getMessages()->all().back(), "kcfg file loaded");
    EXPECT_TRUE(control.takeReload());
}

TEST(ConfigParamControlTest, OneTransferAtATimeAndTheSynchronisationWaitsForIt) {
    auto prop = std::make_shared<MemoryProp>(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    prop->holdLoads = true;
    ConfigParamControl control(prop);
    control.loadListOfParams();
    EXPECT_TRUE(control.isBusy());
    control.loadListOfParams();
    ConfigParamControl second(prop);  // a reopened dialog while the first load runs
    second.loadListOfParams();
    EXPECT_EQ(prop->loads, 1);
    EXPECT_EQ(prop->getMessages()->all().back(), ConfigParamControl::BUSY_TEXT);
    prop->finishLoad();
    EXPECT_FALSE(control.isBusy());
    EXPECT_TRUE(control.takeReload());
    control.reloadFromSettings();

    control.outputs[0]->segments[0]->end = 69;
    control.update();
    control.applyToDevice();
    EXPECT_TRUE(control.isBusy());
    control.outputs[0]->segments[0]->end = 79;
    control.update();  // paused while the prop is rewritten
    control.applyToDevice();
    EXPECT_EQ(prop->loads, 2);
    prop->finishLoad();
    EXPECT_EQ(prop->stored["ls0-vmt.0"], "69");
    EXPECT_FALSE(control.isBusy());

    // Nothing changed: the prop says so and is not left busy.
    control.takeReload();
    control.reloadFromSettings();
    control.applyToDevice();
    EXPECT_EQ(prop->getMessages()->all().back(), "No changes for apply");
    EXPECT_FALSE(control.isBusy());
}

// A transfer ends on the prop's worker, so its end may fall between a frame's look at the reload request
// and its synchronisation. The values the widgets hold then were never read from the prop (defaults at
// the opening, the edits before an apply): they must not be written back as changes.
TEST(ConfigParamControlTest, ATransferEndingBeforeTheReloadLeavesTheParametersAsTheyWereRead) {
    auto prop = std::make_shared<MemoryProp>(layout({60}, {{0, 0, 60, 0, 59}}, 60));
    prop->holdLoads = true;
    ConfigParamControl control(prop);
    control.loadListOfParams();
    ASSERT_TRUE(control.takeReload());
    control.reloadFromSettings();  // as the opening does, while the load still runs
    prop->finishLoad();
    control.update();
    EXPECT_TRUE(prop->getChangedParams().empty()) << "the opening's load";
    ASSERT_TRUE(control.takeReload());
    control.reloadFromSettings();
    EXPECT_EQ(control.bufferSize, 60);
    EXPECT_EQ(control.userString, "prop");

    // An apply after which the prop holds another name than the one sent, as a refused write leaves it.
    control.userString = "Stage left";
    control.applyToDevice();
    prop->stored["ustr"] = "kept";
    prop->finishLoad();
    control.update();
    EXPECT_TRUE(prop->getChangedParams().empty()) << "the apply's load";
    EXPECT_EQ(prop->getParam("ustr"), "kept");
    ASSERT_TRUE(control.takeReload());
    control.reloadFromSettings();
    EXPECT_EQ(control.userString, "kept");

    // A dialog reopened while the closed one's apply runs: that apply's end asks the new control for
    // nothing, so the new control asks for its own reload before it writes.
    control.userString = "Stage right";
    control.applyToDevice();
    ConfigParamControl reopened(prop);
    reopened.loadListOfParams();  // refused: the prop is busy
    reopened.takeReload();
    reopened.reloadFromSettings();
    prop->finishLoad();
    reopened.update();
    EXPECT_TRUE(prop->getChangedParams().empty()) << "the closed dialog's apply";
    ASSERT_TRUE(reopened.takeReload());
    reopened.reloadFromSettings();
    EXPECT_EQ(reopened.userString, "Stage right");
}

}  // namespace
}  // namespace bw
