/*
 * Builds a menu item's label from the given text at size 13.
 */
#include "ui/AbstractMenuItem.h"

#include "kit/ThreadCheck.h"

namespace bw {

AbstractMenuItem::AbstractMenuItem(const std::string& text) : label(text, 13) {
    BW_ASSERT_MAIN_THREAD();
}

}  // namespace bw
