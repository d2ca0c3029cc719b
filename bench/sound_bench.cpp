// SPDX-License-Identifier: GPL-2.0-or-later
// How fast the speaker renderer turns the timeline into 48 kHz samples (items = samples).
#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/common/audio_live.h"
#include "hosts/common/audio_render.h"

namespace {

using vornake::host::SpeakerRenderer;
using vornake::pc::MachineTime;
using vornake::pc::SpeakerEvent;

// The fanfare as the note queue plays it: 200 tones of 3 sub-ticks, 50 Hz to 10 kHz.
std::vector<SpeakerEvent> fanfare() {
  std::vector<SpeakerEvent> t{{0, 36, true}};
  for (int k = 0; k < 200; ++k)
    t.push_back({static_cast<MachineTime>((1 + 3 * k) * 2048), static_cast<std::uint16_t>(1193182 / (50 * (k + 1))), true});
  t.push_back({601 * 2048, 36, true});
  t.push_back({640 * 2048, 36, false});
  return t;
}

void BM_RenderFanfare(benchmark::State& state) {
  const auto timeline = fanfare();
  const bool filter = state.range(0) != 0;
  std::vector<float> out(static_cast<std::size_t>(640.0 * 2048 / vornake::host::nominal_units_per_sample));
  for (auto _ : state) {
    SpeakerRenderer r(filter);
    for (const auto& e : timeline) r.add(e);
    r.render(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_RenderFanfare)->Arg(0)->Arg(1);

// A held tone, by divisor: 10 kHz (119), 440 Hz (2711), and the silent idle divisor 36.
void BM_RenderHeldTone(benchmark::State& state) {
  SpeakerRenderer r(false);
  r.add({0, static_cast<std::uint16_t>(state.range(0)), true});
  std::vector<float> out(4800);
  for (auto _ : state) {
    r.render(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_RenderHeldTone)->Arg(119)->Arg(2711)->Arg(36);

// One device callback of 512 samples, with the host handing over events between callbacks.
void BM_LiveCallback(benchmark::State& state) {
  vornake::host::LiveSpeakerFeed feed(false);
  std::vector<SpeakerEvent> timeline;
  std::vector<float> out(512);
  MachineTime now = 0;
  int k = 0;
  for (auto _ : state) {
    now += 12729;  // 512 samples of machine time
    timeline.push_back({now, static_cast<std::uint16_t>(119 + (k++ % 400) * 50), true});
    feed.update(timeline, now);
    feed.fill(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_LiveCallback);

}  // namespace
