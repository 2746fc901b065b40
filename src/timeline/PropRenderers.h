#pragma once
// Four drawings of one light element's pattern texture as a prop shows it: a spinning poi seen
// from the front (a ring), a spinning hoop, a poi's LED strip at one instant (an upright bar) and a
// hoop's LEDs at one instant (a lit ring). Each draws one quad through its own fragment shader,
// which works out per pixel which LED and which pattern column the prop shows there; the caller
// sets only scalars. The preview's monitors call them once per element and frame.
//
// The pattern texture holds one period: one texel column per pattern column (time along the
// texture's width, 0 to 1 over one period) and one texel row per LED. The ring drawings map the
// texture's bottom row to the ring's inner edge, the bar its bottom row to the bar's bottom.
//
// Pattern arguments: C is one column's time in microseconds, W the period's width in columns, S the
// gap after each period in columns. Offsets (offset, startOffset, endOffset) are counted in turns of
// the prop; timeMs is milliseconds since the element's start.
//
// Drawing is immediate, not batched: each call first flushes the 2-D batches, so that everything
// queued before lies beneath it, and uses the 2-D renderer's current view, so the quad lines up with
// the widgets around it. It blends colour by the shader's alpha and keeps the target's alpha. The
// texture is sampled clamped and unfiltered during the draw; its wrap and filters are restored
// afterwards.
//
// Main thread only, with the GL context current. Each shader program is built on its first use and
// kept for the run (released with the program-wide GL objects); a shader that fails to build raises
// the kit's ResourceError or GlslError. An empty texture, an empty rectangle, or a speed, column
// time or pattern width that is not a finite number above 0 draws nothing.

#include "kit/GlTexture.h"
#include "kit/Types.h"

namespace bw {

// Microseconds per turn at `rpm` turns per minute: (60000 / rpm) × 1000 in single precision.
// The caller passes a speed above 0 (see getPreviewRpm).
float rpmToMicros(float rpm);

// The bar and hoop-circle drawings' position of an instant within one period and its gap, in
// texture widths: frac(max(0, timeMs) × 1000 / (C × (W + S))) × (S / W + 1). A period without
// duration gives 0.
float columnPosition(float timeMs, float C, float S, float W);
// How many columns the bar and hoop-circle drawings average: those shown within 20 ms, rounded,
// at least 1 (and 1 when multisample is off), at most MAX_COLUMN_SAMPLES.
int columnSampleCount(float C, bool multisample);
inline constexpr int MAX_COLUMN_SAMPLES = 256;

// The ring of a spinning poi. ringSize is the strip's share of the radius; drawUpperHalf and
// drawLowerHalf show the outer and the inner half of the strip (the two channels of an A/B prop).
// With animate off the picture stands still: the whole pattern around the ring, no trail.
// beginAndEnd hides the angles the element has not reached yet or has already left.
void renderPoiRing(const kit::gl::TextureRef& texture, const kit::Rect& rect, int resolution, float ringSize,
                   float rpm, float C, float S, float W, float offset, float startOffset, float endOffset,
                   bool animate, bool beginAndEnd, bool drawUpperHalf, bool drawLowerHalf);

// A spinning hoop of radius hoopRadius (in units of the rectangle's side) whose centre circles the
// rectangle's centre. resolution is the number of LEDs around the hoop.
void renderHoopAnimated(const kit::gl::TextureRef& texture, const kit::Rect& rect, int resolution,
                        float hoopRadius, float rpm, float C, float S, float W, float offset,
                        float startOffset, float endOffset, bool animate, bool beginAndEnd);

// A poi's strip at timeMs after the element's start, as an upright bar. A strip of fewer than 200
// LEDs shows its LEDs as steps. A negative time counts as 0.
void renderPoiColumn(const kit::gl::TextureRef& texture, const kit::Rect& rect, float C, float S, float W,
                     int resolution, float timeMs, bool multisample);

// A hoop's LEDs at timeMs after the element's start, as a ring of relative width `thickness`.
void renderHoopCircle(const kit::gl::TextureRef& texture, const kit::Rect& rect, float C, float S, float W,
                      float timeMs, int resolution, bool multisample, float thickness);

}  // namespace bw
