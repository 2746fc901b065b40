#pragma once
// The tab bar under the library window: "Images" and "Colors" switch between the image library and
// the effect library. The tabs push actions 4 and 3; taking them here raises libraryTabListeners,
// whose main-window callback stores the index in globLibraryId and shows that library.
// Built once by the main window; main thread only.

#include "ui/Content.h"

namespace bw {

class LibraryTools : public Content {
public:
    LibraryTools(kit::Rect* areaRect, const kit::Rect* viewportRect);

    void update() override;
};

}  // namespace bw
