#include "ui/TooltipRequest.h"

#include <utility>

namespace bw {
namespace {
TooltipRequest::Sink& sink() {
    static TooltipRequest::Sink s;
    return s;
}
}  // namespace

void TooltipRequest::offer(const std::string& text, const kit::Rect& hotRect) {
    if (const auto& s = sink()) s(text, hotRect);
}

void TooltipRequest::setSink(Sink newSink) {
    sink() = std::move(newSink);
}

}  // namespace bw
