#include "ui/QuadBatch.h"

#include <algorithm>

namespace bw {
namespace {

void replaceFirst(std::string& text, std::string_view key, const std::string& value) {
    if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
}

}  // namespace

std::vector<uint32_t> makeQuadIndices(uint32_t quads) {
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
        for (auto at = body.find("{i}"); at != std::string::npos; at = body.find("{i}", at + slot.size()))
            body.replace(at, 3, slot);
        cases += "case " + slot + ": " + body + " break;\n";
    }
    replaceFirst(source, "{SAMPLING}", cases);
    return source;
}

void TextureSlots::setCapacity(int units) {
    capacity_ = static_cast<uint32_t>(std::clamp(units, 1, static_cast<int>(MAX)));
}

uint32_t TextureSlots::find(const kit::gl::TextureRef& texture) const {
    for (uint32_t i = 0; i < count_; ++i)
        if (slots_[i] == texture) return i + 1;
    return 0;
}

uint32_t TextureSlots::add(const kit::gl::TextureRef& texture) {
    slots_[count_] = texture;
    return ++count_;
}

void TextureSlots::bindAll() const {
    for (uint32_t i = 0; i < count_; ++i) slots_[i]->bind(static_cast<int>(i));
}

void TextureSlots::unbindAll() const {
    for (uint32_t i = count_; i-- > 0;) kit::gl::Texture::unbind(static_cast<int>(i));
}

std::array<int, TextureSlots::MAX> TextureSlots::units() const {
    std::array<int, MAX> units{};
    for (uint32_t i = 0; i < capacity_; ++i) units[i] = static_cast<int>(i);
    return units;
}

void TextureSlots::release() {
    for (auto& slot : slots_) slot.reset();
    count_ = 0;
}

}  // namespace bw
