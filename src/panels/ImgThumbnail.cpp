/*
 * Makes and draws the tiles of the image library, and turns a dragged tile into an image element.
 * Each tile keeps a preview surface scaled by utils::resizeImage, along with the full picture's
 * size. It draws the preview as a square, or centred at its own proportions when narrower, with a
 * badge giving the picture's height. A right-click menu offers deleting the file or replacing the
 * selection. createElement reads and decodes the file, registers it in the ImageStore and marks
 * the new element in a shared list of weak pointers, which isNewFromLibrary checks and
 * takeNewFromLibrary consumes. Every method asserts the main thread.
 */
#include "panels/ImgThumbnail.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "ui/ConfirmDialog.h"
#include "ui/Draw.h"
#include "ui/Menu.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/ImageUtils.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

namespace bw {

namespace fs = std::filesystem;

namespace {
// A function-local static, so the list is created on first use. It holds weak pointers so a mark
// never keeps an element alive.
std::vector<std::weak_ptr<AbstractElement>>& newFromLibrary() {
    static std::vector<std::weak_ptr<AbstractElement>> marks;
    return marks;
}
}  // namespace

// Scales each colour channel by alpha with rounding: with c=200 and a=128, (25600+127)/255 gives
// 100. Rows whose surface does not have exactly four channels are left as they are.
void premultiplyAlphaRow(uint8_t* row, int width, int channels) {
    if (channels != 4) return;
    for (int x = 0; x < width; ++x, row += 4) {
        const unsigned a = row[3];
        for (int c = 0; c < 3; ++c) row[c] = static_cast<uint8_t>((row[c] * a + 127) / 255);
    }
}

void premultiplyAlpha(kit::Surface& surface) {
    for (int y = 0; y < surface.height(); ++y)
        premultiplyAlphaRow(surface.row(y), surface.width(), surface.channels());
}

// Delegates with the resized preview, while passing the full surface's size on as imageSize.
ImgThumbnail::ImgThumbnail(const kit::Rect* clip, fs::path file, const kit::SurfaceRef& surface, int maxWidth)
    : ImgThumbnail(clip, std::move(file), utils::resizeImage(surface, PREVIEW_HEIGHT, maxWidth),
                   surface->size()) {}

ImgThumbnail::ImgThumbnail(const kit::Rect* clip, fs::path file, kit::SurfaceRef preview, kit::ivec2 size)
    : Thumbnail(ElementType::Image, file.filename().string(), clip),
      path(std::move(file)),
      imageSize(size),
      previewSurface(std::move(preview)) {
    // A null preview counts as zero width, which gives a square drag rectangle.
    const int previewWidth = previewSurface ? previewSurface->width() : 0;
    // The whole picture 80 points high, at least a square.
    const float width = std::floor(static_cast<float>(previewWidth) / PREVIEW_HEIGHT * SIDE);
    dragRect = {0, 0, std::max(SIDE, width), SIDE};
    // Maps the drag rectangle back to preview pixels: a preview twice as wide as high gives a drag
    // width of 2*SIDE and an area width of 2*PREVIEW_HEIGHT.
    dragArea = {0, 0, static_cast<int>(dragRect.width() / SIDE * PREVIEW_HEIGHT), PREVIEW_HEIGHT};
}

// Creates the texture on the first call and caches it. It stays null while the preview is null or
// empty, so every caller checks the result.
const kit::gl::TextureRef& ImgThumbnail::getTexture() {
    BW_ASSERT_MAIN_THREAD();
    if (!texture && previewSurface && !previewSurface->empty())
        texture = kit::gl::Texture::create(*previewSurface, kit::gl::TexFormat().wrap(kit::gl::Wrap::Repeat));
    return texture;
}

void ImgThumbnail::drawPicture(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    const auto& t = getTexture();
    if (!t) return;
    // previewSurface is non-null here, because a texture exists only once a preview did.
    const int previewWidth = previewSurface->width();
    if (previewWidth >= PREVIEW_HEIGHT) {
        Draw::drawTextureArea(t, rect, squareArea);
        return;
    }
    // A picture narrower than a square keeps its proportions, centred in the square, rather than being
    // stretched to fill it.
    const float width = rect.height() * static_cast<float>(previewWidth) / PREVIEW_HEIGHT;
    const float x = std::floor(rect.x1 + (rect.width() - width) / 2);
    Draw::drawTextureArea(t, {x, rect.y1, x + width, rect.y2}, kit::Area{0, 0, previewWidth, PREVIEW_HEIGHT});
}

void ImgThumbnail::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    drawPicture(pictureRect());
    drawLabel();
    // Lays the badge out once, on the first draw, and centres its text in the 18-wide dark box
    // drawn below.
    if (!badgeLaidOut) {
        heightBadge.setFontSize(10);
        heightBadge.setText(std::to_string(imageSize.y));
        badgeOffset = {(18 - heightBadge.size.x) / 2, 10};
        badgeLaidOut = true;
    }
    Draw::fillRect(kit::Rect{0, 0, 18, 12}.offset(position), {0, 0, 0, 0.5f});
    heightBadge.draw(position + badgeOffset);
}

