#pragma once
// The rotation speed the preview gives each prop kind. The speeds live in the shared preview
// settings (and, for a custom prop with a speed of its own, in the group's prop type); both come from
// files, so every speed is checked when the preview reads it: a speed that is not a finite number
// above 0 becomes the default of its prop kind, any other is held within the RPM fields' range.
// A speed of 0 would give the preview an endless turn, a negative one turns backwards.
//
// Main thread (the settings and the groups belong to it).

#include "project/PreviewSettings.h"

#include <memory>

namespace bw {

class TrackGroup;

inline constexpr float RPM_MIN = 40;  // the RPM fields' range
inline constexpr float RPM_MAX = 300;
inline constexpr float RPM_DEFAULT_POI = 140;
inline constexpr float RPM_DEFAULT_HOOP = 90;
inline constexpr float RPM_DEFAULT_VEXA = 80;
inline constexpr int32_t VEXA_DEVICE_CODE = 32;  // the club

// The value held within RPM_MIN..RPM_MAX; `fallback` (itself held in the range) when the value is
// not a finite number above 0.
float limitRpm(float rpm, float fallback);

// The speed the preview uses for the group: the poi speed without a group; a custom prop's own speed
// when its type carries a default speed (its default, then the poi default, when the own speed is
// unusable); else the shared speed of the hoops, the club or the poi. Always within the range.
float getPreviewRpm(const PreviewSettings& settings, const std::shared_ptr<TrackGroup>& group);
// The poi speed, checked: the two-channel KX prop spins at it whatever its group.
float getPreviewPoiRpm(const PreviewSettings& settings);
// Stores a speed where getPreviewRpm reads it (nothing without a group); a custom prop's own speed
// goes into the group's type and so into the show.
void setPreviewRpm(PreviewSettings& settings, const std::shared_ptr<TrackGroup>& group, float rpm);
// Replaces the three shared speeds of the settings by their checked values.
void limitPreviewRpms(PreviewSettings& settings);

}  // namespace bw
