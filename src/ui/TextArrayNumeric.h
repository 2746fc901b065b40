#pragma once
// A text field bound to a number that belongs to its owner (int, float or double), with a lower and
// an upper limit, a step for Up and Down and a larger one for Shift with Up and Down. The value is
// written when an edit ends with a changed text and by the keys, never while the user types; an
// outside change of the value shows on the field's next update, also in the middle of an edit.
//
// The limits apply to typed values and to the keys, not to what the owner writes. The owner keeps
// the value alive for the field's life. Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/TextArray.h"

#include <type_traits>

namespace bw {

template <class T>
class TextArrayNumeric : public TextArray {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double>);

public:
    TextArrayNumeric(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, T* value,
                     T min, T max, const TextArrayOptions& options);

    // Binds the field to a value (again, for example when the owner's selection changed) and shows
    // it at once.
    void bindValue(T* value, T min, T max);
    // The text becomes the text form of the value; no layout.
    virtual void formatValue();

    void increment(bool shift) override;
    void decrement(bool shift) override;
    void commitValue() override;
    void refresh() override;

    // The text form of a value: int as a decimal integer, float and double rounded to the display
    // precision and written with six significant digits.
    std::string toText(T v) const;

    T* getValue() const { return BW_ON_MAIN_THREAD(value); }
    T getMin() const { return BW_ON_MAIN_THREAD(min); }
    T getMax() const { return BW_ON_MAIN_THREAD(max); }

    T step = 0;       // Up and Down
    T shiftStep = 0;  // Shift with Up and Down

protected:
    // Adds a step and clamps to the limits without overflowing an int.
    void stepBy(T s);

    T* value = nullptr;
    T shown{};
    T min{};
    T max{};
};

extern template class TextArrayNumeric<int>;
extern template class TextArrayNumeric<float>;
extern template class TextArrayNumeric<double>;

}  // namespace bw
