#pragma once
// The one-line status text of the KX2 configurator: plays back the texts of the prop's
// ConfigMessageQueue, each for at least SHOW_TIME seconds, one after the other, blank when the queue
// is empty.
//
// Owned by the configurator's parameters page; shares the queue with the prop's settings, which post
// to it from their worker threads (the queue locks itself). Main thread only.

#include <functional>
#include <memory>

#include "comm/ConfigMessageQueue.h"
#include "kit/ThreadCheck.h"
#include "ui/UiComponent.h"

namespace bw {

class ConfigStatusIndicator : public UiComponent {
public:
    static constexpr float WIDTH = 150;
    static constexpr float HEIGHT = 15;
    static constexpr double SHOW_TIME = 1.0;
    using Clock = std::function<double()>;  // seconds

    // An empty clock reads the application clock.
    ConfigStatusIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                          std::shared_ptr<ConfigMessageQueue> messages, int horizontalAlign = ALIGN_LEFT,
                          int verticalAlign = ALIGN_TOP, Clock clock = {});
    ~ConfigStatusIndicator() override = default;

    void update() override;
    void draw() override;
    void resize() override;
    bool needsRedraw() override;

    // The text shown now; "" when none.
    std::string getShownText() const { return BW_ON_MAIN_THREAD(messages->front()); }

private:
    std::shared_ptr<ConfigMessageQueue> messages;
    Clock clock;
    double lastChange;
};

}  // namespace bw
