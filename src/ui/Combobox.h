#pragma once
// A dropdown bound to a value of the program: it shows the text of the value's current choice,
// writes the value when the user picks a choice, and follows changes made elsewhere by comparing
// the value with what it last showed once per frame. A value without a registered text leaves the
// shown text as it was ("Select option" at first).
//
// The texts are keyed by the value itself unless a ComboboxKey specialisation for the value's type
// says otherwise (a device type, for one, is keyed by its code); changes of the bound value are still
// noticed on any field.
//
// Main thread only. The value belongs to the owner, who outlives the combo box.

#include "kit/ThreadCheck.h"
#include "ui/Dropdown.h"
#include "ui/MenuItem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace bw {

// What a combo box keys its texts by.
template <class T>
struct ComboboxKey {
    using Type = T;
    static const T& of(const T& value) { return value; }
};

template <class T>
class Combobox : public Dropdown {
public:
    using Key = typename ComboboxKey<T>::Type;

    static constexpr const char* PLACEHOLDER = "Select option";

    Combobox(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, T* bound,
             const MenuOptions& options)
        : Dropdown(parentRect, clipRect, offset, PLACEHOLDER, options),
          value(bound),
          lastShown(bound ? *bound : T{}) {}

    std::shared_ptr<AbstractMenuItem> addItem(std::shared_ptr<AbstractMenuItem> item) override {
        return BW_ON_MAIN_THREAD(Dropdown::addItem(std::move(item)));
    }

    // A choice that writes the value into the bound value and shows its text at once; with
    // registerOption the text is also recorded for the value (addOption).
    std::shared_ptr<MenuItem> addItem(const std::string& text, const T& choice, bool registerOption = true) {
        BW_ASSERT_MAIN_THREAD();
        // The choice lives in this combo box's list, so the combo box outlives its callback.
        auto item = std::make_shared<MenuItem>(text, [this, choice] {
            if (value) *value = choice;
            update();
        });
        Dropdown::addItem(std::shared_ptr<AbstractMenuItem>(item));
        if (registerOption) addOption(text, choice);
        return item;
    }

    // Records the text for the value; a value that has a text keeps its first one. When the value
    // is the bound one, the field shows the recorded text.
    void addOption(const std::string& text, const T& option) {
        BW_ASSERT_MAIN_THREAD();
        const auto [it, added] = options.emplace(ComboboxKey<T>::of(option), text);
        (void)added;
        if (value && ComboboxKey<T>::of(option) == ComboboxKey<T>::of(*value)) setText(it->second);
    }

    void update() override {
        BW_ASSERT_MAIN_THREAD();
        Dropdown::update();
        if (!value || *value == lastShown) return;
        lastShown = *value;
        if (const auto it = options.find(ComboboxKey<T>::of(lastShown)); it != options.end()) {
            setText(it->second);
            dirty = true;
        }
    }

    const std::map<Key, std::string>& getOptions() const { return BW_ON_MAIN_THREAD(options); }

private:
    T* value;
    T lastShown;
    std::map<Key, std::string> options;
};

}  // namespace bw
