// SPDX-License-Identifier: GPL-2.0-or-later
// The title's line-art opening drawn unpaced (mode set, frame, 182 animation frames with
// their wipes, the 640-pair final fan), and one 640x350 screen turned into the RGB frame a
// host shows.
#include <benchmark/benchmark.h>

#include "services/display/display.h"
#include "services/frame/startup.h"
#include "services/platform/machine.h"
#include "services/platform/screen_render.h"
#include "title/title.h"

namespace {

void boot() {
  vornake::pc::power_on({}, nullptr);
  vornake::survey_machine();
  vornake::init_display();
}

void BM_TitleOpeningUnpaced(benchmark::State& state) {
  boot();
  for (auto _ : state) {
    vornake::title::TitleVariables v;
    vornake::title::line_art_opening(v);
    benchmark::DoNotOptimize(vornake::pc::machine.video.planes[0][1000]);
  }
  state.counters["frames/s"] = benchmark::Counter(183.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TitleOpeningUnpaced)->Unit(benchmark::kMillisecond);

void BM_RenderMode10hScreen(benchmark::State& state) {
  boot();
  vornake::title::TitleVariables v;
  vornake::title::line_art_opening(v);
  vornake::pc::RgbFrame frame;
  for (auto _ : state) {
    vornake::pc::render_visible_screen(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(BM_RenderMode10hScreen)->Unit(benchmark::kMicrosecond);

void BM_RenderTextScreen(benchmark::State& state) {
  boot();
  vornake::pc::RgbFrame frame;
  for (auto _ : state) {
    vornake::pc::render_visible_screen(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(BM_RenderTextScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
