#include "ui/SimpleWindow.h"

namespace bw {

SimpleWindow::SimpleWindow(const kit::Rect* rect) : Window(rect) {
    resize();
}

}  // namespace bw
