#pragma once
// The option panel of image elements: the picture's name and size, the column rate the element plays
// at on the current track's prop, and three collapsible sections — "Sizing" (repeats, scale,
// spacing, vertical repeat, lock and keep-original), "Transformations" (flips, mirrors, top and
// bottom offsets) and "Adjustments" (brightness, contrast, saturation, hue shift, recolouring) — each
// with a reset button shown while its values differ from the defaults.
//
// It edits the active image element and every selected image element of the current view, or, with
// no image element active, the default image element, whose sizing the elements newly dragged from
// the image library take over the first time the panel shows them.
//
// Built once by the options window (key 1), which owns it for the run. Main thread only.

#include "kit/ThreadCheck.h"
#include "model/ImgElement.h"
#include "panels/ElementOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {

class Accordion;
class ImgButton;
class SimpleText;
template <class T>
class Fader;

class ImgOptions : public ElementOptions<ImgElement> {
public:
    static constexpr float WIDTH = 250;
    static constexpr const char* DEFAULT_TITLE = "Image: Set default values";
    // Shown under the title, in place of the sizes and sections, for an element without its picture.
    static constexpr const char* MISSING_TEXT = "Picture missing or damaged";

    ImgOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
               PreviewRedraw previewRedraw);

    void update() override;
    void resize() override;
    void draw() override;

    // The setters of every value, for element e on a track of type d.
    void setRepeats(const std::shared_ptr<ImgElement>& e, const DeviceType& d, double v);
    void setScale(const std::shared_ptr<ImgElement>& e, const DeviceType& d, double v);
    void setSpacing(const std::shared_ptr<ImgElement>& e, const DeviceType& d, float v);
    void setLock(const std::shared_ptr<ImgElement>& e, const DeviceType& d, bool v);
    void setRepeatV(const std::shared_ptr<ImgElement>& e, const DeviceType& d, double v);
    void setKeepOriginal(const std::shared_ptr<ImgElement>& e, const DeviceType& d, bool v);
    void setMirrorY(const std::shared_ptr<ImgElement>& e, const DeviceType& d, bool v);
    void setRecolor(const std::shared_ptr<ImgElement>& e, bool v);

    // The sizing of the default element given to an element new from the library.
    void applyNewElementDefaults(const std::shared_ptr<ImgElement>& e, const DeviceType& d);

    bool isDefaultMode() const { return BW_ON_MAIN_THREAD(defaultMode); }
    bool isPictureMissing() const { return BW_ON_MAIN_THREAD(pictureMissing); }
    const std::string& getSizeText() const { return BW_ON_MAIN_THREAD(sizeText); }
    const std::string& getSizeTooltip() const { return BW_ON_MAIN_THREAD(sizeTooltip); }
    const std::string& getColumnRateText() const { return BW_ON_MAIN_THREAD(columnRateText); }
    const std::string& getColumnRateTooltip() const { return BW_ON_MAIN_THREAD(columnRateTooltip); }
    const std::string& getTitleTooltip() const { return BW_ON_MAIN_THREAD(titleTooltip); }
    // The reset buttons of "Sizing", "Transformations" and "Adjustments".
    bool isResetShown(int section) const;
    const std::shared_ptr<Fader<double>>& getScaleFader() const { return BW_ON_MAIN_THREAD(scaleFader); }
    const std::shared_ptr<Fader<double>>& getRepeatVFader() const { return BW_ON_MAIN_THREAD(repeatVFader); }
    const std::shared_ptr<Fader<double>>& getHoopRepeatVFader() const {
        return BW_ON_MAIN_THREAD(hoopRepeatVFader);
    }
    const std::shared_ptr<Fader<float>>& getRecolorFader() const { return BW_ON_MAIN_THREAD(recolorFader); }
    const std::shared_ptr<Fader<float>>& getSpacingFader() const { return BW_ON_MAIN_THREAD(spacingFader); }
    const std::vector<std::shared_ptr<Accordion>>& getSections() const { return BW_ON_MAIN_THREAD(sections); }

    // Control values (edited) and the values last loaded or applied, in the panel's units.
    double editedScale = 1.0, appliedScale = 1.0;
    double editedRepeats = 0, appliedRepeats = 0;
    float editedSpacing = 0, appliedSpacing = 0;
    bool appliedLock = false;
    double editedRepeatV = 1.0, appliedRepeatV = 1.0;
    bool appliedKeep = false;
    bool editedFlipX = false, appliedFlipX = false;
    bool editedFlipY = false, appliedFlipY = false;
    bool editedMirrorX = false, appliedMirrorX = false;
    bool editedMirrorY = false, appliedMirrorY = false;
    float editedOffsetTop = 0, appliedOffsetTop = 0;
    float editedOffsetBottom = 0, appliedOffsetBottom = 0;
    float editedBrightness = 100, appliedBrightness = 100;
    float editedContrast = 1, appliedContrast = 1;
    float editedSaturation = 1, appliedSaturation = 1;
    float editedHueShift = 0, appliedHueShift = 0;
    bool editedRecolor = false, appliedRecolor = false;
    float editedRecolorHue = 0, appliedRecolorHue = 0;
    double hoopRepeatV = 3.0;

private:
    template <class V>
    using ImgSetter = std::function<void(const std::shared_ptr<ImgElement>&, const DeviceType&, V)>;

    // Loads (reload) or applies one value; numbers raise elementChangedListeners, flags do not.
    template <class V>
    void applyImg(V elementValue, V& edited, V& applied, bool reload, const ImgSetter<V>& setter);
    void applyAll(const std::shared_ptr<ImgElement>& shown, bool changed, bool durationChanged,
                  bool optionsChanged);
    // Sets one adjustment of an element through a copy of its adjustments.
    template <class F>
    static void adjust(const std::shared_ptr<ImgElement>& e, F change);
    // Takes actions 53, 54 and 55; true when a reset ran.
    bool handleSectionResets();
    void forEachSelectedImage(const std::function<void(const std::shared_ptr<ImgElement>&)>& fn) const;
    void updateTexts(const std::shared_ptr<ImgElement>& shown);
    void updateResetButtons(const std::shared_ptr<ImgElement>& shown);
    void setEnabledStates(const std::shared_ptr<ImgElement>& shown);
    bool isShown(const std::shared_ptr<ImgElement>& e) const { return BW_ON_MAIN_THREAD(e == shownElement); }

    void buildHeader();
    void buildSizing();
    void buildTransformations();
    void buildAdjustments();
    std::shared_ptr<Accordion> addSection(const std::string& title, int resetAction);

    bool defaultMode = true;
    bool pictureMissing = false;
    DeviceType shownDeviceType;
    int32_t lastDuration = 0;
    std::string sizeText;
    std::string sizeTooltip;
    std::string columnRateText;
    std::string columnRateTooltip;
    std::string titleTooltip;

    std::vector<std::shared_ptr<Accordion>> sections;
    std::vector<std::shared_ptr<ImgButton>> resetButtons;
    std::shared_ptr<SimpleText> titleText;
    std::shared_ptr<SimpleText> sizeLine;
    std::shared_ptr<SimpleText> columnRateLine;
    std::shared_ptr<Fader<double>> scaleFader;
    std::shared_ptr<Fader<float>> spacingFader;
    std::shared_ptr<Fader<double>> repeatVFader;
    std::shared_ptr<Fader<double>> hoopRepeatVFader;
    std::shared_ptr<Fader<float>> recolorFader;
};

}  // namespace bw
