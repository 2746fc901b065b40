/*
 * Builds a Window on the caller's rect and lays it out once at construction.
 */
#include "ui/SimpleWindow.h"

#include "kit/ThreadCheck.h"

namespace bw {

SimpleWindow::SimpleWindow(const kit::Rect* rect) : Window(rect) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

}  // namespace bw
