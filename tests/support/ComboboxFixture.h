#pragma once
// A combo box of any value type in a 400 × 300 parent inside a 1280 × 800 window, its menu opening
// downwards; an open menu is closed after each test so that none leaks into the next.

#include <gtest/gtest.h>

#include <memory>

#include "support/WidgetTestSupport.h"
#include "ui/Combobox.h"

namespace bw::test {

struct ComboboxFixture : ::testing::Test {
    void TearDown() override { Menu::closeOpenMenu(); }

    template <class T>
    std::shared_ptr<Combobox<T>> make(T* value) {
        return std::make_shared<Combobox<T>>(&parent, &parent, kit::vec2{0, 0}, value,
                                             MenuOptions().setOpenDirection(1));
    }

    ScopedWindowSize window{{1280, 800}};
    kit::Rect parent{0, 0, 400, 300};
};

}  // namespace bw::test
