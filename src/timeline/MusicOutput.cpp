/*
 * Wraps the kit's program-wide audio output in the MusicOutput interface: openDevice builds a
 * DeviceOutput that forwards every call unchanged to kit::audio::Output::get() and keeps only a
 * reference to it.
 */
#include "timeline/MusicOutput.h"

#include "kit/AudioOutput.h"

namespace bw {

namespace {

// The kit's one program-wide output, which lives until the process ends.
class DeviceOutput : public MusicOutput {
public:
    explicit DeviceOutput(kit::audio::Output& output) : output_(output) {}
    int sampleRate() const override { return output_.sampleRate(); }
    std::string deviceName() const override { return output_.deviceName(); }
    void add(std::shared_ptr<kit::audio::Player> player) override { output_.add(std::move(player)); }
    void removeAll() override { output_.removeAll(); }
    void setEnabled(bool enabled) override { output_.setEnabled(enabled); }
    bool enabled() const override { return output_.enabled(); }

private:
    // A reference, not ownership: each openDevice call makes a new wrapper, and every wrapper
    // refers to the same kit output.
    kit::audio::Output& output_;
};

}  // namespace

std::shared_ptr<MusicOutput> MusicOutput::openDevice() {
    return std::make_shared<DeviceOutput>(kit::audio::Output::get());
}

}  // namespace bw
