/*
 * Implements the numeric field for int, float and double. bindValue stores the pointer and the
 * limits, formatValue writes toText of the value into the text, and the keys, the commit and
 * refresh all read or write through that same pointer. `shown` holds the value last put into the
 * text, so refresh can tell an outside change from one the field made itself. The explicit
 * instantiations at the end supply the three types the header declares extern.
 */
#include "ui/TextArrayNumeric.h"

#include "utils/NumberUtils.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace bw {

template <class T>
TextArrayNumeric<T>::TextArrayNumeric(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, T* v,
                                      T lo, T hi, const TextArrayOptions& opts)
    : TextArray(parent, clip, off, opts) {
    // Binding here is what formats and sizes the field for the first time.
    bindValue(v, lo, hi);
}

template <class T>
void TextArrayNumeric<T>::bindValue(T* v, T lo, T hi) {
    value = v;
    // Taken before formatting, so the next refresh sees no change.
    shown = *value;
    min = lo;
    max = hi;
    formatValue();
    resize();
}

template <class T>
std::string TextArrayNumeric<T>::toText(T v) const {
    std::ostringstream out;
    if constexpr (std::is_same_v<T, int>) {
        out << v;
    } else {
        double r = v;
        const int d = options.displayPrecision;
        // A positive display precision rounds half up on a grid of 1/d: d = 100 turns 1.236 into
        // floor(124.1) / 100 = 1.24. Zero or a negative value leaves the number as it is.
        if (d > 0) r = std::floor(d * r + 0.5) / d;
        out << r;
    }
    return out.str();
}

template <class T>
void TextArrayNumeric<T>::formatValue() {
    text.setText(toText(*value));
}

template <class T>
void TextArrayNumeric<T>::stepBy(T s) {
    if constexpr (std::is_same_v<T, int>) {
        const long long v = static_cast<long long>(*value) + s;
        *value = static_cast<int>(std::min<long long>(max, std::max<long long>(min, v)));
    } else {
        *value = std::min(max, std::max(min, static_cast<T>(*value + s)));
    }
}

template <class T>
void TextArrayNumeric<T>::increment(bool shift) {
    stepBy(shift ? shiftStep : step);
}

template <class T>
void TextArrayNumeric<T>::decrement(bool shift) {
    const T s = shift ? shiftStep : step;
    if constexpr (std::is_same_v<T, int>) {
        // Negated in 64 bits, so that the most negative step cannot overflow.
        const long long v = static_cast<long long>(*value) - s;
        *value = static_cast<int>(std::min<long long>(max, std::max<long long>(min, v)));
    } else {
        // For float and double, negating the step cannot overflow, so stepping down reuses stepBy.
        stepBy(-s);
    }
}

template <class T>
void TextArrayNumeric<T>::commitValue() {
    const float p = utils::parseFloat(text.text);
    if constexpr (std::is_same_v<T, int>) {
        // Saturating: a float beyond the int range cannot be converted directly.
        *value = utils::truncateToInt(p);
    } else {
        T v = static_cast<T>(p);
        const int m = options.inputPrecision;
        // Rounds the parsed number, not v, half up on a grid of 1/m: m = 10 turns 2.36 into
        // floor(24.1) / 10 = 2.4.
        if (m != 0) v = static_cast<T>(std::floor(m * static_cast<double>(p) + 0.5) / m);
        *value = v;
    }
    // A committed default text keeps its value even outside the limits; an empty default text does
    // not count, so that an emptied field cannot slip past them.
    const bool isDefault = !defaultText.empty() && text.text == defaultText;
    if (!isDefault) {
        // The limits are applied after the rounding, so a rounded value cannot land outside them.
        if (*value > max) *value = max;
        if (*value < min) *value = min;
    }
    // Recorded so that the refresh after a commit does not format the same value again.
    shown = *value;
    formatValue();
    updateLayout();
}

template <class T>
void TextArrayNumeric<T>::refresh() {
    // A NaN never equals anything, so a NaN value formats again on every call.
    bool differs = *value != shown;
    if constexpr (!std::is_same_v<T, int>) differs = differs || std::isnan(*value) || std::isnan(shown);
    if (!differs) return;
    formatValue();
    updateLayout();
    // Updated only after the text and layout follow the value.
    shown = *value;
    dirty = true;
}

template class TextArrayNumeric<int>;
template class TextArrayNumeric<float>;
template class TextArrayNumeric<double>;

}  // namespace bw
