/*
 * Draws a page description inside the content rect that the margin leaves within the bounds: text
 * is laid out from the top down, and pictures are placed at fixed offsets. draw walks each line's
 * pieces from splitPieces, places each piece by alignX and steps the baseline down. Pictures are
 * looked up through imageResource, loaded on first use by imageTexture into a slot per id that
 * every page shares, and fitted into their frame by fitPicture. needsRedraw compares the wizard's
 * description with the copy it took at the last change, then refreshes that copy.
 */
#include "ui/FormatedPage.h"

#include "core/StaticObjects.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <algorithm>
#include <array>

namespace bw {

namespace {

// Resource path for each image id; imageResource and imageTexture both index this array directly
// by the id.
constexpr std::array<const char*, FormatedPage::IMAGE_COUNT> IMAGE_FILES = {
    "../resources/fwUpdater/ufwimgRemote.png",         "../resources/fwUpdater/ufwimgSuccess.png",
    "../resources/fwUpdater/ufwimgFailed.png",         "../resources/fwUpdater/ufwimgRemoteConnect.png",
    "../resources/fwUpdater/ufwimgRemoteTurnOn.png",   "../resources/fwUpdater/ufwimgUnitTurnOn.png",
    "../resources/fwUpdater/ufwimgUnitMoveCloser.png", "../resources/fwUpdater/ufwimgUnitAfterBouper.png",
    "../resources/fwUpdater/ufwimgQpoiTurnOn.png",     "../resources/fwUpdater/ufwimgQpoiAfterBouper.png",
    "../resources/fwUpdater/ufwimgQpoiBootmode.png",   "../resources/fwUpdater/ufwimgCubeBootmode.png",
};

// One lazily loaded picture: tried records that loading already ran, so a picture that failed
// stays empty instead of being loaded again on every frame.
struct ImageSlot {
    kit::gl::TextureRef texture;
    bool tried = false;
};

// A function-local static, so the slots are built on first use and shared by every page.
std::array<ImageSlot, FormatedPage::IMAGE_COUNT>& imageSlots() {
    static std::array<ImageSlot, FormatedPage::IMAGE_COUNT> slots;
    return slots;
}

}  // namespace

FormatedPage::FormatedPage(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 m,
                           const FormatedPageData* src)
    : UiComponent(parentRect, clipRect, {0, 0}, ALIGN_LEFT, ALIGN_TOP),
      source(src),
      lastDrawn(src ? *src : FormatedPageData{}),
      margin(m) {
    BW_ASSERT_MAIN_THREAD();
    // Without a parent rect the page starts at zero size.
    const kit::Rect p = parentRect ? *parentRect : kit::Rect{};
    size = {0, 0, p.width(), p.height()};
    updatePosition();
}

const char* FormatedPage::imageResource(int imageId) {
    BW_ASSERT_MAIN_THREAD();
    if (imageId < 0 || imageId >= IMAGE_COUNT) return nullptr;
    return IMAGE_FILES[static_cast<size_t>(imageId)];
}

// A missing or broken picture is logged once and left out; the page's text still shows.
const kit::gl::TextureRef& FormatedPage::imageTexture(int imageId) {
    BW_ASSERT_MAIN_THREAD();
    // The release hook is registered once, on the first lookup; it empties every slot, tried flags
    // included, so the next lookup loads each picture again.
    static bool registered = false;
    if (!registered) {
        registered = true;
        registerGlStatic([] { imageSlots() = {}; });
    }
    // Precondition: imageId lies in 0 .. IMAGE_COUNT − 1; draw checks this through imageResource
    // before it calls here.
    ImageSlot& slot = imageSlots()[static_cast<size_t>(imageId)];
    if (!slot.tried) {
        slot.tried = true;
        try {
            // Mipmapped: the pages show the pictures at half their size or less.
            slot.texture = kit::gl::Texture::create(kit::loadImage(kit::loadResource(IMAGE_FILES[imageId])),
                                                    kit::gl::TexFormat{}.mipmapped());
        } catch (const kit::Error& e) {
            KIT_LOG_ERROR("Page image " << IMAGE_FILES[imageId] << " not loaded: " << e.what());
        }
    }
    return slot.texture;
}

kit::Rect FormatedPage::getContentRect() const {
    BW_ASSERT_MAIN_THREAD();
    // Example: bounds (0, 0, 400, 300) with margin (20, 10) give content (20, 10, 380, 290).
    return {bounds.x1 + margin.x, bounds.y1 + margin.y, bounds.x2 - margin.x, bounds.y2 - margin.y};
}

std::vector<std::string> FormatedPage::splitPieces(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    std::vector<std::string> pieces;
    size_t start = 0;
    // Example: "a\nb\n" gives "a\n" and "b\n"; "a\nb" gives "a\n" and "b"; a text with no "\n" is
    // a single piece.
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string::npos ? text.size() : nl + 1;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

kit::Rect FormatedPage::fitPicture(const kit::Rect& frame, kit::ivec2 pictureSize) {
    BW_ASSERT_MAIN_THREAD();
    // A picture reported with no pixels gets the whole frame.
    if (pictureSize.x <= 0 || pictureSize.y <= 0) return frame;
    // The smaller ratio keeps the picture inside both sides. Example: a 200×100 frame and a
    // 400×100 picture give scale 0.5, so a 200×50 rectangle is placed 25 points below the frame's
    // top.
    const float scale = std::min(frame.width() / static_cast<float>(pictureSize.x),
                                 frame.height() / static_cast<float>(pictureSize.y));
    const float w = pictureSize.x * scale;
    const float h = pictureSize.y * scale;
    const float x = frame.x1 + (frame.width() - w) / 2;
    const float y = frame.y1 + (frame.height() - h) / 2;
    return {x, y, x + w, y + h};
}

float FormatedPage::alignX(const kit::Rect& content, int alignment, float width) {
    BW_ASSERT_MAIN_THREAD();
    // 1 aligns right, 2 centres, and any other value aligns left.
    if (alignment == 1) return content.x2 - width;
    if (alignment == 2) return content.x1 + (content.width() - width) / 2;
    return content.x1;
}

void FormatedPage::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || !source) return;
    const kit::Rect content = getContentRect();
    float sum = 0;
    bool first = true;
    for (const FormatedLine& line : source->lines) {
        for (std::string piece : splitPieces(line.text)) {
            // The line break ends the piece; it has no glyph to measure or draw.
            if (!piece.empty() && piece.back() == '\n') piece.pop_back();
            const kit::vec2 measured = Draw::measureText(piece, line.fontSize);
            // The y passed to drawText is the baseline, so the first piece is pushed down by its
            // own height to keep it inside the content area.
            if (first) {
                sum += measured.y;
                first = false;
            }
            const float x = alignX(content, line.alignment, measured.x);
            Draw::drawText(piece, {x + line.xOffset, content.y1 + sum}, {line.color, 1}, line.fontSize);
            // This is the spacing of the line being drawn, so a line cut into three pieces adds
            // its spacing three times.
            sum += line.spacing;
        }
    }
    for (const FormatedImage& image : source->images) {
        // Unknown ids are skipped here, before imageTexture indexes its slots by the id.
        if (!imageResource(image.imageId)) continue;
        const float x = alignX(content, image.alignment, image.width) + image.xOffset;
        const float y = content.y1 + image.yOffset;
        // A picture that failed to load leaves an empty texture, which draws nothing.
        if (const kit::gl::TextureRef& t = imageTexture(image.imageId))
            Draw::drawTexture(t, fitPicture({x, y, x + image.width, y + image.height}, t->size()),
                              kit::ColorA{1, 1, 1, 1});
    }
}

bool FormatedPage::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // The copy is taken here rather than in draw, so each change is reported once; a later call
    // with the same description returns false.
    if (!source || *source == lastDrawn) return false;
    lastDrawn = *source;
    return true;
}

}  // namespace bw
