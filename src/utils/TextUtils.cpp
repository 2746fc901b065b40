#include "utils/TextUtils.h"

#include "kit/Clock.h"

#include <atomic>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <utility>

namespace bw::utils {

namespace {

// The characters a text field accepts. The hyphen-minus stands in it twice; that does no harm.
constexpr std::string_view TEXT_CHARS =
    " 0123456789.,:;_-!()?'\"&*=+-/\\@#$%^abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::atomic<int> idCounter{0};

float estimateWidth(const std::string& text, float fontSize) {
    return static_cast<float>(text.size()) * fontSize * 0.5f;
}

TextMeasure& measureSlot() {
    static TextMeasure measure = estimateWidth;
    return measure;
}

template <class T>
std::string streamed(T value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

std::string replaceNonAscii(std::string text, char replacement) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) c = replacement;
    }
    return text;
}

std::string toAscii(std::string text) {
    return replaceNonAscii(std::move(text), '_');
}

bool isTextChar(char c) {
    return c != '\0' && TEXT_CHARS.find(c) != std::string_view::npos;
}

int nextId() {
    return idCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string twoDigits(int n) {
    std::ostringstream out;
    out << std::setfill('0') << std::setw(2) << n;
    return out.str();
}

void setTextMeasure(TextMeasure measure) {
    measureSlot() = measure ? std::move(measure) : TextMeasure(estimateWidth);
}

TextMeasure textMeasure() {
    return measureSlot();
}

std::string fitTextToWidth(std::string text, float maxWidth, float fontSize, bool ellipsis) {
    const TextMeasure& measure = measureSlot();
    const std::string tail = ellipsis ? "..." : "";
    auto fits = [&](const std::string& t) { return measure(t + tail, fontSize) <= maxWidth; };

    // The test includes the "..." even when none is appended, so a text that fits alone but not with
    // the ellipsis is still shortened; labels then change length only at one width.
    if (text.empty() || fits(text)) return text;
    do {
        text.pop_back();
    } while (!text.empty() && !fits(text));
    return text + tail;
}

std::string threadLogPrefix() {
    return "[thread: " + toString(kit::threadId()) + "] ";
}

std::string toString(int32_t value) {
    return streamed(value);
}
std::string toString(uint32_t value) {
    return streamed(value);
}
std::string toString(int64_t value) {
    return streamed(value);
}
std::string toString(uint64_t value) {
    return streamed(value);
}

}  // namespace bw::utils
