#include "timeline/SquareMonitor.h"

#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "timeline/PreviewViews.h"
#include "ui/Draw.h"
#include "utils/Geometry.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {
const kit::ColorA FRAME_COLOR{0.2421f, 0.2421f, 0.2578f, 1};
const kit::ColorA CURRENT_COLOR{1, 1, 1, 1};
constexpr int TEXTURE_TEXELS = 200;  // the part of a pattern texture a square shows
// New element textures per draw, in bytes and seconds. A square per group shows each track's element
// at the playhead, so a large show just opened asks for hundreds at once; the squares take half the
// share the timeline's rows take, the rows being what the user works on.
constexpr size_t TEXTURE_MAKING_BYTES = AbstractElement::TEXTURE_MAKING_BYTES / 2;
constexpr double TEXTURE_MAKING_SECONDS = AbstractElement::TEXTURE_MAKING_SECONDS / 2;
}  // namespace

SquareMonitor::SquareMonitor(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                             std::shared_ptr<TrackList> trackList, std::shared_ptr<PreviewSettings> settings)
    : GroupMonitor(parentRect, clipRect, offset, std::move(trackList), std::move(settings)) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

std::vector<kit::Rect> SquareMonitor::layoutSquares(const kit::Rect& bounds, size_t n) {
    BW_ASSERT_MAIN_THREAD();
    std::vector<kit::Rect> out;
    const double w = bounds.width();
    const double h = bounds.height();
    if (n == 0 || !(w > 0) || !(h > 0)) return out;
    const double count = static_cast<double>(n);
    // The column and row counts that square cells would need, and the choice between them by the
    // smaller loss of rounding.
    const double k = std::sqrt(count) / std::sqrt(w * h);
    const double cx = w * k, cy = h * k;
    const double fx = std::floor(cx), fy = std::floor(cy);
    double columns, rows, limit;
    if (cy - fy > cx - fx) {
        columns = fx;
        rows = columns > 0 ? std::ceil(count / columns) : 0;
        limit = rows > 0 ? h / rows : 0;
        if (columns < 1) {  // too narrow for a row of square cells: one column
            columns = 1;
            rows = count;
            limit = std::min(h / rows, w);
        }
    } else {
        rows = fy;
        columns = rows > 0 ? std::ceil(count / rows) : 0;
        limit = columns > 0 ? w / columns : 0;
        if (rows < 1) {  // too flat for a column of square cells: one row
            rows = 1;
            columns = count;
            limit = std::min(w / columns, h);
        }
    }
    const double side = std::min<double>(MAX_CELL, limit);
    const double pitchX = w / columns, pitchY = h / rows;
    const double mx = (w - side * columns) / columns / 2;
    const double my = (h - side * rows) / rows / 2;
    const size_t cols = static_cast<size_t>(columns);
    if (cols == 0) return out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = bounds.x1 + mx + static_cast<double>(i % cols) * pitchX;
        const double y = bounds.y1 + my + static_cast<double>(i / cols) * pitchY;
        out.push_back({static_cast<float>(x + CELL_INSET), static_cast<float>(y),
                       static_cast<float>(x + side - CELL_INSET),
                       static_cast<float>(y + side - 2 * CELL_INSET)});
    }
    return out;
}

void SquareMonitor::layout() {
    BW_ASSERT_MAIN_THREAD();
    cachedGroupCount = trackList->countGroups();
    rects = layoutSquares(bounds, trackList->countGroups());
    // Cells smaller than their insets give squares turned inside out, which reach past the cell and
    // may reach past the bounds: the picture is shown wherever a square or its frame may be.
    extent = bounds;
    for (const kit::Rect& r : rects) {
        const kit::vec2 frame{1, 1};
        extent = utils::unite(extent, {utils::minCorner(r.upperLeft(), r.lowerRight()) - frame,
                                       utils::maxCorner(r.upperLeft(), r.lowerRight()) + frame});
    }
    pictureStale = true;
}

void SquareMonitor::resize() {
    BW_ASSERT_MAIN_THREAD();
    if (parentRect) size = {0, 0, parentRect->width(), parentRect->height()};
    updatePosition();
    layout();
    dirty = true;
}

