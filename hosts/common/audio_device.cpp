// SPDX-License-Identifier: GPL-2.0-or-later
// Live playback on the audio device through SDL's audio subsystem, opened on its own so that
// hosts without an SDL window can use it too. Built when SDL is there; otherwise
// audio_no_device.cpp stands in.
#if defined(VORNAKE_SDL_AUDIO)
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "hosts/common/audio_live.h"
#include "hosts/common/audio_output.h"
#include "hosts/common/host_modules.h"

namespace vornake::host {
namespace {

constexpr int device_buffer_samples = 512;  // about 11 ms at 48 kHz

// ALSA writes a dozen lines of its own to standard error while SDL probes for a card that is
// not there. Its library takes a process-wide error handler; one that says nothing keeps
// standard error to our one notice (SDL's error text still says what went wrong). The library
// stays loaded, so the handler is still in place when SDL loads it in turn. Without ALSA there
// is nothing to quieten.
void quiet_alsa_messages(const char*, int, const char*, int, const char*, ...) {}

void quieten_alsa() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  static const bool done = [] {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return false;
    auto* set_handler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(&quiet_alsa_messages);
    return true;
  }();
  (void)done;
}

class DeviceAudio final : public LiveAudio {
 public:
  explicit DeviceAudio(bool speaker_filter) : feed_(speaker_filter) { scratch_.resize(device_buffer_samples * 4); }
  ~DeviceAudio() override { close(); }

  bool open() {
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(audio_sample_rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = device_buffer_samples;
    want.callback = &DeviceAudio::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if it must
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void update(pc::MachineTime now) override { feed_.update(pc::machine.timer.speaker_timeline, now); }

  void finish(pc::MachineTime now) override {
    if (device_ == 0) return;
    feed_.finish(pc::machine.timer.speaker_timeline, now);
    // The latency and the fade-out, plus a generous margin for a slow device.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!feed_.drained() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    close();
  }

 private:
  static void callback(void* self, Uint8* stream, int length) {
    auto& audio = *static_cast<DeviceAudio*>(self);
    auto* out = reinterpret_cast<Sint16*>(stream);
    auto samples = static_cast<std::size_t>(length) / sizeof(Sint16);
    while (samples > 0) {
      const std::size_t n = std::min(samples, audio.scratch_.size());
      audio.feed_.fill(audio.scratch_.data(), n);
      for (std::size_t i = 0; i < n; ++i) out[i] = to_pcm16(audio.scratch_[i]);
      out += n;
      samples -= n;
    }
  }

  void close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  LiveSpeakerFeed feed_;
  std::vector<float> scratch_;  // audio thread only
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

}  // namespace vornake::host

vornake::host::LiveAudio* vornake_open_device_audio(bool speaker_filter) {
  using namespace vornake::host;
  quieten_alsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::cerr << "audio: no audio device (" << SDL_GetError() << "); running without sound\n";
    return nullptr;
  }
  auto audio = std::make_unique<DeviceAudio>(speaker_filter);
  if (!audio->open()) {
    std::cerr << "audio: cannot open the audio device (" << SDL_GetError() << "); running without sound\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return audio.release();
}
#endif
