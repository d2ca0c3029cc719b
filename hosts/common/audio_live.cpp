// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/audio_live.h"

#include <algorithm>
#include <cmath>

namespace vornake::host {
namespace {

constexpr double units_per_second = pc::timer_input_hz;
// Further behind than this (the host ran ahead of the real clock, or stalled and caught up):
// skip forward instead of catching up slowly.
constexpr double resync_seconds = 0.15;
// Within this of the wanted latency nothing is corrected; beyond it the playback rate is
// nudged by at most 0.1 %, far below what the ear hears as pitch.
constexpr double deadband_seconds = 0.012;
constexpr double largest_rate_nudge = 0.001;
constexpr double drift_smoothing_seconds = 0.5;

}  // namespace

LiveSpeakerFeed::LiveSpeakerFeed(bool speaker_filter, double latency_seconds)
    : speaker_filter_(speaker_filter), latency_(latency_seconds * units_per_second), renderer_(speaker_filter) {
  taken_.reserve(256);
}

void LiveSpeakerFeed::hand_over(const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime now, bool all) {
  bool restart = false;
  if (timeline.size() < handed_ || now < last_now_) {  // powered on again: a new timeline
    handed_ = 0;
    restart = true;
  }
  last_now_ = now;
  std::size_t end = handed_;
  while (end < timeline.size() && (all || timeline[end].time < now)) ++end;
  const std::lock_guard lock(mutex_);
  if (restart) {
    inbox_.clear();
    restart_ = true;
  }
  inbox_.insert(inbox_.end(), timeline.begin() + static_cast<std::ptrdiff_t>(handed_),
                timeline.begin() + static_cast<std::ptrdiff_t>(end));
  handed_ = end;
  known_until_ = static_cast<double>(now);
}

void LiveSpeakerFeed::update(const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime now) {
  hand_over(timeline, now, false);
}

void LiveSpeakerFeed::finish(const std::vector<pc::SpeakerEvent>& timeline, pc::MachineTime now) {
  hand_over(timeline, now, true);
  const std::lock_guard lock(mutex_);
  inbox_.push_back({now, 0, false});  // whatever the speaker did, it falls silent at the end
  finishing_ = true;
}

void LiveSpeakerFeed::fill(float* out, std::size_t count) {
  double known;
  bool finishing;
  {
    const std::lock_guard lock(mutex_);
    taken_.swap(inbox_);
    known = known_until_;
    finishing = finishing_;
    if (restart_) {
      restart_ = false;
      started_ = false;
      renderer_ = SpeakerRenderer(speaker_filter_);
    }
  }
  for (const pc::SpeakerEvent& e : taken_) renderer_.add(e);
  taken_.clear();

  if (!started_) {
    if (known < 0) {
      std::fill(out, out + count, 0.0f);
      return;
    }
    renderer_.jump_to(known - latency_);
    started_ = true;
    drift_ = 0;
  }

  double units_per_sample = nominal_units_per_sample;
  if (!finishing) {
    const double ahead = renderer_.time() - (known - latency_);
    if (ahead < -resync_seconds * units_per_second) {
      renderer_.jump_to(known - latency_);
      drift_ = 0;
    } else if (ahead <= latency_) {
      // (Further ahead, the output has passed everything known: the host has stalled, and
      // there is nothing to steer by until it comes back.)
      const double block_seconds = static_cast<double>(count) / audio_sample_rate;
      drift_ += (ahead - drift_) * std::min(1.0, block_seconds / drift_smoothing_seconds);
      const double deadband = deadband_seconds * units_per_second;
      if (std::abs(drift_) > deadband) {
        // Ahead: play slower, so machine time draws away; behind: faster.
        const double excess = drift_ - std::copysign(deadband, drift_);
        const double nudge = std::clamp(-excess / (2.0 * units_per_second), -largest_rate_nudge, largest_rate_nudge);
        units_per_sample *= 1 + nudge;
      }
    }
  }
  renderer_.render(out, count, units_per_sample);
  if (finishing && renderer_.time() >= known && renderer_.silent()) drained_ = true;
}

}  // namespace vornake::host
