/*
 * Applies the preview's speed rules. limitRpm is the one check that every reader goes through, and
 * getPreviewRpm chooses which stored speed applies to a group. limitPreviewRpms rewrites the
 * shared speeds in place, while setPreviewRpm passes the value on to the settings unchecked.
 */
#include "timeline/PreviewRpm.h"

#include "kit/ThreadCheck.h"
#include "model/DeviceType.h"
#include "model/TrackGroup.h"

#include <algorithm>
#include <cmath>

namespace bw {

float limitRpm(float rpm, float fallback) {
    if (!std::isfinite(rpm) || !(rpm > 0)) rpm = fallback;
    // A second check covers an unusable fallback, so the result is always finite and in range: NaN
    // with fallback 0 gives 140.
    if (!std::isfinite(rpm) || !(rpm > 0)) rpm = RPM_DEFAULT_POI;
    return std::clamp(rpm, RPM_MIN, RPM_MAX);
}

float getPreviewPoiRpm(const PreviewSettings& settings) {
    BW_ASSERT_MAIN_THREAD();
    return limitRpm(settings.previewPoiRpm, RPM_DEFAULT_POI);
}

float getPreviewRpm(const PreviewSettings& settings, const std::shared_ptr<TrackGroup>& group) {
    BW_ASSERT_MAIN_THREAD();
    if (!group) return getPreviewPoiRpm(settings);
    const DeviceType& d = group->getDeviceType();
    // The custom default is checked first and becomes the fallback: a default of 500 gives 300, so
    // an unusable customRpm then yields 300.
    if (d.customDefaultRpm > -1) return limitRpm(d.customRpm, limitRpm(d.customDefaultRpm, RPM_DEFAULT_POI));
    if (d.getVisualization() == VisualizationType::Hoop)
        return limitRpm(settings.previewHoopRpm, RPM_DEFAULT_HOOP);
    if (d.type == VEXA_DEVICE_CODE) return limitRpm(settings.previewVexaRpm, RPM_DEFAULT_VEXA);
    return getPreviewPoiRpm(settings);
}

void setPreviewRpm(PreviewSettings& settings, const std::shared_ptr<TrackGroup>& group, float rpm) {
    BW_ASSERT_MAIN_THREAD();
    settings.setRpm(group, rpm);
}

void limitPreviewRpms(PreviewSettings& settings) {
    BW_ASSERT_MAIN_THREAD();
    // The values are written back, so an out-of-range speed read from a file is corrected in the
    // settings themselves.
    settings.previewPoiRpm = limitRpm(settings.previewPoiRpm, RPM_DEFAULT_POI);
    settings.previewHoopRpm = limitRpm(settings.previewHoopRpm, RPM_DEFAULT_HOOP);
    settings.previewVexaRpm = limitRpm(settings.previewVexaRpm, RPM_DEFAULT_VEXA);
}

}  // namespace bw
