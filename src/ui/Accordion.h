#pragma once
// A collapsible section of a panel: a header row 30 points high with a chevron and a title, and
// below it a body (a Content holding the section's widgets), drawn and fed events only while the
// section is open. A press on the header opens or closes the section; the accordion's height then
// becomes 30 plus the body's height (open) or 30 (closed), and the owner hears of it through the
// toggle callback, which runs after the state changed and before the accordion lays itself out again.
//
// The owner adds the section's widgets with getBody()->appendComponent, making them with
// getBodyRect() as their parent rect and getBodyClip() as their clip rect; the body's running
// height (starting with a 10-point margin) is the section's open height. Header components (further
// widgets in the header row, made against getHeaderRect()) receive every event before the body.
//
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/Content.h"
#include "ui/SimpleText.h"
#include "ui/TextureIcon.h"
#include "ui/UiComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

struct AccordionOptions {
    int horizontalAlign = 0;
    int verticalAlign = 0;
    int width = 0;  // points: the width of the body and of the whole accordion
};

class Accordion : public UiComponent {
public:
    static constexpr float HEADER_HEIGHT = 30;
    static constexpr float BODY_TOP_MARGIN = 10;

    Accordion(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
              const std::string& title, const AccordionOptions& options);
    ~Accordion() override = default;

    // Sets the state; calls the toggle callback when asked to notify; lays out.
    void setOpen(bool open, bool notify);
    bool isOpen() const { return BW_ON_MAIN_THREAD(open); }

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseWheel(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    bool needsRedraw() override;

    const std::shared_ptr<Content>& getBody() const { return BW_ON_MAIN_THREAD(body); }
    kit::Rect* getBodyRect() { return BW_ON_MAIN_THREAD(&bodyRect); }
    const kit::Rect* getBodyClip() const { return BW_ON_MAIN_THREAD(&bodyClip); }
    const kit::Rect* getHeaderRect() const { return BW_ON_MAIN_THREAD(&headerRect); }
    const kit::Rect& getIconRect() const { return BW_ON_MAIN_THREAD(iconRect); }
    const SimpleText& getTitle() const { return BW_ON_MAIN_THREAD(*title); }
    std::vector<std::shared_ptr<UiComponent>>& getHeaderComponents() {
        return BW_ON_MAIN_THREAD(headerComponents);
    }
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }

    // Called after a press on the header opened or closed the section.
    std::function<void()> toggleCallback;

private:
    float bodyHeight() const { return BW_ON_MAIN_THREAD(body->getSize().y); }

    bool open = false;
    std::shared_ptr<Content> body;
    std::vector<std::shared_ptr<UiComponent>> headerComponents;
    std::shared_ptr<SimpleText> title;
    float width = 0;
    float height = HEADER_HEIGHT;
    kit::Rect headerRect;
    kit::Rect bodyRect;
    kit::Rect bodyClip;
    kit::Rect iconRect;
    bool hovered = false;
    std::shared_ptr<TextureIcon> closeIcon;  // chevron down, shown while open
    std::shared_ptr<TextureIcon> openIcon;   // chevron right, shown while closed
};

}  // namespace bw
