/*
 * Checks that a combobox bound to a DeviceType shows the item with the same code even when the
 * resolution differs, and that it follows a changed value after update. It also checks that a
 * combobox bound to a VisualizationType shows the matching item.
 */
#include "support/ComboboxFixture.h"

#include "model/VisualizationType.h"
#include "timeline/DeviceTypeCombobox.h"

#include <gtest/gtest.h>

#include <memory>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

using ComboboxTest = ComboboxFixture;

TEST_F(ComboboxTest, DeviceTypesAreKeyedByTheirCode) {
    DeviceType value(4, 120);  // not the code's default resolution
    ASSERT_NE(value, DeviceType(4));
    auto box = make(&value);
    box->addItem("Hoop", DeviceType(4));
    box->addItem("Poi", DeviceType(1));
    EXPECT_EQ(box->getText(), "Hoop") << "the text of the same code";

    // A new code with another resolution, 1 with 64, still matches the "Poi" item once update()
    // re-reads the bound value.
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
