#pragma once
// The header of a track group: a box with the prop model's short code, coloured by the model's
// family, and the group's name in a field that is edited after a double click or through the Tab
// order. A name longer than 20 characters shows shortened with "..." while not being edited; the
// header is as wide as the name needs (at least 100 points).
//
// Made by the timeline's header factory for each TrackGroup, which owns it and moves it with its
// row. A committed name is not written to the group by the header (it does not know the group): the
// name-editing tool collects it with takeCommittedName and stores it. Main thread only.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/TrackHeader.h"
#include "ui/FocusGroup.h"
#include "ui/Focusable.h"
#include "ui/SimpleText.h"
#include "ui/TextArray.h"

#include <memory>
#include <optional>
#include <string>

namespace bw {

class TrackHandle : public TrackHeader, public Focusable, public std::enable_shared_from_this<TrackHandle> {
public:
    static constexpr float HEIGHT = 15;
    static constexpr float MIN_WIDTH = 100;
    static constexpr float CODE_BOX_WIDTH = 27;
    static constexpr float NAME_OFFSET = 31;
    static constexpr float NAME_EXTRA = 37;  // width beyond the measured name
    static constexpr size_t SHORT_NAME_LENGTH = 20;
    static constexpr int MAX_NAME_LENGTH = 50;
    static inline const kit::Color IDLE_FILL{0.2421f, 0.2421f, 0.2578f};
    static inline const kit::Color UNSET_FILL{0.159f, 0.159f, 0.159f};

    // viewport: the track area (the field is clipped to it); name: the group's name, which
    // outlives the handle.
    TrackHandle(const kit::Rect* viewport, const std::string* name);

    // TrackHeader
    void update() override;
    bool needsRedraw() override;
    void setPosition(kit::vec2 topLeft) override;
    void offset(kit::vec2 delta) override;
    void setDeviceType(const DeviceType& type) override;
    void updateName() override;
    void fitNameWidth() override { BW_ON_MAIN_THREAD(fitNameWidthValue()); }
    float fitNameWidthValue();

    // Focusable: focusing starts editing the name; blur commits it.
    void focus() override;
    void blur() override;

    void mouseMove(kit::MouseEvent& event);
    void mouseDrag(kit::MouseEvent& event);
    void mouseDown(kit::MouseEvent& event);
    void mouseDoubleClick(kit::MouseEvent& event);
    void keyDown(kit::KeyEvent& event);

    // The fill of the header and of its code box for the group's state.
    kit::Color fillColor(bool selected, bool current) const;
    kit::Color codeBoxColor(bool selected, bool current) const;
    void drawBackground(bool selected, bool current);
    // Ends an edit without keeping it; true when the name was being edited.
    bool cancelEditing();
    // Shows the name shortened to 20 characters and "..." when it is longer.
    void shortenName();
    // The name the user committed since the last call, if any.
    std::optional<std::string> takeCommittedName();

    bool isEditing() const { return BW_ON_MAIN_THREAD(nameField.isEditing()); }
    bool isHit(kit::vec2 point) const;
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }
    const kit::Rect& getBounds() const { return BW_ON_MAIN_THREAD(bounds); }
    const kit::Rect& getCodeBox() const { return BW_ON_MAIN_THREAD(codeBox); }
    const std::string& getCode() const { return BW_ON_MAIN_THREAD(code); }
    std::string getShownName() const { return BW_ON_MAIN_THREAD(nameField.getText()); }
    TextArray& getNameField() { return BW_ON_MAIN_THREAD(nameField); }
    void setOwnFocusGroup(std::shared_ptr<FocusGroup> group) {
        BW_ON_MAIN_THREAD(setFocusGroup(std::move(group)));
    }

private:
    void showFullName();
    void commitName();

    const kit::Rect* viewport;
    const std::string* name;
    kit::Rect localBounds{0, 0, MIN_WIDTH, HEIGHT};
    kit::Rect bounds{0, 0, MIN_WIDTH, HEIGHT};
    kit::Rect codeBox{0, 0, CODE_BOX_WIDTH, HEIGHT};
    TextArray nameField;
    std::string code = "?";
    SimpleText codeText;
    kit::Color currentColor = UNSET_FILL;
    kit::Color selectedColor = UNSET_FILL;
    kit::Color hoveredColor = UNSET_FILL;
    bool hovered = false;
    bool redraw = true;
    std::optional<std::string> committed;
};

}  // namespace bw
