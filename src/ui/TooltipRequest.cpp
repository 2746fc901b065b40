/*
 * Keeps one sink in a function-local static and forwards each tooltip offer to it. While the sink
 * is empty, an offer does nothing.
 */
#include "ui/TooltipRequest.h"

#include <utility>

#include "kit/ThreadCheck.h"

namespace bw {
namespace {
TooltipRequest::Sink& sink() {
    static TooltipRequest::Sink s;
    return s;
}
}  // namespace

void TooltipRequest::offer(const std::string& text, const kit::Rect& hotRect) {
    BW_ASSERT_MAIN_THREAD();
    if (const auto& s = sink()) s(text, hotRect);
}

void TooltipRequest::setSink(Sink newSink) {
    BW_ASSERT_MAIN_THREAD();
    sink() = std::move(newSink);
}

}  // namespace bw
