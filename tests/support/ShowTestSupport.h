#pragma once
// Helpers of the show compiler tests: a light element whose pattern, column time, spacing and Zeq
// lines are plain fields (so a test states exactly what the compilers receive), tracks and groups
// made from such elements, and a fixture that sets the show range and collects status messages.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "model/AbstractElement.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "support/StatusTexts.h"

namespace bw::test {

class ShowTestElement : public AbstractElement {
public:
    ShowTestElement(int32_t start, int32_t end, ElementType kind = ElementType::Dots)
        : AbstractElement(kind) {
        startTime = start;
        endTime = end;
        freshCopy = false;
    }

    static std::shared_ptr<ShowTestElement> make(int32_t start, int32_t end) {
        return std::make_shared<ShowTestElement>(start, end);
    }

    // Without a pattern set, renderPattern gives `width` columns of `color`, the prop's resolution high.
    std::optional<kit::Surface> pattern;
    int width = 4;
    kit::Surface::Pixel color{255, 0, 0, 255};
    double columnMicros = 1000;  // us, what the element asks for
    // Replaces the Zeq lines when set; a text beginning "throw" makes getZeqText throw.
    std::optional<std::string> zeqText;
    // Called at the start of every renderPattern (clones share it): lets a test hold a worker inside a
    // generation.
    std::function<void()> onRender;

    std::shared_ptr<AbstractElement> clone() const override {
        return std::shared_ptr<ShowTestElement>(new ShowTestElement(*this));
    }
    kit::gl::TextureRef getTexture() override { return nullptr; }
    kit::Surface renderPattern(const DeviceType& d) override {
        if (onRender) onRender();
        if (pattern) return *pattern;
        kit::Surface s(width, d.resolution, false);
        s.fill(color);
        return s;
    }
    // A comment naming the span (so tests see where the writer placed the element) and a colour line.
    std::string getZeqText(const std::string& channel) override {
        if (zeqText) {
            if (zeqText->rfind("throw", 0) == 0) throw std::runtime_error(*zeqText);
            return *zeqText;
        }
        return "# e " + std::to_string(startTime) + "-" + std::to_string(endTime) + "\n" +
               std::to_string(startTime) + "ms: setrgb " + channel + " 0ms > 255, 0, 0\n";
    }
    double getPatternWidth(const DeviceType&) override { return width; }
    double getScaleMicros(const DeviceType&) override { return columnMicros; }

private:
    ShowTestElement(const ShowTestElement& other) = default;
};

class ShowTest : public ::testing::Test {
protected:
    using Elements = std::vector<std::shared_ptr<AbstractElement>>;

    void SetUp() override {
        setShowRange(0, 10000);
        globSeqRepeat = false;
        globStatusMessageQueue.drain();
    }
    void TearDown() override {
        globShowStart = 0;
        globShowEnd = 0;
        globSeqRepeat = false;
        globStatusMessageQueue.drain();
    }

    static void setShowRange(int32_t start, int32_t end) {
        globShowStart = start;
        globShowEnd = end;
    }
    // The texts posted since the last call.
    static std::vector<std::string> takeMessages() { return test::takeStatusTexts(); }

    // The track holds clones of the elements, which must already be in time order without overlap.
    std::shared_ptr<Track> makeTrack(const Elements& elements, const DeviceType& type = DeviceType(136)) {
        auto track = std::make_shared<Track>(&area_, &viewport_, 0.0f);
        track->setDeviceType(type);
        track->setElementCopies(elements);
        return track;
    }
    std::shared_ptr<TrackGroup> makeGroup(const std::string& name,
                                          const std::vector<std::shared_ptr<Track>>& tracks,
                                          const DeviceType& type = DeviceType(136)) {
        auto group = std::make_shared<TrackGroup>(&area_, &viewport_);
        group->setName(name);
        group->addTracks(tracks);
        group->setDeviceType(type);
        return group;
    }

    kit::Rect area_{0, 0, 2000, 800};
    kit::Rect viewport_{0, 0, 2000, 800};
};

}  // namespace bw::test
