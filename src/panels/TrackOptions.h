#pragma once
// The option panels of the current track group. TrackOptions serves a group of a built-in prop type:
// its name, its prop type and the 100-columns-per-second limit. TrackCustomOptions serves a group of
// the custom prop type and adds the user's custom prop: LED count and density, the first LED's
// distance from the centre of rotation, the column time at scale 1 ("Scale 1"), the rotation speed
// and the preview type, with "Calculate" (a column time that keeps pixels square) and "Reset".
//
// The two hand the display to each other through selectedKindListeners when the current group's
// type changes, and to the empty panel when no group is current; each works only while shown.
//
// TrackPanelBase holds the name field and the type drop-down that both show. Built once by the
// options window, which owns them for the run. Main thread only.

#include "kit/ThreadCheck.h"
#include "model/DeviceType.h"
#include "model/TrackGroup.h"
#include "model/TrackList.h"
#include "panels/ElementOptions.h"
#include "ui/Content.h"

#include <memory>
#include <string>

namespace bw {

class TextArray;
class CheckBox;
template <class T>
class Combobox;
template <class T>
class TextArrayNumeric;

class TrackPanelBase : public Content {
public:
    static constexpr kit::ColorA BACKGROUND{0.08f, 0.08f, 0.08f, 1};
    static constexpr float LIMIT_COLUMNS_PER_SECOND = 100;
    // The device type codes the type drop-down names.
    static constexpr int32_t DEVICE_CODES[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 32, 48, 80, 72, 136, 200, 199};

    TrackPanelBase(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                   PreviewRedraw previewRedraw, kit::vec2 size);

    void draw() override;

    const std::shared_ptr<TextArray>& getNameField() const { return BW_ON_MAIN_THREAD(nameField); }
    const std::shared_ptr<Combobox<DeviceType>>& getDeviceCombobox() const {
        return BW_ON_MAIN_THREAD(deviceCombobox);
    }
    const std::shared_ptr<CheckBox>& getLimitCheckBox() const { return BW_ON_MAIN_THREAD(limitCheckBox); }

    DeviceType deviceType;
    DeviceType lastDeviceType;
    std::string groupName;
    std::string lastGroupName;
    bool hwLimitEnabled = false;
    int32_t maxColPerSec = -1;

protected:
    // Steps of both updates around the panel's own step: the rename, the refresh of the name
    // field, the controls' update.
    void finishUpdate();
    // The group's limit into the check box.
    void readLimit(const DeviceType& type);
    std::shared_ptr<CheckBox> makeLimitCheckBox(kit::vec2 offset);

    std::shared_ptr<TrackList> trackList;
    PreviewRedraw previewRedraw;
    std::shared_ptr<TrackGroup> group;
    std::shared_ptr<TrackGroup> lastGroup;
    std::shared_ptr<TextArray> nameField;
    std::shared_ptr<Combobox<DeviceType>> deviceCombobox;
    std::shared_ptr<CheckBox> limitCheckBox;
    bool nameEditEnded = false;
};

class TrackOptions : public TrackPanelBase {
public:
    static constexpr kit::vec2 SIZE{250, 115};

    TrackOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                 PreviewRedraw previewRedraw);

    void update() override;
    // The check box's callback: the current group's type with the new limit, to every selected group.
    void onHwLimitToggled(bool on);
};

class TrackCustomOptions : public TrackPanelBase {
public:
    static constexpr kit::vec2 SIZE{250, 290};
    static constexpr float DEFAULT_RPM = 140;
    static constexpr double DEFAULT_SCALE_ONE = 1840;

    TrackCustomOptions(kit::Rect* areaRect, const kit::Rect* viewportRect,
                       std::shared_ptr<TrackList> trackList, PreviewRedraw previewRedraw);

    void update() override;
    void onHwLimitToggled(bool on);
    // The custom prop from the panel's values: stored as the list's custom prop and given to every
    // selected group.
    void applyCustomDevice();
    // "Calculate": the column time at scale 1 at which the strip's middle travels one LED spacing,
    // so that pixels come out square. Only for the "Qpoi" preview.
    void updateColumnRate();
    // "Reset": the custom prop's defaults, applied.
    void resetCustomDevice();
    // The list's custom prop into the panel's values.
    void loadCustomDevice();

    int ledCount = 0;
    int previewType = 0;
    float ledDensity = 0;
    float firstLedDistance = 0;
    double scaleOne = 0;
    float rpm = 0;

    const std::shared_ptr<TextArrayNumeric<int>>& getLedCountField() const {
        return BW_ON_MAIN_THREAD(ledCountField);
    }
    const std::shared_ptr<TextArrayNumeric<float>>& getLedDensityField() const {
        return BW_ON_MAIN_THREAD(ledDensityField);
    }
    const std::shared_ptr<TextArrayNumeric<double>>& getScaleOneField() const {
        return BW_ON_MAIN_THREAD(scaleOneField);
    }
    const std::shared_ptr<TextArrayNumeric<float>>& getRpmField() const {
        return BW_ON_MAIN_THREAD(rpmField);
    }

private:
    // What the number fields last applied; an edit that ends without a change applies nothing.
    struct Values {
        int ledCount;
        float ledDensity, firstLedDistance;
        double scaleOne;
        float rpm;
        bool operator==(const Values&) const = default;
    };
    Values current() const {
        BW_ASSERT_MAIN_THREAD();
        return {ledCount, ledDensity, firstLedDistance, scaleOne, rpm};
    }
    void onFieldEditEnded();

    Values applied{};
    std::shared_ptr<TextArrayNumeric<int>> ledCountField;
    std::shared_ptr<TextArrayNumeric<float>> ledDensityField;
    std::shared_ptr<TextArrayNumeric<float>> firstLedDistanceField;
    std::shared_ptr<TextArrayNumeric<double>> scaleOneField;
    std::shared_ptr<TextArrayNumeric<float>> rpmField;
    std::shared_ptr<Combobox<int>> previewCombobox;
};

}  // namespace bw
