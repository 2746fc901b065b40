#pragma once
// The round "Run show on devices" button of the timeline tools bar: an outer ring in the colour of
// the bank that the devices will play (grey while no device can play), a dark disc inside it and
// the play picture on top. A click pushes the action that runs the show on the devices.
//
// Made and owned by the timeline tools bar; main thread only. The bank value belongs to the
// program (globPlayBank) and outlives the button.

#include "ui/ImgButton.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace bw {

class PlayBankButton : public ImgButton {
public:
    // The colour of each bank, 0 to 3 (shown to the user as 1 to 4).
    static constexpr std::array<kit::Color, 4> BANK_COLORS{kit::Color{1, 0, 0.71f}, kit::Color{0, 0.63f, 1},
                                                           kit::Color{0.1f, 0.9f, 0.11f},
                                                           kit::Color{1, 0.36f, 0}};
    static constexpr kit::Color DISABLED_COLOR{0.442f, 0.442f, 0.458f};

    // The bank colour, or the colour of bank 1 for a value out of range.
    static kit::Color bankColor(int32_t bank);

    PlayBankButton(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                   const std::atomic<int32_t>* playBank, const ButtonOptions& options);
    ~PlayBankButton() override = default;

    void update() override;
    void draw() override;
    // The ring's colour as it is drawn now.
    kit::Color ringColor() const;

private:
    const std::atomic<int32_t>* playBank;
    int32_t drawnBank = -1;
    bool drawnEnabled = true;
};

}  // namespace bw
