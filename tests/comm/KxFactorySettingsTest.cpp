// The configuration values of a KX prop: their text forms, the typed setters, the ".kcfg" text and the
// status texts of loads and applies.

#include "comm/KxFactorySettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "comm/ConfigMessageQueue.h"

namespace bw {
namespace {

// The values alone, with the layout chosen by the test.
class Values : public KxFactorySettings {
public:
    // fullLayout_ is what canEditLayout reports, and the canonical-form test shows that this
    // choice alone changes how values read from the prop are normalised.
    explicit Values(bool fullLayout = true) : fullLayout_(fullLayout) {}
    // These overrides do nothing, so no prop is involved: values enter only through setFromPairs
    // and the setters.
    void openConfig() override {}
    void readParam(const std::string&) override {}
    void load(Completion) override {}
    void apply(Completion) override {}
    bool canEditLayout() const override { return fullLayout_; }

private:
    bool fullLayout_;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(KxFactorySettingsTest, IntegerReadingsOfValues) {
    Values v;
    v.setFromPairs({{"hex", "0x1F"},
                    {"dec", "31"},
                    {"word", "0x00020005"},
                    {"all", "0xFFFFFFFF"},
                    {"text", "abc"},
                    {"brcfg", "0x0000FF7F"}});
    struct Case {
        const char* key;
        int value, low16, high16, byte1;
    };
    for (const Case& c :
         {Case{"hex", 31, 31, 0, 0}, Case{"dec", 31, 31, 0, 0}, Case{"word", 0x20005, 5, 2, 0},
          Case{"all", -1, -1, -1, 0}, Case{"text", -1, -1, -1, 0}, Case{"absent", -1, -1, -1, 0},
          Case{"brcfg", 0xff7f, 0xff7f, 0, 0xff}}) {
        // Example: "word" 0x00020005 reads as 0x20005, low half 5 and high half 2, while "all"
        // 0xFFFFFFFF reads as -1, just like a non-number or an absent key; byte 1 of brcfg
        // 0x0000FF7F is 0xff.
        EXPECT_EQ(v.getParamInt(c.key), c.value) << c.key;
        EXPECT_EQ(v.getParamLow16(c.key), c.low16) << c.key;
        EXPECT_EQ(v.getParamHigh16(c.key), c.high16) << c.key;
        EXPECT_EQ(v.getParamByte(c.key, 1), c.byte1) << c.key;
    }
    EXPECT_EQ(v.getParam("absent"), "");
    // With no "vmin" key the voltage reading is 0.0.
    EXPECT_EQ(v.getVmin(), 0.0f);
}

TEST(KxFactorySettingsTest, NamedSettersWriteHexadecimalWordsAndIgnoreUnknownKeys) {
    Values v;
    v.setFromPairs({{"ls0-tp", "0"},
                    {"brcfg", "0"},
                    {"ls1-cfg", "0"},
                    {"ls0-sz", "60"},
                    {"ls1-sz", "0"},
                    {"ls2-sz", "30"},
                    {"ls0-vmn.0", "5"},
                    {"ls0-vmn.1", "-1"},
                    {"blank", "x"}});
    // Worked values, checked below: strip type 7 on bank 0 becomes 0x00020007, brightness 255
    // becomes 0x00007FFF, and config 4 on strip 1 becomes 0x00000204.
    v.setStripType(0, 7);
    v.setBrightness(255);
    v.setStripConfig(1, 4);
    EXPECT_EQ(v.getParam("ls0-tp"), "0x00020007");
    EXPECT_EQ(v.getParam("brcfg"), "0x00007FFF");
    EXPECT_EQ(v.getParam("ls1-cfg"), "0x00000204");
    EXPECT_EQ(v.getStripConfig(1), 4);
    // The count is 1 although ls2-sz is 30: the strip after the zero-sized ls1 is not counted.
    EXPECT_EQ(v.getStripCount(), 1);
    // Bank 0 reports vmn.0 as 5 and vmn.1 as -1, and only the first counts.
    EXPECT_EQ(v.getVmnCount(0), 1);

    // A value that is no number takes no partial setter; a key the prop never reported takes nothing.
    v.setParamByte("blank", 0, 1);
    v.setParam("unknown", "1");
    v.setStripSize(2, 12);
    EXPECT_EQ(v.getParam("blank"), "x");
    EXPECT_EQ(v.getParams(KxFactorySettings::EDITED_VALUES).count("unknown"), 0u);
    EXPECT_EQ(v.getStripSize(2), 12);
    // Only the edited values changed, and only they are listed.
    EXPECT_EQ(v.getParam("ls0-tp", false), "0");
    // Expected in key order, and holding only the four keys whose edited value differs from the
    // read one.
    const auto changed = v.getChangedParams();
    EXPECT_EQ(
        changed,
        (KxFactorySettings::Params{
            {"brcfg", "0x00007FFF"}, {"ls0-tp", "0x00020007"}, {"ls1-cfg", "0x00000204"}, {"ls2-sz", "12"}}));
}

TEST(KxFactorySettingsTest, CanonicalFormsByLayout) {
    // A mix of hexadecimal, decimal, float and text forms, so both layouts can be compared key by
    // key.
    const Pairs read = {{"buf-sz", "0x100"}, {"pfwv", "x"},      {"vmin", "3.66"},      {"vmax", "1234567"},
                        {"ls0-sz", "60"},    {"ls2-sz", "0x1e"}, {"ls1-vmn.15", "0x2"}, {"ustr", "Prop 1"},
                        {"tmax", "60"},      {"other", "255"},   {"hexed", "0xff"}};
    Values full(true);
    full.setFromPairs(read);
    struct Case {
        const char* key;
        const char* full;
        const char* other;
    };
    Values other(false);
    other.setFromPairs(read);
    for (const Case& c :
         {Case{"buf-sz", "256", "0x100"}, Case{"pfwv", "-1", "x"}, Case{"vmin", "3.66", "3.7"},
          Case{"vmax", "1.23457e+06", "1.23457e+06"}, Case{"ls0-sz", "60", "0x0000003C"},
          Case{"ls2-sz", "0x1e", "0x1e"}, Case{"ls1-vmn.15", "2", "0x2"}, Case{"ustr", "Prop 1", "Prop 1"},
          Case{"tmax", "60", "60"}, Case{"other", "255", "0x000000FF"}, Case{"hexed", "0xff", "0xff"}}) {
        // Example: full layout turns buf-sz 0x100 into 256 and the non-number pfwv into -1, but
        // keeps vmin at 3.66; the other layout keeps 0x100, writes ls0-sz 60 as 0x0000003C and
        // gives vmin as 3.7.
        EXPECT_EQ(full.getParam(c.key, false), c.full) << c.key;
        EXPECT_EQ(other.getParam(c.key, false), c.other) << c.key;
        // The edited values start as a copy of what was read.
        EXPECT_EQ(full.getParam(c.key), c.full) << c.key;
    }
    Values three;
    three.setFromPairs({{"vmin", "3.70"}});
    // "3.70" is shortened to "3.7".
    EXPECT_EQ(three.getParam("vmin"), "3.7");
    EXPECT_TRUE(three.isLoaded());
    // Clearing the values makes the settings count as not loaded.
    three.clearParams();
    EXPECT_FALSE(three.isLoaded());
}

TEST(KxFactorySettingsTest, KcfgTextRoundTrip) {
    Values prop;
    prop.setFromPairs({{"a", "1"}, {"b", "2"}});
    // Each key becomes one "key:value" line ending in CR LF.
    EXPECT_EQ(prop.toText(), "a:1\r\nb:2\r\n");

    // Lines of unknown keys, with a second ":" or without a value are ignored; the values read from the
    // prop stay.
    prop.loadFromText("b:5\nc:7\r\nb:1:2\n:3\na:\n\n");
    EXPECT_EQ(prop.getParam("b"), "5");
    EXPECT_EQ(prop.getParam("a"), "1");
    EXPECT_EQ(prop.getParam("c"), "");
    EXPECT_EQ(prop.getParam("b", false), "2");
    EXPECT_EQ(prop.getChangedParams(), (KxFactorySettings::Params{{"b", "5"}}));

    // A file written from one prop's edited values and read into another gives the same values,
    // normalised by the reader's layout.
    Values source;
    source.setFromPairs({{"buf-sz", "144"}, {"vmin", "3.5"}, {"ustr", "Mine"}, {"ls0-tp", "0"}});
    source.setStripType(0, 3);
    source.setParam("buf-sz", "0x60");
    Values target;
    target.setFromPairs({{"buf-sz", "100"}, {"vmin", "3.3"}, {"ustr", "Theirs"}, {"ls0-tp", "0"}});
    // The source's edited buf-sz 0x60 arrives as 96 in the target's full layout, and ls0-tp as
    // 0x00020003.
    target.loadFromText(source.toText());
    EXPECT_EQ(target.getParams(KxFactorySettings::EDITED_VALUES),
              (KxFactorySettings::Params{
                  {"buf-sz", "96"}, {"ls0-tp", "0x00020003"}, {"ustr", "Mine"}, {"vmin", "3.5"}}));
    // All four differ from what the target read, so all four count as changed.
    EXPECT_EQ(target.getChangedParams().size(), 4u);
}

TEST(KxFactorySettingsTest, WriteCommandsCannotCarryASecondCommand) {
    // The key loses spaces and "=", and the value loses CR, LF and commas but keeps spaces, as in
    // "cw abc=12" and "cw ustr=My propx".
    EXPECT_EQ(KxFactorySettings::makeWriteCommand("ls0-vmn.3", "0x0000FF01"), "cw ls0-vmn.3=0x0000FF01");
    EXPECT_EQ(KxFactorySettings::makeWriteCommand("vmin", "3.5\r\nfDe"), "cw vmin=3.5fDe");
    EXPECT_EQ(KxFactorySettings::makeWriteCommand("a b=c", "1,2"), "cw abc=12");
    EXPECT_EQ(KxFactorySettings::makeWriteCommand("ustr", "My prop\n,x"), "cw ustr=My propx");
}

TEST(ConfigMessageQueueTest, NewFlagMarksAChangedFirstText) {
    ConfigMessageQueue q;
    EXPECT_TRUE(q.isEmpty());
    q.addMessage("one");
    // The flag is set when the first text changed; a second text leaves "one" first, so it stays
    // clear.
    EXPECT_TRUE(q.takeNewFlag());
    q.addMessage("two");
    EXPECT_FALSE(q.takeNewFlag());
    q.pop();
    // Popping makes "two" the first text, which sets the flag again.
    EXPECT_TRUE(q.takeNewFlag());
    EXPECT_EQ(q.front(), "two");
    // With true the new text replaces every queued one, and it counts as a new first text.
    q.addMessage("Applying 50 %", true);
    EXPECT_EQ(q.all(), std::vector<std::string>{"Applying 50 %"});
    EXPECT_TRUE(q.takeNewFlag());
}

}  // namespace
}  // namespace bw
