#include "ui/AbstractMenuItem.h"

namespace bw {

AbstractMenuItem::AbstractMenuItem(const std::string& text) : label(text, 13) {}

}  // namespace bw