void SquareMonitor::update() {
    BW_ASSERT_MAIN_THREAD();
    followPreviewView(*this, cachedView, settings->previewMode,
                      [](int view) { return view == PREVIEW_VIEW_DYNAMIC || view == PREVIEW_VIEW_STATIC; });
    if (!isHidden() && trackList->countGroups() != cachedGroupCount) layout();
}

void SquareMonitor::collectLooks() {
    BW_ASSERT_MAIN_THREAD();
    const auto& groups = trackList->getGroups();
    const size_t count = std::min(rects.size(), groups.size());
    bands.clear();
    looks.resize(count);
    AbstractElement::beginTextureMakingLimit(TEXTURE_MAKING_BYTES, TEXTURE_MAKING_SECONDS);
    for (size_t i = 0; i < count; ++i) {
        const auto& tracks = groups[i]->getTracks();
        GroupLook& look = looks[i];
        look.firstBand = bands.size();
        for (const auto& track : tracks) {
            Band band;
            const auto e = track->getElementAtCursor();
            if (e && e->canPlayOn(track->getDeviceType())) {
                band.texture = e->getTexture();
                if (band.texture) {
                    band.id = band.texture.get();
                    band.version = band.texture->contentVersion();
                } else {
                    band.pending = e->texturePending();
                }
            }
            bands.push_back(std::move(band));
        }
        look.bands = tracks.size();
        if (look.name != groups[i]->getName()) look.name = groups[i]->getName();
        look.current = groups[i]->isCurrent();
    }
    texturesLeft = AbstractElement::endTextureMakingLimit();
}

void SquareMonitor::paintBand(size_t i, size_t j) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect& r = rects[i];
    const GroupLook& look = looks[i];
    const float height = r.height() / static_cast<float>(look.bands);
    const Band& b = bands[look.firstBand + j];
    const kit::Rect bandRect{r.x1, r.y1 + height * j, r.x2, r.y1 + height * (j + 1)};
    if (b.texture) {
        Draw::drawTextureArea(b.texture, bandRect, kit::Area(0, 0, TEXTURE_TEXELS, TEXTURE_TEXELS));
    } else if (b.pending) {
        Draw::fillRect(bandRect, AbstractElement::PENDING_TEXTURE_COLOR);
    }
}

void SquareMonitor::paintSquare(size_t i) const {
    BW_ASSERT_MAIN_THREAD();
    for (size_t j = 0; j < looks[i].bands; ++j) paintBand(i, j);
    Draw::strokeRect(rects[i], frameColor(i), 1);
}

kit::ColorA SquareMonitor::frameColor(size_t i) const {
    BW_ASSERT_MAIN_THREAD();
    return looks[i].current ? CURRENT_COLOR : FRAME_COLOR;
}

void SquareMonitor::paintSquares() const {
    BW_ASSERT_MAIN_THREAD();
    const size_t count = looks.size();
    // A row of squares at a time, then that row's names: element textures and the font's page cannot
    // share a batch, so a name after each square would cost two batches per group. A name stays within
    // its cell's width and reaches down into the next row only, which is drawn after it as before.
    for (size_t rowStart = 0; rowStart < count;) {
        size_t rowEnd = rowStart + 1;
        while (rowEnd < count && rects[rowEnd].y1 == rects[rowStart].y1) ++rowEnd;
        for (size_t i = rowStart; i < rowEnd; ++i) paintSquare(i);
        for (size_t i = rowStart; i < rowEnd; ++i) {
            const kit::Rect& r = rects[i];
            if (r.width() > 20) drawName(i, looks[i].name, r.width(), frameColor(i));
        }
        rowStart = rowEnd;
    }
}

