#pragma once
// One page of the firmware update wizard: draws a page description (text lines and pictures) inside
// a margin of its bounds. The description belongs to the wizard, which rewrites it between frames;
// the page keeps a copy of what it last drew and reports a redraw whenever any field of the
// description changed, a line's colour included.
//
// Text flows downwards: the first piece of the page moves the baseline down by its own height, and
// after that every piece (a line is cut into pieces after each "\n") moves it by its line's spacing.
// Pictures do not take part in the flow: their y offset counts from the top of the content area.
// A picture is drawn as large as fits its rectangle with its own proportions, centred in it, never
// stretched; the pictures are made at twice the size the pages ask for, so they are halved evenly.
// The twelve pictures are loaded on first use and kept until the GL statics are released.
//
// The size is the parent's at construction. Main thread only; draw with the GL context current.

#include "core/FormatedPageData.h"
#include "kit/GlTexture.h"
#include "ui/UiComponent.h"

#include <string>
#include <vector>

namespace bw {

class FormatedPage : public UiComponent {
public:
    static constexpr int IMAGE_COUNT = 12;

    FormatedPage(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 margin,
                 const FormatedPageData* source);
    ~FormatedPage() override = default;

    void draw() override;
    bool needsRedraw() override;

    // The bounds less the margin.
    kit::Rect getContentRect() const;
    // A line's text cut after each "\n" (the "\n" stays with its piece); none for an empty text.
    static std::vector<std::string> splitPieces(const std::string& text);
    // Left edge of something `width` wide in the content area by alignment.
    static float alignX(const kit::Rect& content, int alignment, float width);
    // The resource file of an image id, or nullptr for an unknown id.
    static const char* imageResource(int imageId);
    // The largest rectangle with the proportions of a picture of `pictureSize` pixels that fits in
    // `frame`, centred in it.
    static kit::Rect fitPicture(const kit::Rect& frame, kit::ivec2 pictureSize);

private:
    static const kit::gl::TextureRef& imageTexture(int imageId);

    const FormatedPageData* source;
    FormatedPageData lastDrawn;
    kit::vec2 margin;
};

}  // namespace bw
