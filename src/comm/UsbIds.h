#pragma once
// USB vendor and product ids of the devices, as four upper-case hexadecimal digits, the way they
// appear in a port's hardware id ("USB\VID_xxxx&PID_yyyy"). The comparison against a hardware id is
// case-sensitive, so these texts must stay upper case. Read-only after static initialisation; the
// device scan thread reads them.

#include <string>

namespace bw {

inline const std::string PROP_VID = "7C2E";  // the props (KX2 and QPOI)
inline const std::string PROP_PID = "1026";
inline const std::string REMOTE_VID_1 = "04D8";  // remote controller, first id pair
inline const std::string REMOTE_PID_1 = "00DF";
inline const std::string REMOTE_VID_2 = "04B4";  // second pair
inline const std::string REMOTE_VID_3 = "1A86";  // third pair
inline const std::string REMOTE_PID_2 = "0102";
inline const std::string REMOTE_PID_3 = "7523";

}  // namespace bw
