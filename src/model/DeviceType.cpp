/*
 * Turns a prop's type code into its fixed properties through a table searched by code, with one
 * shared row for every code not in it, and builds the column-time arithmetic and preview geometry
 * on those values. Code 3 takes its scale-one time, strip ratio and pivot ratio from the value's
 * own fields instead, and any code may replace the table's lower limit with a custom one. The
 * checking helpers guard the resolution constructor and fromJson, logging each rejected value and
 * putting in a fallback. fromJson reads the code first because the default resolution and the keys
 * read after it depend on it.
 */
#include "model/DeviceType.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "kit/Json.h"
#include "kit/Log.h"
#include "utils/SafeGet.h"

namespace bw {

namespace {

// One prop model's fixed values; resolution is LEDs per column and ledDensity LEDs per metre, as
// in DeviceType's fields.
struct TableRow {
    int32_t code;
    const char* shortName;
    const char* fullName;
    int32_t resolution;
    float ledDensity;
    int32_t family;
    double scaleOne;    // us at element scale 1 (code 3 uses its own)
    double lowerLimit;  // us
    double stripRatio;  // code 3 computes its own
};

// Searched by code, so a code need not equal its resolution: code 199 has resolution 200.
constexpr TableRow TABLE[] = {
    {1, "Device", "KX Device", 1, 1, 2, 420, 1000, 0.44087},
    {2, "Device AB", "KX Device AB", 2, 1, 2, 420, 1000, 0.44087},
    {3, "Device", "KX2 custom", 100, 96, 4, 1840, 1000, 0.44087},
    {4, "Hoop", "Quasar Hoop 18\"", 147, 96, 3, 1840, 1000, 0.44087},
    {5, "Hoop", "Quasar Hoop 20\"", 163, 96, 3, 1840, 1000, 0.44087},
    {6, "Hoop", "Quasar Hoop 28\"", 224, 96, 3, 1840, 1000, 0.44087},
    {7, "Hoop", "Quasar Hoop 30\"", 239, 96, 3, 1840, 1000, 0.44087},
    {8, "Hoop", "Quasar Hoop 32\"", 255, 96, 3, 1840, 1000, 0.44087},
    {9, "Hoop", "Quasar Hoop 34\"", 270, 96, 3, 1840, 1000, 0.44087},
    {32, "Vexa", "Vexa KX2", 32, 67, 3, 5000, 1000, 0.614},
    {48, "Quasar Poi", "Quasar Poi V3 MINI", 48, 200, 1, 700, 350, 0.273},
    {72, "Quasar Poi", "Quasar Poi V4 MINI", 72, 375, 1, 420, 210, 0.293},
    {80, "Quasar Poi", "Quasar Poi V3", 80, 200, 1, 750, 375, 0.507},
    {136, "Quasar Poi", "Quasar Poi V4 CLASSIC", 136, 375, 1, 420, 285, 0.55913},
    {199, "Quasar Wand", "Quasar Wand", 200, 375, 1, 420, 420, 0.67782},
    {200, "Quasar Poi", "Quasar Poi V4 MAXI", 200, 375, 1, 420, 420, 0.67782},
};

// What every code outside the table gets.
constexpr TableRow UNKNOWN_ROW = {-1, "", "", -1, 1, 0, 420, 1000, 0.44087};

// A linear search; every unknown code gets the same object, so isUnknown can test by address
// instead of by field values.
const TableRow& row(int32_t code) {
    for (const TableRow& r : TABLE) {
        if (r.code == code) return r;
    }
    return UNKNOWN_ROW;
}

bool isValidResolution(int32_t r) {
    return r >= 1 && r <= DeviceType::MAX_RESOLUTION;
}
bool isFinitePositive(double v) {
    return std::isfinite(v) && v > 0;
}

// A resolution that came from outside, or the code's default when it is out of range. The code's
// own default is taken silently even when it is not a usable resolution (unknown codes have -1).
int32_t checkedResolution(int32_t code, int32_t resolution) {
    const int32_t fallback = DeviceType::getDefaultResolution(code);
    // Example: code 136 with 600 LEDs is out of range and gets 136; an unknown code with -1 keeps
    // -1 silently because it equals its fallback.
    if (isValidResolution(resolution) || resolution == fallback) return resolution;
    KIT_LOG_WARNING("Unknown device resolution " << resolution << " for device type " << code << ", using "
                                                 << fallback);
    return fallback;
}

// A scale, density or limit that came from outside, or the fallback when it is not a finite
// positive number.
template <class T>
T checkedPositive(const char* key, T value, T fallback) {
    // std::isfinite fails for NaN and both infinities, so these are rejected along with zero and
    // negatives.
    if (isFinitePositive(value)) return value;
    KIT_LOG_WARNING("Unknown device value " << key << ": " << value << ", using " << fallback);
    return fallback;
}

// An optional value (-1 = not set) that came from outside.
template <class T>
T checkedOptional(const char* key, T value) {
    // Exactly -1 is the not-set mark and passes without a log; any other value must be finite and
    // positive or it becomes -1, so a customRpm of 0 is logged and read as not set.
    if (value == T(-1)) return value;
    return checkedPositive(key, value, T(-1));
}

}  // namespace

DeviceType::DeviceType(int32_t code)
    : type(code), resolution(getDefaultResolution(code)), ledDensity(getDefaultLedDensity(code)) {}

DeviceType::DeviceType(int32_t code, int32_t res) : DeviceType(code) {
    resolution = checkedResolution(code, res);
}

int32_t DeviceType::getDefaultResolution(int32_t code) {
    return row(code).resolution;
}
float DeviceType::getDefaultLedDensity(int32_t code) {
    return row(code).ledDensity;
}

std::string DeviceType::getShortName() const {
    return row(type).shortName;
}
std::string DeviceType::getFullName() const {
    return row(type).fullName;
}

std::string DeviceType::getShortCode() const {
    // Codes 1 and 2 share a fixed short code; every other known code shows its resolution, so a
    // code-3 device with 100 LEDs gives "100".
    if (type == 1 || type == 2) return "KX";
    if (isUnknown()) return "?";
    return std::to_string(resolution);
}

int32_t DeviceType::getFamily() const {
    return row(type).family;
}
bool DeviceType::isKx2() const {
    return (type >= 3 && type <= 9) || type == 32;
}
bool DeviceType::isHoop() const {
    return type >= 4 && type <= 9;
}
bool DeviceType::isUnknown() const {
    // True for every code missing from the table, including the default code -1.
    return &row(type) == &UNKNOWN_ROW;
}
bool DeviceType::supportsImages() const {
    return type != 1 && type != 2;
}

VisualizationType DeviceType::getVisualization() const {
    // Codes 4 to 9 are hoops; only code 3 uses its stored kind, and every other code, unknown ones
    // included, is previewed as poi.
    if (isHoop()) return VisualizationType::Hoop;
    if (type == 3) return customVisualization;
    return VisualizationType::Poi;
}

void DeviceType::setCustomRpm(float rpm) {
    customDefaultRpm = rpm;
    customRpm = rpm;
}

double DeviceType::getScaleOne() const {
    return type == 3 ? customScaleOne : row(type).scaleOne;
}

double DeviceType::getColumnMicros(double scale, double columnScale) const {
    // Example: code 136 (420 us at scale 1) at scale 2 and column scale 1 gives 840 us;
    // getScaleForColumnMicros inverts it, 840 ÷ 420 × 1 = 2.
    return getScaleOne() * scale / columnScale;
}

double DeviceType::getScaleForColumnMicros(double columnMicros, double columnScale) const {
    return columnMicros / getScaleOne() * columnScale;
}

double DeviceType::capColumnMicros(double micros) {
    return std::min(micros, COLUMN_MICROS_MAX);
}

double DeviceType::getLowerLimitMicros() const {
    return customLowerLimitMicros != -1 ? customLowerLimitMicros : row(type).lowerLimit;
}

double DeviceType::limitColumnMicros(double micros) const {
    // The cap is applied first, so the lower limit wins if it ever lies above COLUMN_MICROS_MAX.
    // With code 136's limit of 285 us, 210 us becomes 285 and 840 stays 840.
    return std::max(getLowerLimitMicros(), capColumnMicros(micros));
}

double DeviceType::getLimitedColumnMicros(double scale, double columnScale) const {
    return limitColumnMicros(getColumnMicros(scale, columnScale));
}

int32_t DeviceType::getMaxColPerSec() const {
    // With a lower limit of 285 us this is 1000000 ÷ 285 ≈ 3508.8, rounded to 3509.
    const double perSecond = std::round(1000000.0 / getLowerLimitMicros());
    // A tiny or odd limit must not overflow the conversion.
    if (!(perSecond >= 0)) return 0;
    // A limit near zero gives a huge or infinite quotient, which is clamped here instead of
    // converted.
    return perSecond >= double(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(perSecond);
}

void DeviceType::setMaxColPerSec(int32_t n) {
    KIT_LOG_INFO("SET MAX COL PER SEC: " << n);
    if (n == -1) {
        customLowerLimitMicros = -1;
    } else if (n >= 1) {
        // Example: 2000 columns per second gives a 500 us limit. Only the time is stored, so
        // getMaxColPerSec returns n only after rounding.
        customLowerLimitMicros = 1000000.0 / n;
    } else {
        KIT_LOG_WARNING("Ignoring a limit of " << n << " columns per second");
    }
}

double DeviceType::customStripLength() const {
    // 100 over LEDs per metre is the LED pitch in centimetres; 100 LEDs at 96 per metre make about
    // 104.2 cm.
    return 100.0 / ledDensity * resolution;
}

double DeviceType::getStripRatio() const {
    if (type != 3) return row(type).stripRatio;
    const double length = customStripLength();
    // With that 104.2 cm strip and the default pivot distance of 38 cm, the ratio is 104.2 ÷ 142.2
    // ≈ 0.733.
    return length / (length + pivotDistance);
}

double DeviceType::getPivotRatio() const {
    if (type != 3) return 0.261;
    // For the same device, 0.25 × π × 38 ÷ 104.2 + 0.25 ≈ 0.537; every other code gets the fixed
    // 0.261.
    return 0.25 * std::numbers::pi * pivotDistance / customStripLength() + 0.25;
}

void DeviceType::toJson(kit::Json& node) const {
    node.add("device", type);
    node.add("deviceResolution", resolution);
    // Only code 3 writes these keys; for other codes fromJson takes the density from the table.
    if (type == 3) {
        node.add("customVisualization", static_cast<int32_t>(customVisualization));
        node.add("customDefaultRpm", customDefaultRpm);
        node.add("customRpm", customRpm);
        node.add("customScaleOne", customScaleOne);
        node.add("ledDensity", ledDensity);
        node.add("pivotDistance", pivotDistance);
    }
    // Leaving out -1 means a file without the key reads back as the table's limit.
    if (customLowerLimitMicros != -1) node.add("customLowerLimitMicrosS", customLowerLimitMicros);
}

DeviceType DeviceType::fromJson(const kit::Json& node) {
    DeviceType d;
    // A missing code is read as 136.
    d.type = utils::safeGet<int32_t>(node, "device", 136);
    d.resolution = checkedResolution(
        d.type, utils::safeGet<int32_t>(node, "deviceResolution", getDefaultResolution(d.type)));
    if (d.type == 3) {
        d.customVisualization =
            static_cast<VisualizationType>(utils::safeGet<int32_t>(node, "customVisualization", 0));
        d.customDefaultRpm =
            checkedOptional("customDefaultRpm", utils::safeGet<float>(node, "customDefaultRpm", -1.0f));
        d.customRpm = checkedOptional("customRpm", utils::safeGet<float>(node, "customRpm", -1.0f));
        d.customScaleOne =
            checkedPositive("customScaleOne", utils::safeGet<double>(node, "customScaleOne", 1840.0), 1840.0);
        d.ledDensity = checkedPositive("ledDensity", utils::safeGet<float>(node, "ledDensity", 60.0f), 60.0f);
        const float pivot = utils::safeGet<float>(node, "pivotDistance", 38.0f);
        // Unlike the other values, a pivot distance of 0 is accepted; a negative or non-finite one
        // goes through checkedPositive only to be logged and replaced by 38.
        d.pivotDistance =
            std::isfinite(pivot) && pivot >= 0 ? pivot : checkedPositive("pivotDistance", pivot, 38.0f);
    } else {
        d.ledDensity = getDefaultLedDensity(d.type);
    }
    // Read as single precision, as it always was; values with more than about seven significant
    // digits therefore change on the way through a file.
    d.customLowerLimitMicros =
        checkedOptional("customLowerLimitMicrosS",
                        static_cast<double>(utils::safeGet<float>(node, "customLowerLimitMicrosS", -1.0f)));
    return d;
}

}  // namespace bw
