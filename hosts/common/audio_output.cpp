// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's whole run as a WAV file: 48 kHz, 16-bit, mono.
#include "hosts/common/audio_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <string>
#include <stdexcept>

#include "hosts/common/audio_render.h"
#include "hosts/common/output_file.h"
#include "hosts/common/path_checks.h"
#include "services/platform/clock.h"

namespace vornake::host {
namespace {

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

void write_speaker_wav(const std::string& path, const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime end,
                       bool speaker_filter) {
  // The samples whose time lies before `end`.
  const std::uint64_t samples = (end * audio_sample_rate + pc::timer_input_hz - 1) / pc::timer_input_hz;
  if (samples > (0xFFFFFFFFu - 36) / 2) throw std::runtime_error("the recording is too long for a WAV file");
  const auto data_bytes = static_cast<std::uint32_t>(samples * 2);

  // Written beside its name and put in place when complete: a WAV whose header promises more
  // than it holds never takes the name.
  OutputFile file(path);
  constexpr const char* removed = "; the incomplete recording was removed";
  auto write = [&](const char* bytes, std::size_t count) {
    if (std::fwrite(bytes, 1, count, file.stream()) != count)
      throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno) + removed);
  };
  std::string out = "RIFF";
  put32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, audio_sample_rate);
  put32(out, audio_sample_rate * 2);
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, data_bytes);
  write(out.data(), out.size());

  SpeakerRenderer renderer(speaker_filter);
  for (const pc::SpeakerEvent& e : timeline)
    if (e.time < end) renderer.add(e);
  std::vector<float> block(4096);
  std::vector<char> bytes(block.size() * 2);
  for (std::uint64_t done = 0; done < samples;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), samples - done));
    renderer.render(block.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = static_cast<std::uint16_t>(to_pcm16(block[i]));
      bytes[2 * i] = static_cast<char>(v & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    write(bytes.data(), 2 * n);
    done += n;
  }
  try {
    file.commit();
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what() + std::string(removed));
  }
}

void record_speaker_if_asked(const std::string& path, bool speaker_filter, [[maybe_unused]] const char* host_name) {
  if (path.empty()) return;
  try {
    write_speaker_wav(path, pc::machine.timer.speaker_timeline, pc::machine_now(), speaker_filter);
  } catch (const std::exception& e) {
    report_output_failure(std::string("--record-audio: ") + e.what());
  }
}

}  // namespace vornake::host
