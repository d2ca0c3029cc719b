// First form: no sound is produced yet.
#include "hosts/common/audio_output.h"

namespace vornake::host {
void write_speaker_wav(const std::string&, const std::vector<pc::SpeakerEvent>&, pc::MachineTime, bool) {}
std::unique_ptr<LiveAudio> open_live_audio(bool) { return nullptr; }
}  // namespace vornake::host
