#include "ui/WidgetTestSupport.h"

#include "model/VisualizationType.h"
#include "timeline/DeviceTypeCombobox.h"

#include <gtest/gtest.h>

#include <memory>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

struct ComboboxTest : ::testing::Test {
    void TearDown() override { Menu::closeOpenMenu(); }

    template <class T>
    std::shared_ptr<Combobox<T>> make(T* value) {
        return std::make_shared<Combobox<T>>(&parent, &parent, vec2{0, 0}, value,
                                             MenuOptions().setOpenDirection(1));
    }

    ScopedWindowSize window{{1280, 800}};
    Rect parent{0, 0, 400, 300};
};

TEST_F(ComboboxTest, DeviceTypesAreKeyedByTheirCode) {
    DeviceType value(4, 120);  // not the code's default resolution
    ASSERT_NE(value, DeviceType(4));
    auto box = make(&value);
    box->addItem("Hoop", DeviceType(4));
    box->addItem("Poi", DeviceType(1));
    EXPECT_EQ(box->getText(), "Hoop") << "the text of the same code";

    value = DeviceType(1, 64);
    box->update();
    EXPECT_EQ(box->getText(), "Poi");

    VisualizationType kind = VisualizationType::Hoop;
    auto kinds = make(&kind);
    kinds->addItem("Poi", VisualizationType::Poi);
    kinds->addItem("Hoop", VisualizationType::Hoop);
    EXPECT_EQ(kinds->getText(), "Hoop");
}

}  // namespace
}  // namespace bw::test
