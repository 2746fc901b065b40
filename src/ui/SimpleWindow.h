#pragma once
// The plain concrete window: exactly the operations of Window. Main thread, GL context current.

#include "ui/Window.h"

namespace bw {

class SimpleWindow : public Window {
public:
    // The rect belongs to the caller, who writes it and calls resize whenever it changes.
    explicit SimpleWindow(const kit::Rect* rect);
};

}  // namespace bw
