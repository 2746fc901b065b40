#pragma once
// Where widgets offer their tooltip while the pointer moves over them: a text and the rectangle it
// belongs to. The pointer object that shows tooltips installs itself as the sink; until it does,
// offers go nowhere. Tests install a recorder. Main thread only.

#include "kit/Types.h"

#include <functional>
#include <string>

namespace bw {

class TooltipRequest {
public:
    using Sink = std::function<void(const std::string& text, const kit::Rect& hotRect)>;

    // Hands the offer to the sink, if one is set.
    static void offer(const std::string& text, const kit::Rect& hotRect);
    // An empty function detaches the current sink.
    static void setSink(Sink sink);
};

}  // namespace bw
