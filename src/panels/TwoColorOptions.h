#pragma once
// What the gradient and flash panels share: a start and an end colour, of which one at a time is
// edited. Each colour has a swatch (the edited one large, the other small) and a colour editor of
// its own at the same place; only the editor of the edited side is drawn and gets the mouse, while
// both are updated and get keys, wheel and double-clicks. A click near a swatch, or action 8 (the
// key X), changes the edited side; the swap button and Shift+X push action 72, which each panel
// handles on its update.
//
// Built once by the options window; main thread only.

#include "core/ActionQueue.h"
#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "panels/ElementOptions.h"
#include "ui/ButtonOptions.h"
#include "ui/ColorEdit.h"
#include "ui/Draw.h"
#include "ui/ImgButton.h"
#include "utils/ExtendedMouseEvent.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace bw {

template <class T>
class TwoColorOptions : public ElementOptions<T> {
public:
    static constexpr kit::vec2 START_CENTER{40, 62};
    static constexpr kit::vec2 END_CENTER{185, 62};
    static constexpr float EDITED_RADIUS = 15;
    static constexpr float OTHER_RADIUS = 10;
    // A press this near a swatch's centre (squared) picks its side: the larger radius squared + 100.
    static constexpr float PICK_DISTANCE2 = EDITED_RADIUS * EDITED_RADIUS + 100;

    // editorOffset: where both colour editors stand (centred).
    TwoColorOptions(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> trackList,
                    PreviewRedraw previewRedraw, kit::vec2 editorOffset)
        : ElementOptions<T>(areaRect, viewportRect, std::move(trackList), std::move(previewRedraw)) {
        const ColorEditOptions editOptions{200, ALIGN_CENTER, ALIGN_TOP};
        startEdit =
            std::make_shared<ColorEdit>(areaRect, viewportRect, editorOffset, &editedStart, editOptions);
        endEdit = std::make_shared<ColorEdit>(areaRect, viewportRect, editorOffset, &editedEnd, editOptions);
        ButtonOptions swapOptions;
        swapOptions.setHorizontalAlign(ALIGN_RIGHT)
            .setSize({20, 20})
            .setPadding({2, 2})
            .setTooltip("Swap colors");
        swapButton =
            std::make_shared<ImgButton>(areaRect, viewportRect, ACTION_SWAP_COLORS, kit::vec2{25, 52},
                                        kit::loadResource("bSwapCols.png"), swapOptions);
    }

    void mouseMove(kit::MouseEvent& event) override {
        BW_ASSERT_MAIN_THREAD();
        if (!this->active) return;
        const kit::vec2 p = utils::getMousePos(event);
        const bool overStart = distance2(p, START_CENTER) <= radius(false) * radius(false);
        const bool overEnd = distance2(p, END_CENTER) <= radius(true) * radius(true);
        if (overStart != hoverStart || overEnd != hoverEnd) this->dirty = true;
        hoverStart = overStart;
        hoverEnd = overEnd;
        for (const auto& c : mouseReceivers()) c->mouseMove(event);
    }

    void mouseDrag(kit::MouseEvent& event) override {
        BW_ASSERT_MAIN_THREAD();
        if (!this->active) return;
        for (const auto& c : mouseReceivers()) c->mouseDrag(event);
    }

    void mouseDown(kit::MouseEvent& event) override {
        BW_ASSERT_MAIN_THREAD();
        if (!this->active) return;
        const kit::vec2 p = utils::getMousePos(event);
        if (this->areaRect && this->areaRect->contains(p)) {
            if (distance2(p, START_CENTER) <= PICK_DISTANCE2)
                setEditedSide(false);
            else if (distance2(p, END_CENTER) <= PICK_DISTANCE2)
                setEditedSide(true);
        }
        for (const auto& c : mouseReceivers()) c->mouseDown(event);
    }

    void mouseUp(kit::MouseEvent& event) override {
        BW_ASSERT_MAIN_THREAD();
        if (!this->active) return;
        for (const auto& c : mouseReceivers()) c->mouseUp(event);
        elementChangedListeners.raise(false);
    }

