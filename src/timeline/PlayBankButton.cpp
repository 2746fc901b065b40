/*
 * Draws the run button itself on top of ImgButton, which handles the input and pushes
 * ACTION_RUN_ON_DEVICES. update compares the atomic bank and the enabled flag with the values draw
 * last recorded. A change made elsewhere, such as another thread storing a new bank, therefore
 * marks the button dirty. The ring colour comes from bankColor, or DISABLED_COLOR while disabled.
 */
#include "timeline/PlayBankButton.h"

#include "core/ActionQueue.h"
#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/TextureIcon.h"

namespace bw {

namespace {
constexpr const char* RUN_IMAGE = "../resources/bPlay.png";
}

kit::Color PlayBankButton::bankColor(int32_t bank) {
    BW_ASSERT_MAIN_THREAD();
    // Out-of-range values, negative ones included, fall back to the first colour instead of
    // indexing past the array.
    if (bank < 0 || bank >= static_cast<int32_t>(BANK_COLORS.size())) return BANK_COLORS[0];
    return BANK_COLORS[static_cast<size_t>(bank)];
}

PlayBankButton::PlayBankButton(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                               const std::atomic<int32_t>* bank, const ButtonOptions& options)
    : ImgButton(parentRect, clipRect, ACTION_RUN_ON_DEVICES, offset, kit::loadResource(RUN_IMAGE), options),
      playBank(bank) {
    BW_ASSERT_MAIN_THREAD();
    if (icon) icon->setDisabledColor(DISABLED_COLOR);
}

kit::Color PlayBankButton::ringColor() const {
    BW_ASSERT_MAIN_THREAD();
    if (!enabled) return DISABLED_COLOR;
    // Without a bank pointer the button shows bank 0's colour.
    return bankColor(playBank ? playBank->load() : 0);
}

void PlayBankButton::update() {
    BW_ASSERT_MAIN_THREAD();
    ImgButton::update();
    const int32_t bank = playBank ? playBank->load() : 0;
    // drawnBank starts at -1, so the first update with any bank 0..3 marks the button dirty.
    if (bank != drawnBank || enabled != drawnEnabled) dirty = true;
}

void PlayBankButton::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    drawnBank = playBank ? playBank->load() : 0;
    drawnEnabled = enabled;
    const kit::vec2 c{(bounds.x1 + bounds.x2) * 0.5f, (bounds.y1 + bounds.y2) * 0.5f};
    // A 30 px wide button gives r = 15; the inner disc below has radius 13, leaving a 2 px
    // coloured ring.
    const float r = bounds.width() * 0.5f;
    Draw::fillCircle(c, r, kit::ColorA(ringColor(), 1));
    kit::ColorA inner{0, 0, 0, 1};
    if (pressed)
        inner = {0.2421f, 0.2421f, 0.2578f, 1};
    else if (hovered)
        inner = {0.159f, 0.159f, 0.159f, 1};
    Draw::fillCircle(c, r - 2, inner);
    if (icon) {
        // The icon sits 5 px inside the bounds on each side, shifted half a pixel to the right.
        const kit::Rect iconRect{bounds.x1 + 5 + 0.5f, bounds.y1 + 5, bounds.x2 - 5 + 0.5f, bounds.y2 - 5};
        icon->draw(iconRect, enabled, hovered);
    }
}

}  // namespace bw
