#pragma once
// The prop model a track is composed for. A plain value (copied freely, compared field by field):
// everything that depends on the model follows from the type code through a fixed table, except
// for a custom KX2 device (code 3), which carries its own column time, density and preview kind.
//
// Column times are in microseconds per pattern column. Every column time the props are given is
// held between the type's lower limit and COLUMN_MICROS_MAX.
//
// Values that come from outside (project and settings files, connected devices) are checked on the
// way in: a resolution outside 1..MAX_RESOLUTION, or a scale, density or limit that is not a finite
// positive number, is logged and replaced by the default, so that no later surface or buffer is
// sized from it.
//
// Any thread may use its own copies.

#include "model/VisualizationType.h"

#include <cstdint>
#include <string>

namespace kit {
class Json;
}

namespace bw {

class DeviceType {
public:
    static constexpr int32_t MAX_RESOLUTION = 512;      // LEDs in a column that any prop can have
    static constexpr double COLUMN_MICROS_MAX = 62500;  // longest column time a prop shows

    // The field order is the documented one; equality compares all nine.
    int32_t type = -1;                                               // type code; -1 = no device chosen
    int32_t resolution = 200;                                        // LEDs in one column
    VisualizationType customVisualization = VisualizationType::Poi;  // preview kind of code 3
    float customDefaultRpm = -1;                                     // revolutions per minute; -1 = not set
    float customRpm = -1;                                            // as currently used; -1 = not set
    double customScaleOne = 1840;        // column time at element scale 1, us (code 3 only)
    float ledDensity = 60;               // LEDs per metre
    float pivotDistance = 38;            // first LED's distance from the centre of rotation, cm
    double customLowerLimitMicros = -1;  // user-set shortest column time, us; -1 = the table's

    // The no-device value: code -1, resolution 200, the defaults above.
    DeviceType() = default;
    // The model of a code with the code's default resolution and LED density.
    explicit DeviceType(int32_t code);
    // The same with a resolution reported by a device; one outside 1..MAX_RESOLUTION is logged and
    // replaced by the code's default.
    DeviceType(int32_t code, int32_t resolution);

    static int32_t getDefaultResolution(int32_t code);
    static float getDefaultLedDensity(int32_t code);

    bool operator==(const DeviceType&) const = default;

    // Names and classification; they depend on the code only.
    std::string getShortName() const;
    std::string getFullName() const;
    // "KX" for the KX1 devices, the resolution for the other known codes, "?" for unknown codes.
    std::string getShortCode() const;
    // 0 none, 1 image props, 2 KX1 devices, 3 fixed KX2 models, 4 custom KX2 device.
    int32_t getFamily() const;
    bool isKx2() const;
    bool isHoop() const;
    bool isUnknown() const;
    // KX1 devices play colour commands only, never image columns.
    bool supportsImages() const;
    VisualizationType getVisualization() const;
    void setVisualization(VisualizationType v) { customVisualization = v; }
    void setCustomRpm(float rpm);

    // Column time arithmetic; scale is an element's scale, columnScale the element kind's.
    double getScaleOne() const;
    double getColumnMicros(double scale, double columnScale) const;
    double getScaleForColumnMicros(double columnMicros, double columnScale) const;
    static double capColumnMicros(double micros);
    double getLowerLimitMicros() const;
    double limitColumnMicros(double micros) const;
    double getLimitedColumnMicros(double scale, double columnScale) const;
    // The most columns per second the prop shows: one second over the lower limit, rounded.
    int32_t getMaxColPerSec() const;
    // n columns per second as the custom lower limit; -1 goes back to the table's limit.
    // Other values below 1 are logged and ignored.
    void setMaxColPerSec(int32_t n);

    // Preview geometry: the share of the rotation radius covered by the LED strip, and where the
    // strip begins.
    double getStripRatio() const;
    double getPivotRatio() const;

    // Adds "device", "deviceResolution", the custom keys of code 3 and "customLowerLimitMicrosS"
    // (only when a custom limit is set) to an object node.
    void toJson(kit::Json& node) const;
    // Reads a value written by toJson. A missing "device" reads as code 136; the custom keys are
    // read for code 3 only; the custom limit passes through single precision.
    static DeviceType fromJson(const kit::Json& node);

private:
    // The strip length in centimetres of a custom device.
    double customStripLength() const;
};

}  // namespace bw
