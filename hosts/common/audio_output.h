// SPDX-License-Identifier: GPL-2.0-or-later
// Turning the speaker timeline into sound: a WAV file, or the audio device.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "services/platform/machine.h"

namespace vornake::host {

// Writes the speaker's output from machine time 0 to `end` as a WAV file.
void write_speaker_wav(const std::string& path, const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime end,
                       bool speaker_filter);

// At the end of a run: writes the WAV file that --record-audio asked for, if it did; a
// failure is reported as an output failure (path_checks.h), which decides the exit status.
void record_speaker_if_asked(const std::string& path, bool speaker_filter, const char* host_name);

// Plays the speaker timeline on the audio device while the program runs. Hosts whose machine
// time follows the real clock call update() at every turn.
class LiveAudio {
 public:
  virtual ~LiveAudio() = default;
  virtual void update(pc::MachineTime now) = 0;
  virtual void finish(pc::MachineTime now) = 0;  // lets what is queued play out, then closes
};

// nullptr (with a one-line notice on standard error) when no audio device can be opened.
std::unique_ptr<LiveAudio> open_live_audio(bool speaker_filter);

}  // namespace vornake::host