    // The edited side: false the start colour, true the end colour.
    void setEditedSide(bool end) {
        BW_ASSERT_MAIN_THREAD();
        editingEnd = end;
        this->resize();
    }
    void switchEditedSide() { BW_ON_MAIN_THREAD(setEditedSide(!editingEnd)); }
    bool isEditingEnd() const { return BW_ON_MAIN_THREAD(editingEnd); }
    bool isHoveringStart() const { return BW_ON_MAIN_THREAD(hoverStart); }
    bool isHoveringEnd() const { return BW_ON_MAIN_THREAD(hoverEnd); }
    float radius(bool end) const {
        return BW_ON_MAIN_THREAD(end == editingEnd ? EDITED_RADIUS : OTHER_RADIUS);
    }
    const std::shared_ptr<ColorEdit>& drawnEditor() const {
        return BW_ON_MAIN_THREAD(editingEnd ? endEdit : startEdit);
    }
    const std::shared_ptr<ColorEdit>& getStartEdit() const { return BW_ON_MAIN_THREAD(startEdit); }
    const std::shared_ptr<ColorEdit>& getEndEdit() const { return BW_ON_MAIN_THREAD(endEdit); }

    kit::Color editedStart{};
    kit::Color editedEnd{};
    kit::Color appliedStart{};
    kit::Color appliedEnd{};

protected:
    // Exchanges the panel's two colours without passing the exchange on through the setters.
    void swapEditedColors() {
        BW_ASSERT_MAIN_THREAD();
        std::swap(editedStart, editedEnd);
        appliedStart = editedStart;
        appliedEnd = editedEnd;
        this->dirty = true;
    }

    // The components other than the two editors, in list order.
    std::vector<std::shared_ptr<UiComponent>> controls() const {
        BW_ASSERT_MAIN_THREAD();
        std::vector<std::shared_ptr<UiComponent>> list;
        for (const auto& c : this->components)
            if (c != startEdit && c != endEdit) list.push_back(c);
        return list;
    }

    std::vector<std::shared_ptr<UiComponent>> mouseReceivers() const {
        BW_ASSERT_MAIN_THREAD();
        std::vector<std::shared_ptr<UiComponent>> list = controls();
        list.push_back(drawnEditor());
        return list;
    }

    // Background circles, hover rings and the two swatches.
    void drawSwatches() const {
        BW_ASSERT_MAIN_THREAD();
        const kit::ColorA background = ElementOptionsBase::BACKGROUND;
        Draw::fillCircle(this->at(START_CENTER), radius(false) + 3, background);
        Draw::fillCircle(this->at(END_CENTER), radius(true) + 3, background);
        if (hoverStart) Draw::fillCircle(this->at(START_CENTER), radius(false) + 2, {1, 1, 1, 1});
        if (hoverEnd) Draw::fillCircle(this->at(END_CENTER), radius(true) + 2, {1, 1, 1, 1});
        Draw::fillCircle(this->at(START_CENTER), radius(false), kit::ColorA(editedStart, 1));
        Draw::fillCircle(this->at(END_CENTER), radius(true), kit::ColorA(editedEnd, 1));
    }

    void drawControls() const {
        BW_ASSERT_MAIN_THREAD();
        for (const auto& c : controls()) c->draw();
    }

    // The preview strip between the swatches.
    kit::Rect stripRect() const {
        BW_ASSERT_MAIN_THREAD();
        return {this->at({45, 57}), this->at({175, 67})};
    }

    std::shared_ptr<ColorEdit> startEdit;
    std::shared_ptr<ColorEdit> endEdit;
    std::shared_ptr<ImgButton> swapButton;
    bool editingEnd = false;
    bool hoverStart = false;
    bool hoverEnd = false;

private:
    float distance2(kit::vec2 p, kit::vec2 offset) const {
        BW_ASSERT_MAIN_THREAD();
        const kit::vec2 d = p - this->at(offset);
        return d.x * d.x + d.y * d.y;
    }
};

}  // namespace bw
