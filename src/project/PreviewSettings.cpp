/*
 * Chooses and stores the preview speed for a group. getRpm and setRpm test the same cases in the
 * same order, so a speed stored by setRpm is the one getRpm reads back.
 */
#include "project/PreviewSettings.h"

#include "kit/ThreadCheck.h"
#include "model/DeviceType.h"
#include "model/TrackGroup.h"

namespace bw {

namespace {

constexpr int32_t CLUB_TYPE_CODE = 32;

bool hasOwnSpeed(const DeviceType& d) {
    // A customDefaultRpm of -1 or below means the type has no speed of its own.
    return d.customDefaultRpm > -1;
}

}  // namespace

float PreviewSettings::getRpm(const std::shared_ptr<TrackGroup>& group) const {
    BW_ASSERT_MAIN_THREAD();
    if (!group) return previewPoiRpm;
    const DeviceType& d = group->getDeviceType();
    // This is checked first, so a type with its own speed uses it even when it is drawn as a hoop
    // or carries the club code.
    if (hasOwnSpeed(d)) return d.customRpm;
    if (d.getVisualization() == VisualizationType::Hoop) return previewHoopRpm;
    if (d.type == CLUB_TYPE_CODE) return previewVexaRpm;
    return previewPoiRpm;
}

void PreviewSettings::setRpm(const std::shared_ptr<TrackGroup>& group, float rpm) {
    BW_ASSERT_MAIN_THREAD();
    if (!group) return;
    const DeviceType& d = group->getDeviceType();
    if (hasOwnSpeed(d)) {
        // The type is changed on a copy and set back, since the group gives it out only as a const
        // reference.
        DeviceType changed = d;
        changed.customRpm = rpm;
        group->setDeviceType(changed);
    } else if (d.getVisualization() == VisualizationType::Hoop) {
        previewHoopRpm = rpm;
    } else if (d.type == CLUB_TYPE_CODE) {
        previewVexaRpm = rpm;
    } else {
        previewPoiRpm = rpm;
    }
}

}  // namespace bw
