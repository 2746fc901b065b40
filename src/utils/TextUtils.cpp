#include "utils/TextUtils.h"

#include "kit/Clock.h"
#include "kit/ThreadCheck.h"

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
    BW_ASSERT_MAIN_THREAD();
    measureSlot() = measure ? std::move(measure) : TextMeasure(estimateWidth);
}

TextMeasure textMeasure() {
    BW_ASSERT_MAIN_THREAD();
    return measureSlot();
}

std::string fitTextToWidth(std::string text, float maxWidth, float fontSize, bool ellipsis) {
    BW_ASSERT_MAIN_THREAD();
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

std::vector<std::string> wrapTextToWidth(const std::string& text, float maxWidth, float fontSize) {
    BW_ASSERT_MAIN_THREAD();
    const TextMeasure& measure = measureSlot();
    // The same test as fitTextToWidth, "..." included, so that a line never comes back shortened.
    auto fits = [&](const std::string& t) { return measure(t + "...", fontSize) <= maxWidth; };
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t gap = text.find_first_of(" \n", at);
        const std::string word = text.substr(at, gap == std::string::npos ? std::string::npos : gap - at);
        at = gap == std::string::npos ? text.size() : gap + 1;
        if (!word.empty()) {
            if (const std::string joined = line.empty() ? word : line + ' ' + word; fits(joined)) {
                line = joined;
            } else {
                if (!line.empty()) lines.push_back(std::exchange(line, std::string()));
                // A word longer than a line goes out in pieces, at least one byte each.
                for (const char c : word) {
                    if (!line.empty() && !fits(line + c)) lines.push_back(std::exchange(line, std::string()));
                    line += c;
                }
            }
        }
        // A line break in the text ends the line.
        if (gap != std::string::npos && text[gap] == '\n' && !line.empty())
            lines.push_back(std::exchange(line, std::string()));
    }
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string fitNameToWidth(const std::string& head, const std::string& name, float maxWidth, float fontSize) {
    const TextMeasure& measure = measureSlot();
    // Measured with "..." after it, as fitTextToWidth does, so that the status line never cuts it again.
    auto fits = [&](const std::string& t) { return measure(t + "...", fontSize) <= maxWidth; };
    if (fits(head + name)) return head + name;
    for (size_t keep = name.size(); keep-- > 0;) {
        // The end takes the odd byte: names of a series differ there, and the extension is there.
        const size_t front = keep / 2;
        const std::string shortened =
            head + name.substr(0, front) + "..." + name.substr(name.size() - (keep - front));
        if (fits(shortened)) return shortened;
    }
    return head + "...";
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
