/*
 * Checks that DeviceType maps each device code to its fixed values, and that only code 3 takes
 * custom values. It also covers column-time arithmetic and the columns-per-second limit, the strip
 * and pivot ratios, and JSON writing and reading. The last test checks that out-of-range values
 * from files or devices are replaced and logged. Each test builds its own DeviceType, so the only
 * shared state is the log sink that the last test installs for its own scope.
 */
#include "model/DeviceType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "kit/Json.h"
#include "kit/Log.h"

namespace bw {
namespace {

// One expected result per device code; each field is checked against the getter of the same
// meaning in the loop below.
struct Row {
    int32_t code;
    const char* shortName;
    const char* fullName;
    int32_t resolution;
    float density;
    int32_t family;
    int32_t visualization;
    double scaleOne;
    double lowerLimit;
    const char* shortCode;
    bool kx2, hoop, unknown, images;
};

// The last two rows show that the no-device code -1 and a code missing from the table (12) give
// the same unknown values, including image support.
const Row ROWS[] = {
    {1, "Device", "KX Device", 1, 1, 2, 0, 420, 1000, "KX", false, false, false, false},
    {2, "Device AB", "KX Device AB", 2, 1, 2, 0, 420, 1000, "KX", false, false, false, false},
    {3, "Device", "KX2 custom", 100, 96, 4, 0, 1840, 1000, "100", true, false, false, true},
    {4, "Hoop", "Quasar Hoop 18\"", 147, 96, 3, 1, 1840, 1000, "147", true, true, false, true},
    {5, "Hoop", "Quasar Hoop 20\"", 163, 96, 3, 1, 1840, 1000, "163", true, true, false, true},
    {6, "Hoop", "Quasar Hoop 28\"", 224, 96, 3, 1, 1840, 1000, "224", true, true, false, true},
    {7, "Hoop", "Quasar Hoop 30\"", 239, 96, 3, 1, 1840, 1000, "239", true, true, false, true},
    {8, "Hoop", "Quasar Hoop 32\"", 255, 96, 3, 1, 1840, 1000, "255", true, true, false, true},
    {9, "Hoop", "Quasar Hoop 34\"", 270, 96, 3, 1, 1840, 1000, "270", true, true, false, true},
    {32, "Vexa", "Vexa KX2", 32, 67, 3, 0, 5000, 1000, "32", true, false, false, true},
    {48, "Quasar Poi", "Quasar Poi V3 MINI", 48, 200, 1, 0, 700, 350, "48", false, false, false, true},
    {72, "Quasar Poi", "Quasar Poi V4 MINI", 72, 375, 1, 0, 420, 210, "72", false, false, false, true},
    {80, "Quasar Poi", "Quasar Poi V3", 80, 200, 1, 0, 750, 375, "80", false, false, false, true},
    {136, "Quasar Poi", "Quasar Poi V4 CLASSIC", 136, 375, 1, 0, 420, 285, "136", false, false, false, true},
    {199, "Quasar Wand", "Quasar Wand", 200, 375, 1, 0, 420, 420, "200", false, false, false, true},
    {200, "Quasar Poi", "Quasar Poi V4 MAXI", 200, 375, 1, 0, 420, 420, "200", false, false, false, true},
    {-1, "", "", -1, 1, 0, 0, 420, 1000, "?", false, false, true, true},
    {12, "", "", -1, 1, 0, 0, 420, 1000, "?", false, false, true, true},
};

TEST(DeviceTypeTest, TableGivesEveryCodeItsValues) {
    for (const Row& r : ROWS) {
        // Names the code in each failure message, since all rows run inside one test.
        SCOPED_TRACE(r.code);
        const DeviceType d(r.code);
        EXPECT_EQ(d.getShortName(), r.shortName);
        EXPECT_EQ(d.getFullName(), r.fullName);
        EXPECT_EQ(d.resolution, r.resolution);
        // An exact float comparison is sound here because every density in the table is a small
        // whole number.
        EXPECT_EQ(d.ledDensity, r.density);
        EXPECT_EQ(d.getFamily(), r.family);
        EXPECT_EQ(static_cast<int32_t>(d.getVisualization()), r.visualization);
        EXPECT_EQ(d.getScaleOne(), r.scaleOne);
        EXPECT_EQ(d.getLowerLimitMicros(), r.lowerLimit);
        EXPECT_EQ(d.getShortCode(), r.shortCode);
        EXPECT_EQ(d.isKx2(), r.kx2);
        EXPECT_EQ(d.isHoop(), r.hoop);
        EXPECT_EQ(d.isUnknown(), r.unknown);
        EXPECT_EQ(d.supportsImages(), r.images);
    }
}

TEST(DeviceTypeTest, PlainValueAndCustomDevice) {
    // A default-constructed value has code -1 but a resolution of 200 and a density of 60, unlike
    // the -1 row of the table.
    const DeviceType plain;
    EXPECT_EQ(plain.type, -1);
    EXPECT_EQ(plain.resolution, 200);
    EXPECT_EQ(plain.ledDensity, 60);
    EXPECT_EQ(plain.customScaleOne, 1840);
    EXPECT_EQ(plain.customLowerLimitMicros, -1);

    // The second argument sets the resolution, and the short code follows it as text: 150 gives
    // "150".
    DeviceType custom(3, 150);
    EXPECT_EQ(custom.getShortCode(), "150");
    custom.customScaleOne = 1000;
    custom.setVisualization(VisualizationType::Hoop);
    EXPECT_EQ(custom.getScaleOne(), 1000);
    EXPECT_EQ(custom.getVisualization(), VisualizationType::Hoop);
    // Only code 3 takes the custom values.
    DeviceType poi(136);
    // Code 136 ignores both custom settings: its scale stays at the table's 420 and its
    // visualization stays Poi.
    poi.customScaleOne = 1000;
    poi.setVisualization(VisualizationType::Hoop);
    EXPECT_EQ(poi.getScaleOne(), 420);
    EXPECT_EQ(poi.getVisualization(), VisualizationType::Poi);
}

TEST(DeviceTypeTest, EqualityComparesEveryField) {
    DeviceType a(3), b(3);
    EXPECT_TRUE(a == b);
    b.customRpm = 120;
    EXPECT_TRUE(a != b);
    b = a;
    // A NaN field makes a value unequal to itself, which shows that the comparison uses == on each
    // double field.
    b.customLowerLimitMicros = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(b == b);

    DeviceType rpm;
    // setCustomRpm writes both the default and the current rpm.
    rpm.setCustomRpm(90);
    EXPECT_EQ(rpm.customDefaultRpm, 90);
    EXPECT_EQ(rpm.customRpm, 90);
}

TEST(DeviceTypeTest, ColumnTimeArithmetic) {
    const DeviceType d(48);  // scale one 700 us, lower limit 350 us
    // The column time is scaleOne * scale / divisor, so 700 * 2 / 4 = 350 us; the reverse gives
    // 350 * 4 / 700 = 2.
    EXPECT_DOUBLE_EQ(d.getColumnMicros(2.0, 4.0), 350);
    EXPECT_DOUBLE_EQ(d.getScaleForColumnMicros(350, 4.0), 2.0);
    // Column times are capped at 62500 us from above and raised to the device's lower limit from
    // below.
    EXPECT_EQ(DeviceType::capColumnMicros(70000), 62500);
    EXPECT_EQ(d.limitColumnMicros(100000), 62500);
    EXPECT_EQ(d.limitColumnMicros(100), 350);
    EXPECT_EQ(d.limitColumnMicros(5000), 5000);
    // 700 * 0.1 / 1 = 70 us, which is below the 350 us limit, so 350 is returned.
    EXPECT_EQ(d.getLimitedColumnMicros(0.1, 1.0), 350);  // 70 us asked
    // 1e6 / 350 = 2857.14, truncated to 2857; code 1 with its 1000 us limit gives exactly 1000.
    EXPECT_EQ(d.getMaxColPerSec(), 2857);
    EXPECT_EQ(DeviceType(1).getMaxColPerSec(), 1000);
}

TEST(DeviceTypeTest, MaxColumnsPerSecondSetsTheCustomLimit) {
    DeviceType d(72);
    EXPECT_EQ(d.getLowerLimitMicros(), 210);
    d.setMaxColPerSec(100);
    // The custom limit becomes 1e6 / 100 = 10000 us and overrides the table's 210.
    EXPECT_EQ(d.getLowerLimitMicros(), 10000);
    EXPECT_EQ(d.getMaxColPerSec(), 100);
    // A negative rate clears the custom limit, so the table value applies again.
    d.setMaxColPerSec(-1);
    EXPECT_EQ(d.getLowerLimitMicros(), 210);
    // A zero would make the limit infinite: it is ignored.
    d.setMaxColPerSec(100);
    d.setMaxColPerSec(0);
    EXPECT_EQ(d.getLowerLimitMicros(), 10000);
}

TEST(DeviceTypeTest, StripAndPivotRatios) {
    // Table devices return fixed ratios, compared exactly.
    EXPECT_EQ(DeviceType(136).getStripRatio(), 0.55913);
    EXPECT_EQ(DeviceType(136).getPivotRatio(), 0.261);
    DeviceType custom(3);  // 100 LEDs at 96 per metre: 104.1666 cm; pivot 38 cm
    // The strip length in cm is LED count / LEDs per metre * 100, here about 104.17. The strip
    // ratio is then about 104.17 / 142.17 = 0.733, and the pivot ratio is pi * 38 / 4 / 104.17 +
    // 0.25, about 0.537.
    const double length = 100.0 / 96 * 100;
    EXPECT_DOUBLE_EQ(custom.getStripRatio(), length / (length + 38));
    EXPECT_DOUBLE_EQ(custom.getPivotRatio(), 0.25 * std::numbers::pi * 38 / length + 0.25);
}

// Serialises a device into a fresh JSON object so that tests can inspect the keys.
kit::Json written(const DeviceType& d) {
    kit::Json node = kit::Json::object();
    d.toJson(node);
    return node;
}

TEST(DeviceTypeTest, JsonWritesCustomKeysOnlyForTheCustomDevice) {
    DeviceType poi(136);
    // A table device writes only its code and resolution; setting a custom lower limit adds that
    // one key, even for code 136.
    EXPECT_EQ(written(poi).keys(), (std::vector<std::string>{"device", "deviceResolution"}));
    poi.customLowerLimitMicros = 10000;
    EXPECT_EQ(written(poi).keys(),
              (std::vector<std::string>{"customLowerLimitMicrosS", "device", "deviceResolution"}));
    EXPECT_EQ(DeviceType::fromJson(written(poi)), poi);

    DeviceType custom(3, 150);
    custom.setCustomRpm(95.5f);
    custom.customScaleOne = 1234.5;
    custom.ledDensity = 144;
    custom.pivotDistance = 20;
    custom.setVisualization(VisualizationType::Hoop);
    // With all custom fields set, code 3 writes eight keys, and reading them back gives an equal
    // value. The values 95.5 and 1234.5 are exact in binary.
    EXPECT_EQ(written(custom).size(), 8u);
    EXPECT_EQ(DeviceType::fromJson(written(custom)), custom);
}

TEST(DeviceTypeTest, JsonReadingQuirks) {
    // No "device": the V4 CLASSIC poi.
    const DeviceType missing = DeviceType::fromJson(kit::Json::parse("{}"));
    EXPECT_EQ(missing.type, 136);
    EXPECT_EQ(missing.resolution, 136);
    EXPECT_EQ(missing.ledDensity, 375);

    // The density is read for code 3 only, and code 3 without one gets 60, not the table's 96.
    EXPECT_EQ(DeviceType::fromJson(kit::Json::parse(R"({"device": 48, "ledDensity": 123})")).ledDensity, 200);
    EXPECT_EQ(DeviceType::fromJson(kit::Json::parse(R"({"device": 3})")).ledDensity, 60);
    EXPECT_EQ(DeviceType(3).ledDensity, 96);

    // Codes outside the table are kept and classify as unknown.
    const DeviceType odd =
        DeviceType::fromJson(kit::Json::parse(R"({"device": 77, "deviceResolution": 64})"));
    EXPECT_EQ(odd.type, 77);
    EXPECT_EQ(odd.resolution, 64);
    EXPECT_TRUE(odd.isUnknown());

    // The custom limit is read as a number's text (six significant digits) into single precision.
    const DeviceType limited =
        DeviceType::fromJson(kit::Json::parse(R"({"device": 136, "customLowerLimitMicrosS": 1234.56789})"));
    // 1234.56789 comes back as the double nearest to the float 1234.57, not as the parsed double.
    EXPECT_EQ(limited.customLowerLimitMicros, static_cast<double>(1234.57f));
}

// Values from files that would size surfaces absurdly or divide by zero are not taken in.
TEST(DeviceTypeTest, OutOfRangeValuesAreReplacedAndLogged) {
    // Captures log entries for as long as the scoped sink lives, so each case can check that a
    // warning was written.
    auto sink = std::make_shared<kit::log::MemorySink>();
    kit::log::ScopedSink scoped(sink);

    struct Case {
        const char* json;
        int32_t resolution;
        float density;
        double scaleOne;
        double limit;
    };
    // Rejected inputs fall back to defaults. A resolution goes back to the table's value, 136 or
    // 100. A density goes back to 60, a scale to 1840 and a limit to -1. Zero is rejected for the
    // scale and the limit as well as negatives.
    const Case cases[] = {
        {R"({"device": 136, "deviceResolution": 0})", 136, 375, 1840, -1},
        {R"({"device": 136, "deviceResolution": 513})", 136, 375, 1840, -1},
        {R"({"device": 136, "deviceResolution": -20})", 136, 375, 1840, -1},
        {R"({"device": 3, "deviceResolution": 100000, "ledDensity": 0})", 100, 60, 1840, -1},
        {R"({"device": 3, "ledDensity": -5, "customScaleOne": -1})", 100, 60, 1840, -1},
        {R"({"device": 3, "customScaleOne": 0, "customLowerLimitMicrosS": 0})", 100, 60, 1840, -1},
        {R"({"device": 80, "customLowerLimitMicrosS": -300})", 80, 200, 1840, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Clearing the sink ties each log check to its own case.
        sink->clear();
        const DeviceType d = DeviceType::fromJson(kit::Json::parse(c.json));
        EXPECT_EQ(d.resolution, c.resolution);
        EXPECT_EQ(d.ledDensity, c.density);
        EXPECT_EQ(d.customScaleOne, c.scaleOne);
        EXPECT_EQ(d.customLowerLimitMicros, c.limit);
        EXPECT_FALSE(sink->entries().empty());
    }

    // The edges of the accepted range, and the no-device value as the program writes it.
    sink->clear();
    // 512 and 1 are the largest and smallest resolutions kept without a log entry.
    EXPECT_EQ(DeviceType::fromJson(kit::Json::parse(R"({"device": 3, "deviceResolution": 512})")).resolution,
              512);
    EXPECT_EQ(DeviceType::fromJson(kit::Json::parse(R"({"device": 3, "deviceResolution": 1})")).resolution,
              1);
    // The -1 resolution of the no-device code reads back without a log entry, unlike -20 for code
    // 136 above.
    EXPECT_EQ(DeviceType::fromJson(written(DeviceType(-1))), DeviceType(-1));
    EXPECT_TRUE(sink->entries().empty());

    // A resolution reported by a device.
    EXPECT_EQ(DeviceType(200, 100).resolution, 100);
    // 4096 from a device is out of range, so the table's 200 is kept and the replacement is
    // logged.
    EXPECT_EQ(DeviceType(200, 4096).resolution, 200);
    EXPECT_FALSE(sink->entries().empty());
}

}  // namespace
}  // namespace bw
