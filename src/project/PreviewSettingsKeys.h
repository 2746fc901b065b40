#pragma once
// Keys under which the preview's settings are stored, both in the project's "solution" object and in
// the settings file (which leaves out the club's RPM).

#include <string>

namespace bw {

inline const std::string KEY_PREVIEW_MODE = "previewMode";
inline const std::string KEY_PREVIEW_POI_RPM = "previewPoiRpm";
inline const std::string KEY_PREVIEW_HOOP_RPM = "previewHoopRpm";
inline const std::string KEY_PREVIEW_VEXA_RPM = "previewVexaRpm";
inline const std::string KEY_PREVIEW_PLAY = "previewPlay";

}  // namespace bw
