#include "core/ColorHistory.h"

#include "core/Colors.h"
#include "kit/ThreadCheck.h"

#include <cmath>
#include <limits>

namespace bw {

namespace {
int eightBit(float channel) {
    // Truncated, not rounded: 0.999 and 0.997 are both 254. Values far outside 0..1 (and NaN) are
    // kept within int range, where they still compare consistently.
    const double v = static_cast<double>(channel) * 255.0;
    if (std::isnan(v)) return std::numeric_limits<int>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min() + 1;
    return static_cast<int>(v);
}

// A channel as the history keeps it: within 0..1, NaN as 0. Settings and projects are edited by hand
// and damaged on disk; an entry the files cannot store would make every later save unreadable.
float channel01(double c) {
    if (!(c > 0)) return 0;  // NaN too
    return c < 1 ? static_cast<float>(c) : 1.0f;
}
}  // namespace

std::shared_ptr<ColorHistory> ColorHistory::getInstance() {
    BW_ASSERT_MAIN_THREAD();
    static const std::shared_ptr<ColorHistory> instance = std::make_shared<ColorHistory>();
    return instance;
}

ColorHistory::ColorHistory()
    : colors_{COLOR_BLACK, COLOR_RED,   COLOR_ORANGE, COLOR_YELLOW, COLOR_GREEN,   COLOR_SPRING_GREEN,
              COLOR_CYAN,  COLOR_AZURE, COLOR_BLUE,   COLOR_VIOLET, COLOR_MAGENTA, COLOR_ROSE} {}

bool ColorHistory::sameEntry(const kit::Color& a, const kit::Color& b) {
    return eightBit(a.r) == eightBit(b.r) && eightBit(a.g) == eightBit(b.g) && eightBit(a.b) == eightBit(b.b);
}

void ColorHistory::addColor(const kit::Color& original) {
    BW_ASSERT_OWNER_THREAD(handOver_);
    const kit::Color color{channel01(original.r), channel01(original.g), channel01(original.b)};
    for (auto it = colors_.begin(); it != colors_.end(); ++it) {
        if (sameEntry(*it, color)) {
            colors_.erase(it);
            break;
        }
    }
    colors_.push_front(color);
    if (colors_.size() > MAX_COLORS) colors_.pop_back();
}

kit::Json ColorHistory::toJson() const {
    BW_ASSERT_OWNER_THREAD(handOver_);
    kit::Json array = kit::Json::array();
    for (auto it = colors_.rbegin(); it != colors_.rend(); ++it) {
        kit::Json entry = kit::Json::object();
        entry.add("r", it->r);
        entry.add("g", it->g);
        entry.add("b", it->b);
        array.push(entry);
    }
    return array;
}

void ColorHistory::fromJson(const kit::Json& node) {
    BW_ASSERT_OWNER_THREAD(handOver_);
    if (!node.has("colorHistory")) return;
    for (const kit::Json entry : node["colorHistory"]) {
        const auto r = entry["r"].as<double>();
        const auto g = entry["g"].as<double>();
        const auto b = entry["b"].as<double>();
        addColor({channel01(r), channel01(g), channel01(b)});
    }
}

}  // namespace bw
