#pragma once
// A one-choice list: a header row with column titles, a fixed number of item rows, an empty footer
// row and a vertical scroll bar shown when there are more items than rows. Scrolling moves by whole
// rows and glides there (the distance halves each update).
//
// The selector owns no items: a subclass supplies the current items and their count whenever they
// are needed, so the list follows a changing collection. The selection lives in the items. When the
// count changes and no item is selected, the first one is selected.
//
// Main thread only; the subclass's collection may be changed by other threads, since it is asked
// anew on every use.

#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/UiComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {

// One row of a selector.
class SelectorItem {
public:
    virtual ~SelectorItem() = default;
    // One text per column.
    virtual std::vector<std::string> getTexts() = 0;
    // Marks the item selected; an item may act on it (make its device blink, for example).
    virtual void select() = 0;
    virtual void deselect() = 0;
    virtual bool isSelected() = 0;
};

struct ScrollableSelectorOptions {
    kit::Color thumbColor{1, 1, 1};
    kit::Color backgroundColor{0.159f, 0.159f, 0.159f};  // list area and scroll track
    kit::Color headerColor{0.159f, 0.159f, 0.159f};      // header and footer rows
    kit::ColorA selectedColor{0.44f, 0.44f, 0.44f, 1};
    kit::ColorA hoverColor{0.22f, 0.22f, 0.22f, 1};
    int horizontalAlign = 0;
    int verticalAlign = 0;
    float width = 300;
    int visibleRows = 6;
    std::vector<std::string> columnTitles;
    float rowHeight = 20;     // header and footer included
    float columnWidth = 160;  // between the starts of two columns
};

class ScrollableSelector : public UiComponent {
public:
    ScrollableSelector(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                       const ScrollableSelectorOptions& options);

    // Supplied by the subclass; called on every update, draw and mouse event, so they must be cheap
    // and agree with each other.
    virtual std::vector<std::shared_ptr<SelectorItem>> getItems() = 0;
    virtual unsigned getItemCount() = 0;

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& e) override;
    void mouseDrag(kit::MouseEvent& e) override;
    void mouseDown(kit::MouseEvent& e) override;
    void mouseUp(kit::MouseEvent& e) override;
    void mouseWheel(kit::MouseEvent& e) override;

    int getFirstRow() const { return BW_ON_MAIN_THREAD(firstRow); }
    float getScroll() const { return BW_ON_MAIN_THREAD(scroll); }
    float getScrollTarget() const { return BW_ON_MAIN_THREAD(scrollTarget); }
    int getHoveredRow() const { return BW_ON_MAIN_THREAD(hoveredRow); }
    const kit::Rect& getHeaderRect() const { return BW_ON_MAIN_THREAD(headerRect); }
    const kit::Rect& getListRect() const { return BW_ON_MAIN_THREAD(listRect); }
    const kit::Rect& getFooterRect() const { return BW_ON_MAIN_THREAD(footerRect); }
    const kit::Rect& getScrollBarRect() const { return BW_ON_MAIN_THREAD(scrollBarRect); }
    // The absolute row of item i at the current scroll.
    kit::Rect rowRect(int i) const;
    // The thumb before it is shrunk for drawing; empty when every item fits.
    kit::Rect thumbRect();

private:
    int maxFirstRow();
    bool hasScrollBar();
    void scrollFromBar(float y);
    void updateHoveredRow();

    int firstRow = 0;
    float scroll = 0;
    float scrollTarget = 0;
    unsigned knownCount = 0;
    int hoveredRow = -1;
    kit::MouseEvent lastMouse;
    bool draggingThumb = false;
    ScrollableSelectorOptions options;
    kit::Rect headerRect, listRect, footerRect, scrollBarRect;
};

}  // namespace bw
