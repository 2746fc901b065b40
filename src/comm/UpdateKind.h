#pragma once
// The kind of device a firmware update is for, shared by the firmware package, the updaters and the
// wizard. Lookups take it as a plain int, so that a kind the package does not serve (a negative or a
// larger number) is simply answered with nothing.

namespace bw {

enum UpdateKind : int {
    UPDATE_NONE = -1,
    UPDATE_REMOTE = 0,        // the remote controller
    UPDATE_KX1 = 1,           // a KX1 prop behind the remote
    UPDATE_KX1_CUBE = 2,      // a KX1 cube behind the remote
    UPDATE_KX2 = 3,           // a KX2 prop behind the remote
    UPDATE_QPOI_CHIP = 4,     // the QPOI chip of a QPOI prop, over USB
    UPDATE_QPOI_KX_CHIP = 5,  // the KX chip of a QPOI prop, behind the remote
};

}  // namespace bw
