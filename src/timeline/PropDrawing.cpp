/*
 * Turns one prepared PropDrawing into a draw call: it fetches the element's texture and hands the
 * drawing's fields to the renderer its kind names, so the headless plan and the GL work stay
 * apart.
 */
#include "timeline/PropDrawing.h"

#include "timeline/PropRenderers.h"

namespace bw {

void renderPropDrawing(const PropDrawing& d) {
    if (!d.element) return;
    const kit::gl::TextureRef texture = d.element->getTexture();
    // An element without a texture draws nothing, and the switch is never reached.
    if (!texture) return;
    switch (d.kind) {
        case PropDrawing::Kind::PoiRing:
            renderPoiRing(texture, d.rect, d.resolution, d.radius, d.rpm, d.C, d.S, d.W, d.offset,
                          d.startOffset, d.endOffset, d.animate, d.beginAndEnd, d.upperHalf, d.lowerHalf);
            break;
        case PropDrawing::Kind::HoopAnimated:
            renderHoopAnimated(texture, d.rect, d.resolution, d.radius, d.rpm, d.C, d.S, d.W, d.offset,
                               d.startOffset, d.endOffset, d.animate, d.beginAndEnd);
            break;
        // The still kinds take the time since the element's start instead of speed and offsets;
        // the column renderer takes resolution before timeMs, the circle renderer after it.
        case PropDrawing::Kind::PoiColumn:
            renderPoiColumn(texture, d.rect, d.C, d.S, d.W, d.resolution, d.timeMs, d.multisample);
            break;
        case PropDrawing::Kind::HoopCircle:
            renderHoopCircle(texture, d.rect, d.C, d.S, d.W, d.timeMs, d.resolution, d.multisample,
                             d.thickness);
            break;
    }
}

}  // namespace bw
