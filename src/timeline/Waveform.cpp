#include "timeline/Waveform.h"

#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Log.h"

#include <system_error>

namespace bw {

Waveform::Waveform() {
    KIT_LOG_INFO("Loading audio context");
}

void Waveform::play() {}
void Waveform::pause() {}
void Waveform::stop() {}

void Waveform::reset() {
    loading_ = false;
}

void Waveform::loadMusic(const std::filesystem::path& file, bool rememberFolder) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        postStatusMessage("Music loading cancelled.");
        return;
    }
    if (rememberFolder) globMusicDir = file.parent_path();
    // No decoder yet: tell the user rather than show a row that never fills.
    KIT_LOG_WARNING("Music playback is not available, file: " << file.string());
    postStatusMessage("Music playback is not available yet.");
}

}  // namespace bw