void ImgThumbnail::drawDragged() {
    BW_ASSERT_MAIN_THREAD();
    // The dragged picture is drawn only while the tile is pressed.
    if (!pressed) return;
    if (const auto& t = getTexture())
        Draw::drawTextureArea(t, dragRect.offset(draggedPosition()), dragArea, fade);
}

void ImgThumbnail::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    Thumbnail::mouseDown(event);
    // The base handler runs first; the menu opens only for a right-button press that hits the
    // tile.
    if (!event.rightDown() || !hitTest(event)) return;
    auto menu = std::make_shared<Menu>();
    // The menu actions hold a weak pointer, so they do nothing once the tile is gone.
    std::weak_ptr<ImgThumbnail> weak = weak_from_this();
    menu->addItem("Delete image", [weak] {
        if (auto self = weak.lock()) self->confirmDelete();
    });
    menu->addItem("Replace selected", [weak] {
        if (auto self = weak.lock()) replaceImageListeners.raise(self->pick());
    });
    menu->openAt(utils::getMousePos(event));
}

std::shared_ptr<ConfirmDialog> ImgThumbnail::confirmDelete() {
    BW_ASSERT_MAIN_THREAD();
    // Copies the path so the confirm callback does not depend on the tile.
    const fs::path file = path;
    return ConfirmDialog::confirm(
        "The image will be deleted permanently.\n\nDelete \"" + label + "\"?", "Delete", [file] {
            std::error_code error;
            // Counts either a false return, meaning nothing was removed, or a set error code as a
            // failure.
            if (!fs::remove(file, error) || error) {
                KIT_LOG_ERROR("Failed to delete image: " << file.string() << ", what: " << error.message());
                postStatusInFull(statustext::imageNotDeleted());
            }
            // Queued whether or not the delete succeeded.
            pushAction(ACTION_DROP_MISSING_THUMBNAILS);
        });
}

kit::SurfaceRef ImgThumbnail::loadFullSurface(std::span<const uint8_t> bytes) const {
    BW_ASSERT_MAIN_THREAD();
    auto surface = std::make_shared<kit::Surface>(kit::loadImage(bytes, path));
    premultiplyAlpha(*surface);
    return surface;
}

std::shared_ptr<AbstractElement> ImgThumbnail::createElement(ImageStore& store) {
    BW_ASSERT_MAIN_THREAD();
    // Read once: the store's copy is written from the very bytes decoded here.
    std::vector<uint8_t> bytes;
    kit::SurfaceRef surface;
    try {
        bytes = kit::readImageFile(path);
        surface = loadFullSurface(bytes);
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed to load image:" << path.string() << ", exception type: " << kit::typeName(e)
                                              << ", what: " << e.what());
        // When reading or decoding fails, the error is logged and no element is made or stored.
        return nullptr;
    }
    // The file may have changed since the tile was made; the store must see what it now holds.
    const ImageFingerprint now = ImageFingerprint::compute(*surface);
    // Hands over the tile's preview texture along with the bytes; the element then takes the
    // store's texture for the returned id.
    const int32_t id = store.addImage(path, bytes, now, surface, getTexture());
    auto element = std::make_shared<ImgElement>();
    element->setImage(&store, id, surface, store.getTexture(id));
    markNewFromLibrary(element);
    return element;
}

void ImgThumbnail::markNewFromLibrary(const std::shared_ptr<AbstractElement>& element) {
    BW_ASSERT_MAIN_THREAD();
    auto& marks = newFromLibrary();
    // Prunes expired marks on each call, so the list grows only with live elements.
    std::erase_if(marks, [](const auto& w) { return w.expired(); });
    marks.push_back(element);
}

bool ImgThumbnail::isNewFromLibrary(const AbstractElement* element) {
    BW_ASSERT_MAIN_THREAD();
    const auto& marks = newFromLibrary();
    // Compares addresses through lock(); an expired mark yields null and never matches a live
    // element.
    return std::any_of(marks.begin(), marks.end(),
                       [element](const auto& w) { return w.lock().get() == element; });
}

bool ImgThumbnail::takeNewFromLibrary(const AbstractElement* element) {
    BW_ASSERT_MAIN_THREAD();
    const bool found = isNewFromLibrary(element);
    // Removes this element's mark together with any expired ones. The result is true only if the
    // element was marked, so a second take returns false.
    std::erase_if(newFromLibrary(),
                  [element](const auto& w) { return w.expired() || w.lock().get() == element; });
    return found;
}

}  // namespace bw
