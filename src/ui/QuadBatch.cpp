/*
 * Implements the quad index list, the sampler template filling and the texture slot table behind
 * QuadBatch. A batch fills the table with add() while accepts() holds; QuadBatch::draw then asks
 * settleSpan() for the program size, binds with bindAll(), unbinds with unbindAll() and calls
 * restart(), which only zeroes the count, so the references stay until overwritten. Each sampling
 * key met gets a Kind with its own filler texture and span, kept until release() drops them along
 * with every slot.
 */
#include "ui/QuadBatch.h"

#include <algorithm>

#include "kit/ThreadCheck.h"

namespace bw {
namespace {

// Only the first occurrence is replaced; a key that is absent leaves the text unchanged.
void replaceFirst(std::string& text, std::string_view key, const std::string& value) {
    if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}

}  // namespace

std::vector<uint32_t> makeQuadIndices(uint32_t quads) {
    // The size_t cast keeps 6 × quads from wrapping in 32 bits; quad 1, for example, gets the
    // indices 4, 5, 6, 6, 7, 5.
    std::vector<uint32_t> indices(6 * static_cast<size_t>(quads));
    for (uint32_t q = 0; q < quads; ++q) {
        const uint32_t v = 4 * q;
        uint32_t* i = &indices[6 * static_cast<size_t>(q)];
        i[0] = v;
        i[1] = v + 1;
        i[2] = v + 2;
        i[3] = v + 2;
        i[4] = v + 3;
        i[5] = v + 1;
    }
    return indices;
}

std::string fillSamplerTemplate(std::string source, uint32_t maxSlots, std::string_view caseBody) {
    replaceFirst(source, "{MAX_TEXTURES}", std::to_string(maxSlots));
    std::string cases;
    for (uint32_t n = 0; n < maxSlots; ++n) {
        std::string body(caseBody);
        const std::string slot = std::to_string(n);
        // The search resumes after the inserted number, so the digits just written are never
        // scanned again.
        for (auto at = body.find("{i}"); at != std::string::npos; at = body.find("{i}", at + slot.size()))
            body.replace(at, 3, slot);
        cases += "case " + slot + ": " + body + " break;\n";
    }
    replaceFirst(source, "{SAMPLING}", cases);
    return source;
}

void TextureSlots::setCapacity(int units) {
    BW_ASSERT_MAIN_THREAD();
    // A driver count of zero or less still gives one slot, and anything above MAX is cut to MAX,
    // so 64 units give 32.
    capacity_ = static_cast<uint32_t>(std::clamp(units, 1, static_cast<int>(MAX)));
}

uint32_t TextureSlots::find(const kit::gl::TextureRef& texture) const {
    BW_ASSERT_MAIN_THREAD();
    for (uint32_t i = 0; i < count_; ++i)
        if (slots_[i] == texture) return i + 1;
    return 0;
}

bool TextureSlots::accepts(const kit::gl::TextureRef& texture) const {
    BW_ASSERT_MAIN_THREAD();
    // An empty table takes any texture; add() then makes that texture's key the batch key.
    if (count_ == 0) return true;
    return count_ < capacity_ && texture->samplingKey() == key_;
}

uint32_t TextureSlots::add(const kit::gl::TextureRef& texture) {
    BW_ASSERT_MAIN_THREAD();
    if (count_ == 0) key_ = texture->samplingKey();
    slots_[count_] = texture;
    return ++count_;
}

TextureSlots::Kind& TextureSlots::batchKind() {
    BW_ASSERT_MAIN_THREAD();
    const kit::gl::SamplingKey key = count_ > 0 ? key_ : kit::gl::SamplingKey{};
    for (Kind& kind : kinds_)
        if (kind.key == key) return kind;
    // The smallest size with the same power-of-two sides: 1 is one, 3 is not.
    const int w = key.potWidth ? 1 : 3, h = key.potHeight ? 1 : 3;
    const kit::Surface surface(w, h, key.alpha);
    kinds_.push_back({key, kit::gl::Texture::create(surface, key.format), 1});
    return kinds_.back();
}

uint32_t TextureSlots::settleSpan() {
    BW_ASSERT_MAIN_THREAD();
    Kind& kind = batchKind();
    while (kind.span < count_) kind.span *= 2;
    kind.span = std::min(kind.span, capacity_);
    return kind.span;
}

void TextureSlots::bindAll(uint32_t units) {
    BW_ASSERT_MAIN_THREAD();
    for (uint32_t i = 0; i < count_; ++i) slots_[i]->bind(static_cast<int>(i));
    // Nothing is left to fill when the used slots already cover every sampled unit.
    if (count_ >= units) return;
    // A batch of untextured quads still has a program that samples a unit: it gets the default
    // key's filler rather than whatever another drawer left bound there.
    const kit::gl::TextureRef& spare = batchKind().filler;
    for (uint32_t i = count_; i < units; ++i) spare->bind(static_cast<int>(i));
}

void TextureSlots::unbindAll(uint32_t units) const {
    BW_ASSERT_MAIN_THREAD();
    // Counts down from the larger of the two counts, so unit 0 is the last one unbound.
    for (uint32_t i = std::max(units, count_); i-- > 0;) kit::gl::Texture::unbind(static_cast<int>(i));
}

std::array<int, TextureSlots::MAX> TextureSlots::units() const {
    BW_ASSERT_MAIN_THREAD();
    std::array<int, MAX> units{};
    // Entries past the capacity stay 0.
    for (uint32_t i = 0; i < capacity_; ++i) units[i] = static_cast<int>(i);
    return units;
}

void TextureSlots::release() {
    BW_ASSERT_MAIN_THREAD();
    for (auto& slot : slots_) slot.reset();
    count_ = 0;
    // Dropping the kinds also drops their fillers and spans; batchKind() rebuilds a kind on its
    // next use.
    kinds_.clear();
}

}  // namespace bw
