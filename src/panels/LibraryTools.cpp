/*
 * Builds two tab switches bound to globLibraryId, index 0 for images and 1 for effects. Update
 * turns their queued actions into libraryTabListeners events that carry the same index.
 */
#include "panels/LibraryTools.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "ui/ButtonOptions.h"
#include "ui/WindowSwitch.h"

namespace bw {

LibraryTools::LibraryTools(kit::Rect* areaRect, const kit::Rect* viewportRect)
    : Content(areaRect, viewportRect) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = {0.159f, 0.159f, 0.159f, 1};
    components.push_back(std::make_shared<WindowSwitch>(
        areaRect, viewportRect, ACTION_SHOW_IMAGE_LIBRARY, 0, &globLibraryId, kit::vec2{10, 0},
        ButtonOptions().setText("Images").setTooltip("Image library")));
    components.push_back(std::make_shared<WindowSwitch>(
        areaRect, viewportRect, ACTION_SHOW_COLOR_LIBRARY, 1, &globLibraryId, kit::vec2{80, 0},
        ButtonOptions().setText("Colors").setTooltip("Solid color effects")));
}

void LibraryTools::update() {
    BW_ASSERT_MAIN_THREAD();
    // Both actions are checked each frame, so a frame that holds both raises 0 and then 1.
    if (takeAction(ACTION_SHOW_IMAGE_LIBRARY)) libraryTabListeners.raise(0);
    if (takeAction(ACTION_SHOW_COLOR_LIBRARY)) libraryTabListeners.raise(1);
    Content::update();
}

}  // namespace bw