void SquareMonitor::paintChangedSquares() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<size_t> changed;
    for (size_t i = 0; i < looks.size(); ++i) {
        const GroupLook& look = looks[i];
        if (!std::equal(bands.begin() + look.firstBand, bands.begin() + look.firstBand + look.bands,
                        pictureBands.begin() + look.firstBand))
            changed.push_back(i);
    }
    // Each square on black as in a whole painting (no name reaches into a square), its bands, then its
    // frame. Squares do not overlap, nor do a square's bands, so only that order within a square
    // matters: the bands go by how their textures sample, each kind a batch, where square by square
    // would end a batch at every change of kind.
    for (size_t i : changed) Draw::fillRect(rects[i], {0, 0, 0, 1});
    struct Painting {
        size_t kind;  // 0: no texture; else one more than its place in `kinds`
        size_t square;
        size_t band;
    };
    std::vector<kit::gl::SamplingKey> kinds;
    std::vector<Painting> order;
    for (size_t i : changed) {
        for (size_t j = 0; j < looks[i].bands; ++j) {
            const Band& b = bands[looks[i].firstBand + j];
            size_t kind = 0;
            if (b.texture) {
                const kit::gl::SamplingKey key = b.texture->samplingKey();
                kind = static_cast<size_t>(std::find(kinds.begin(), kinds.end(), key) - kinds.begin());
                if (kind == kinds.size()) kinds.push_back(key);
                ++kind;
            }
            order.push_back({kind, i, j});
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Painting& a, const Painting& b) { return a.kind < b.kind; });
    for (const Painting& p : order) paintBand(p.square, p.band);
    for (size_t i : changed) Draw::strokeRect(rects[i], frameColor(i), 1);
}

void SquareMonitor::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    if (rects.size() != trackList->countGroups()) layout();
    collectLooks();
    const bool sameLayout = looks == pictureLooks && bands.size() == pictureBands.size();
    const bool changed = !sameLayout || bands != pictureBands;
    // The picture covers the panel's viewport, as the panel's own buffer does: with the same origin
    // and size a square falls on the same pixels, sampled alike, as when drawn straight.
    const kit::Rect view = clipRect ? *clipRect : bounds;
    if (kit::gl::contextAlive() && Draw::sizeBuffer(picture, view)) pictureStale = true;
    if (!kit::gl::contextAlive() || !picture) {  // nowhere to keep a picture
        paintSquares();
    } else {
        if (Draw::snapRectOutward(view) != pictureView) pictureStale = true;
        if (pictureStale || !sameLayout) {
            Draw::paintIntoBuffer(*picture, view, [this] {
                Draw::clear({0, 0, 0});
                paintSquares();
            });
        } else if (changed) {
            // Textures come in a few per frame while a large show plays: only their squares change.
            Draw::paintIntoBuffer(*picture, view, [this] { paintChangedSquares(); });
        }
        pictureStale = false;
        pictureView = Draw::snapRectOutward(view);
        drawPicture(view);
    }
    // The textures stay the elements' to keep or let go; the picture remembers only which they were.
    for (Band& b : bands) b.texture.reset();
    if (changed) {
        pictureBands = bands;
        pictureLooks = looks;
    }
}

void SquareMonitor::drawPicture(const kit::Rect& view) const {
    BW_ASSERT_MAIN_THREAD();
    // Where squares may be, in view, pixel for pixel; the rest of the picture is the panel's.
    const kit::Area v = Draw::pixelRectOutward(view);
    const kit::Area b = Draw::pixelRectOutward(extent);
    const kit::Area shown{std::max(v.x1, b.x1), std::max(v.y1, b.y1), std::min(v.x2, b.x2),
                          std::min(v.y2, b.y2)};
    if (shown.width() <= 0 || shown.height() <= 0) return;
    const float inverse = Draw::getInverseContentScale();
    const kit::Rect to{static_cast<float>(shown.x1) * inverse, static_cast<float>(shown.y1) * inverse,
                       static_cast<float>(shown.x2) * inverse, static_cast<float>(shown.y2) * inverse};
    Draw::drawTextureArea(picture->texture(), to,
                          {shown.x1 - v.x1, shown.y1 - v.y1, shown.x2 - v.x1, shown.y2 - v.y1});
}

bool SquareMonitor::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    if (isVisible()) noteModelChanges();
    if (texturesLeft) dirty = true;
    return UiComponent::needsRedraw();
}

}  // namespace bw
