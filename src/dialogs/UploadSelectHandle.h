#pragma once
// One selectable row of the upload dialog's track list or device list: a small label box on the left
// and an in-place name field. The row shows its item's state by colour (current, selected, hovered)
// and, while data are generated or uploaded, a progress fill in the colour of the target bank with
// the texts drawn black over it. A double click (or the focus given by Tab) opens the name for
// editing; Enter, a press outside the field or the focus moving away commits it.
//
// The subclasses say what the row stands for (a track group, a device) and how a name is applied.
// The list that builds the rows owns them; a row points at nothing its list does not outlive.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Focusable.h"
#include "ui/TextArray.h"
#include "ui/UiComponent.h"

namespace bw {

class FocusGroup;

// What a row is set up with.
struct UploadRowRecord {
    std::string label;  // the label box's text
    std::string fullName;
    std::string tooltip;  // of the name field
    int maxLength = 32;   // of the name field, in characters
};

// The name field of a row: a text field whose normal text colour the row chooses frame by frame.
class UploadNameField : public TextArray {
public:
    using TextArray::TextArray;
    void setTextColor(const kit::ColorA& color) { BW_ON_MAIN_THREAD(options.textColor = color); }
};

class UploadSelectHandle : public UiComponent, public Focusable {
public:
    static constexpr float WIDTH = 198;
    static constexpr float HEIGHT = 19;
    static constexpr float LABEL_WIDTH = 27;
    static constexpr float FONT_SIZE = 13;
    // The width a shown name is shortened to: the name field less a small inset.
    static constexpr float NAME_WIDTH = WIDTH - LABEL_WIDTH - 4;
    // Rows of a list stand 29 points apart (10 between them), 30 points from the list's left edge.
    static constexpr float ROW_STEP = 29;
    static constexpr float LIST_LEFT = 30;

    static kit::vec2 rowOffset(std::size_t index) {
        return {LIST_LEFT, ROW_STEP * static_cast<float>(index)};
    }
    // The size of a list's content of `rows` rows in a window `width` wide.
    static kit::vec2 listSize(float width, std::size_t rows) {
        return {width, rows == 0 ? 0 : ROW_STEP * static_cast<float>(rows) - 10};
    }

    struct Colors {
        kit::ColorA background;
        kit::ColorA labelBox;
        kit::ColorA text;
    };

    UploadSelectHandle(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset);
    ~UploadSelectHandle() override = default;

    // Binds the label, builds the name field and the row's own focus group, shows the fitted name.
    void setup(const UploadRowRecord& record);

    // ---- what the subclass says about its item ----
    virtual bool isCurrent() = 0;
    virtual bool isSelected() = 0;
    // The bank 0..3 whose colour fills the progress.
    virtual int getBank() = 0;
    // 0..100, or a negative value while idle.
    virtual int getProgress() = 0;
    // A left click on the row.
    virtual void select() { BW_ASSERT_MAIN_THREAD(); }
    // Applies the name field's text to the item.
    virtual void commitName() = 0;
    virtual std::string getFullName() = 0;
    // What the row shows while the name is not being edited (shortened to fit).
    virtual std::string getShownName() { return BW_ON_MAIN_THREAD(getFullName()); }
    virtual std::string getShortCode() = 0;
    virtual bool isInProgress() { return BW_ON_MAIN_THREAD(getProgress() >= 0); }
    // Draws the label box's text (or icon) in the colour.
    virtual void drawLabel(const kit::ColorA& color);
    virtual Colors getColors();
    // Whether a double click may open the name for editing.
    virtual bool canRename() { return BW_ON_MAIN_THREAD(true); }

    // ---- UiComponent ----
    void update() override;
    void draw() override;
    void drawOverlay() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    bool needsRedraw() override;

    // ---- Focusable: Tab moves an open edit from row to row ----
    void focus() override;
    void blur() override;

    // ---- helpers ----
    void showFullName();
    void showFittedName();
    // Ends an edit: blurs the field, commits, shows the fitted name and gives back the arrow pointer.
    void finishEditing();
    // Visible, not handled, pointer inside the row.
    bool hitTest(const kit::MouseEvent& event) const;
    void fillBackground(const Colors& colors);
    void drawProgress();
    static kit::Color getBankColor(int bank);

    bool isEditing() const { return BW_ON_MAIN_THREAD(nameField_ && nameField_->isEditing()); }
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered_); }
    const std::shared_ptr<UploadNameField>& getNameField() const { return BW_ON_MAIN_THREAD(nameField_); }
    const std::string& getLabelText() const { return BW_ON_MAIN_THREAD(labelText_); }
    kit::Rect getLabelBox() const { return BW_ON_MAIN_THREAD(labelBox_); }

protected:
    // Commits when an edit was opened since the last commit: a fitted (shortened) name in the field
    // must never become the item's name.
    void commitOpenEdit();
    void setLabelText(const std::string& text) { BW_ON_MAIN_THREAD(labelText_ = text); }

    std::string labelText_;
    std::shared_ptr<UploadNameField> nameField_;
    kit::Rect labelBox_;
    bool hovered_ = false;
    int lastProgress_ = -1;
    bool editOpen_ = false;
};

}  // namespace bw
