#pragma once
// The preview's views as the settings store them, and how a monitor follows the stored view.
// Main thread.

#include "ui/UiComponent.h"

namespace bw {

inline constexpr int PREVIEW_VIEW_DYNAMIC = 0;
inline constexpr int PREVIEW_VIEW_STATIC = 1;
inline constexpr int PREVIEW_VIEW_VERTICAL = 2;

// When the stored view differs from the one the monitor last saw: remembers it and shows the
// monitor if `shown` says it belongs to that view, else hides it.
template <class ShownIn>
void followPreviewView(UiComponent& monitor, int& cachedView, int view, ShownIn shown) {
    if (view == cachedView) return;
    cachedView = view;
    if (shown(view)) {
        monitor.show();
    } else {
        monitor.hide();
    }
}

}  // namespace bw
