// SPDX-License-Identifier: GPL-2.0-or-later
// Live playback without the audio device itself: the host's thread hands new speaker events
// over, the audio thread renders them a fixed latency behind machine time, so that every
// event is known before its moment is rendered.
#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "hosts/common/audio_render.h"
#include "services/platform/machine.h"

namespace vornake::host {

class LiveSpeakerFeed {
 public:
  static constexpr double default_latency_seconds = 0.05;

  explicit LiveSpeakerFeed(bool speaker_filter, double latency_seconds = default_latency_seconds);

  // Host thread: machine time has reached `now`; hands over the events of `timeline` not yet
  // handed over. An event at `now` itself may still change, so it waits for the next call.
  void update(const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime now);
  // Host thread: the run is over at `now`; the rest plays out and the output fades to silence.
  void finish(const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime now);

  // Audio thread: the next `count` samples.
  void fill(float* out, std::size_t count);

  // Any thread: finish() was called and everything up to its time has been rendered.
  bool drained() const { return drained_.load(); }

  // Audio thread (and tests): machine time of the next sample, once playback has started.
  double render_time() const { return renderer_.time(); }
  std::uint64_t late_events() const { return renderer_.late_events(); }

 private:
  void hand_over(const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime now, bool all);

  const bool speaker_filter_;
  const double latency_;  // machine-time units

  std::mutex mutex_;
  std::vector<pc::SpeakerEvent> inbox_;  // guarded by mutex_
  double known_until_ = -1;              // guarded: events before this are all handed over
  bool finishing_ = false;               // guarded
  bool restart_ = false;                 // guarded: the machine was powered on again

  // Host thread only.
  std::size_t handed_ = 0;
  pc::MachineTime last_now_ = 0;

  // Audio thread only.
  SpeakerRenderer renderer_;
  std::vector<pc::SpeakerEvent> taken_;
  bool started_ = false;
  double drift_ = 0;  // smoothed distance ahead of the wanted position, machine-time units
  std::atomic<bool> drained_{false};
};

}  // namespace vornake::host
