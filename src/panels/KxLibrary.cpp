/*
 * Fills the effect library with one tile per colour effect in a fixed order: solid, gradient,
 * rainbow, flash, dots, pulse.
 */
#include "panels/KxLibrary.h"

#include "kit/ThreadCheck.h"
#include "panels/KxDotsThumbnail.h"
#include "panels/KxFlashThumbnail.h"
#include "panels/KxGradientThumbnail.h"
#include "panels/KxPulseThumbnail.h"
#include "panels/KxRainbowThumbnail.h"
#include "panels/KxSolidThumbnail.h"

namespace bw {

KxLibrary::KxLibrary(kit::Rect* areaRect, const kit::Rect* viewportRect, std::shared_ptr<TrackList> list)
    : Library(areaRect, viewportRect, std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
    // The tile list is replaced as a whole. Every tile gets viewportRect as its clip rectangle,
    // and the list order is the order the library holds them in.
    thumbnails = {std::make_shared<KxSolidThumbnail>(viewportRect),
                  std::make_shared<KxGradientThumbnail>(viewportRect),
                  std::make_shared<KxRainbowThumbnail>(viewportRect),
                  std::make_shared<KxFlashThumbnail>(viewportRect),
                  std::make_shared<KxDotsThumbnail>(viewportRect),
                  std::make_shared<KxPulseThumbnail>(viewportRect)};
}

}  // namespace bw
