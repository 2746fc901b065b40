#pragma once
// A tile of the image library: one picture file of the library folder. The tile keeps only what it
// shows — the picture 200 pixels high (the preview) and its full size — so that a folder of large
// pictures costs the previews, not the pictures. The full picture is decoded again from the file
// when an element is made from the tile, and the image store recognises it by that decode.
//
// The picture is drawn as its left square with a badge of its height; the dragged copy shows the
// whole picture 80 points high. A right press opens a menu to delete the file (after a
// confirmation) or to put the picture in place of the selected elements.
//
// Built on the library's loader threads (the constructors, which do no GL work); everything else on
// the main thread, which makes the texture on first use (the debug build checks the other members).

#include "kit/GlTexture.h"
#include "kit/Surface.h"
#include "kit/ThreadCheck.h"
#include "model/ImageStore.h"
#include "model/ImgElement.h"
#include "panels/Thumbnail.h"
#include "ui/TextLabel.h"

#include <filesystem>
#include <memory>
#include <span>

namespace bw {

class ConfirmDialog;

class ImgThumbnail : public Thumbnail, public std::enable_shared_from_this<ImgThumbnail> {
public:
    static constexpr int PREVIEW_HEIGHT = 200;

    // surface: the decoded picture (alpha premultiplied); only its preview and size stay.
    ImgThumbnail(const kit::Rect* clipRect, std::filesystem::path path, const kit::SurfaceRef& surface,
                 int maxWidth);
    // The same from the preview made while the picture of imageSize was decoded (as the library's
    // loader makes it: kit::loadImageResized with the preview's size and filter, alpha premultiplied).
    ImgThumbnail(const kit::Rect* clipRect, std::filesystem::path path, kit::SurfaceRef preview,
                 kit::ivec2 imageSize);

    void draw() override;
    void drawDragged() override;
    void mouseDown(kit::MouseEvent& event) override;
    // The picture added to the store and a new image element showing it, marked to take the image
    // panel's default sizing. Empty (and logged) when the file can no longer be read.
    std::shared_ptr<AbstractElement> createElement(ImageStore& store) override;

    // The picture decoded from the file's bytes (as kit::readImageFile gives them), alpha
    // premultiplied. Raises what the loader raises.
    kit::SurfaceRef loadFullSurface(std::span<const uint8_t> bytes) const;

    const std::filesystem::path& getPath() const { return BW_ON_MAIN_THREAD(path); }
    kit::ivec2 getImageSize() const { return BW_ON_MAIN_THREAD(imageSize); }
    const kit::SurfaceRef& getPreviewSurface() const { return BW_ON_MAIN_THREAD(previewSurface); }
    kit::Rect getDragRect() const { return BW_ON_MAIN_THREAD(dragRect); }
    kit::Area getDragArea() const { return BW_ON_MAIN_THREAD(dragArea); }

    // Whether the element was made from a tile and has not yet taken the image panel's defaults;
    // take clears the mark. Main thread only.
    static void markNewFromLibrary(const std::shared_ptr<AbstractElement>& element);
    static bool takeNewFromLibrary(const AbstractElement* element);
    static bool isNewFromLibrary(const AbstractElement* element);

    // The menu's delete: asks first; on confirmation removes the file and asks the library to drop
    // the tile (action 52).
    std::shared_ptr<ConfirmDialog> confirmDelete();

protected:
    void drawPicture(const kit::Rect& rect) override;

private:
    const kit::gl::TextureRef& getTexture();

    std::filesystem::path path;
    kit::ivec2 imageSize{0, 0};
    kit::SurfaceRef previewSurface;
    kit::gl::TextureRef texture;
    kit::Rect dragRect{0, 0, SIDE, SIDE};
    kit::Area squareArea{0, 0, PREVIEW_HEIGHT, PREVIEW_HEIGHT};
    kit::Area dragArea{0, 0, PREVIEW_HEIGHT, PREVIEW_HEIGHT};
    TextLabel heightBadge;
    bool badgeLaidOut = false;
    kit::vec2 badgeOffset{0, 10};
};

// Alpha premultiplied into the colours, as the timeline and the prop patterns expect; nothing for a
// surface without alpha.
void premultiplyAlpha(kit::Surface& surface);
// The same for one row of `width` pixels of `channels` (3: nothing).
void premultiplyAlphaRow(uint8_t* row, int width, int channels);

}  // namespace bw
