#include "timeline/Waveform.h"

namespace bw {

void Waveform::play() {}
void Waveform::pause() {}
void Waveform::stop() {}

}  // namespace bw
