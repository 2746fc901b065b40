#pragma once
// A combo box bound to a device type. Its texts are keyed by the type code alone, so a bound type
// with another resolution still shows the text of its code.
//
// Main thread only.

#include "model/DeviceType.h"
#include "ui/Combobox.h"

#include <cstdint>

namespace bw {

template <>
struct ComboboxKey<DeviceType> {
    using Type = int32_t;
    static int32_t of(const DeviceType& value) { return value.type; }
};

using DeviceTypeCombobox = Combobox<DeviceType>;

}  // namespace bw
