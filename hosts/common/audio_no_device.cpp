// Stands in for the audio device when the build has no SDL: every run is silent, and the
// recording to a WAV file still works.
#if !defined(VORNAKE_SDL_AUDIO)
#include <iostream>

#include "hosts/common/audio_output.h"

namespace vornake::host {

std::unique_ptr<LiveAudio> open_live_audio(bool) {
  std::cerr << "audio: built without an audio device; running without sound\n";
  return nullptr;
}

}  // namespace vornake::host
#endif
