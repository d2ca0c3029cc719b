// SPDX-License-Identifier: GPL-2.0-or-later
// Our drawing, presenting and number reading beside what a program could have used instead,
// each pair in one process: the title opening (our planes against an Allegro 4 memory bitmap,
// SDL2's software renderer and a plain byte-per-pixel loop), one 640x350 frame to 32-bit
// pixels (against SDL_BlitSurface from 8 bits), and the title picture's 8001 numbers (against
// std::from_chars into double over the same text). bench/README.md holds the figures.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "bench/peers/allegro4_peer.h"
#include "bench/peers/opening_calls.h"
#include "bench/peers/sdl2_peer.h"
#include "hosts/common/host.h"
#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/files/files.h"
#include "services/files/number_store.h"
#include "services/frame/startup.h"
#include "services/platform/clock.h"
#include "services/platform/machine.h"
#include "services/platform/screen_render.h"
#include "title/title.h"

namespace {

using vornake::bench::DrawCall;
using vornake::bench::opening_calls;

// The native hosts' file services (folder listings) with no screen, sound or keys of their
// own: "Titel.dat" is opened as the title opens it under any native host.
class FilesOnlyHost final : public vornake::host::Host {
 public:
  void keyboard_idle() override {}
  void wait_until(vornake::pc::MachineTime until) override { vornake::pc::advance_clock_to(until); }
  void pace(vornake::pc::PacePoint) override {}
};

void boot(const std::string& folder = {}, vornake::pc::HostPort* host = nullptr) {
  vornake::pc::MachineConfig config;
  config.current_directory = folder;
  vornake::pc::power_on(config, host);
  vornake::survey_machine();
  vornake::init_display();
}

std::uint64_t plane_digest() {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto& plane : vornake::pc::machine.video.planes)
    for (std::size_t i = 0; i < 640 / 8 * 350; ++i) h = (h ^ plane[i]) * 1099511628211ull;
  return h;
}

// The calls replayed through our own drawing: the same planes as the title's opening itself
// shows that the list is the opening's work.
void replay_ours(const std::vector<DrawCall>& calls) {
  using namespace vornake;
  for (const DrawCall& c : calls) {
    const LinePoint a{static_cast<float>(c.x1), static_cast<float>(c.y1)};
    const LinePoint b{static_cast<float>(c.x2), static_cast<float>(c.y2)};
    switch (c.kind) {
      case DrawCall::clear: set_screen_mode(9); clear_screen(); break;
      case DrawCall::clip:
        set_viewport(ViewportCorners{static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                                     static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2)});
        break;
      case DrawCall::line: draw_line(a, b, c.colour); break;
      case DrawCall::box: draw_line(a, b, c.colour, LineShape::box); break;
      case DrawCall::filled_box: draw_line(a, b, c.colour, LineShape::filled_box); break;
    }
  }
}

bool calls_are_the_opening() {
  boot();
  vornake::title::TitleVariables v;
  vornake::title::line_art_opening(v);
  const std::uint64_t opening = plane_digest();
  boot();
  replay_ours(opening_calls().calls);
  return plane_digest() == opening;
}

// The plainest drawing there is: one byte per pixel, each segment clipped first (with our
// own clipping, so the pixels are ours), then Bresenham steps.
struct BytePerPixel {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 350);
  void line(int x1, int y1, int x2, int y2, std::uint8_t c) {
    const vornake::ClippedSegment s = vornake::clip_segment(x1, y1, x2, y2);
    if (!s.accepted) return;
    x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    for (int e = dx + dy;;) {
      pixels[static_cast<std::size_t>(y1 * 640 + x1)] = c;
      if (x1 == x2 && y1 == y2) return;
      const int e2 = 2 * e;
      if (e2 >= dy) e += dy, x1 += sx;
      if (e2 <= dx) e += dx, y1 += sy;
    }
  }
  void replay(const std::vector<DrawCall>& calls) {
    vornake::Viewport& v = vornake::viewport;  // the clip rectangle clip_segment reads
    int ox = 0, oy = 0;
    for (const DrawCall& c : calls) {
      const int x1 = c.x1 + ox, y1 = c.y1 + oy, x2 = c.x2 + ox, y2 = c.y2 + oy;
      switch (c.kind) {
        case DrawCall::clear: std::fill(pixels.begin(), pixels.end(), c.colour); break;
        case DrawCall::clip:
          ox = c.x1, oy = c.y1;
          v.left = static_cast<std::int16_t>(c.x1), v.top = static_cast<std::int16_t>(c.y1);
          v.right = static_cast<std::int16_t>(c.x2), v.bottom = static_cast<std::int16_t>(c.y2);
          break;
        case DrawCall::line: line(x1, y1, x2, y2, c.colour); break;
        case DrawCall::box:
          line(x1, y1, x2, y1, c.colour), line(x2, y1, x2, y2, c.colour);
          line(x1, y2, x2, y2, c.colour), line(x1, y1, x1, y2, c.colour);
          break;
        case DrawCall::filled_box:
          for (int y = std::max(y1, int{v.top}); y <= std::min(y2, int{v.bottom}); ++y)
            std::fill_n(pixels.begin() + y * 640 + std::max(x1, int{v.left}),
                        std::max(0, std::min(x2, int{v.right}) - std::max(x1, int{v.left}) + 1), c.colour);
          break;
      }
    }
  }
};

void opening_counters(benchmark::State& state) {
  state.counters["lines"] = opening_calls().lines;
  state.counters["wipes"] = opening_calls().wipes;
  state.counters["outlines"] = opening_calls().outlines;
}

void BM_Opening(benchmark::State& state, int peer) {
  const auto& calls = opening_calls().calls;
  switch (peer) {
    case 0: {
      if (!calls_are_the_opening()) {
        state.SkipWithError("the list of calls does not draw the title's opening");
        return;
      }
      boot();
      for (auto _ : state) {
        vornake::title::TitleVariables v;
        vornake::title::line_art_opening(v);
        benchmark::DoNotOptimize(vornake::pc::machine.video.planes[0][1000]);
      }
      break;
    }
    case 1:
      if (!vornake::bench::allegro4_start()) {
        state.SkipWithError("Allegro 4 does not start");
        return;
      }
      for (auto _ : state) {
        vornake::bench::allegro4_replay(calls);
        benchmark::DoNotOptimize(vornake::bench::allegro4_pixel(0, 0));
      }
      if (vornake::bench::allegro4_pixel(0, 0) != 2 || vornake::bench::allegro4_pixel(2, 100) != 3)
        state.SkipWithError("Allegro 4 did not draw the frame");
      break;
    case 2:
      if (!vornake::bench::sdl2_start()) {
        state.SkipWithError("SDL2's software renderer does not start");
        return;
      }
      for (auto _ : state) {
        vornake::bench::sdl2_replay(calls);
        benchmark::DoNotOptimize(vornake::bench::sdl2_pixel(0, 0));
      }
      if (vornake::bench::sdl2_pixel(0, 0) != 2 || vornake::bench::sdl2_pixel(2, 100) != 3)
        state.SkipWithError("SDL2 did not draw the frame");
      break;
    default: {
      boot();
      BytePerPixel canvas;
      for (auto _ : state) {
        canvas.replay(calls);
        benchmark::DoNotOptimize(canvas.pixels.data());
      }
      break;
    }
  }
  opening_counters(state);
}
BENCHMARK_CAPTURE(BM_Opening, ours, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Opening, allegro4, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Opening, sdl2, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Opening, byte_per_pixel, 3)->Unit(benchmark::kMillisecond);

// The screen the opening leaves, as a frame: ours from the planes, SDL's from the same
// attribute indices in an 8-bit surface.
void BM_Present(benchmark::State& state, int peer) {
  boot();
  vornake::title::TitleVariables v;
  vornake::title::line_art_opening(v);
  vornake::pc::RgbFrame frame;
  vornake::pc::render_visible_screen(frame);
  if (peer == 0) {
    for (auto _ : state) {
      vornake::pc::render_visible_screen(frame);
      benchmark::DoNotOptimize(frame.pixels.data());
    }
  } else if (peer == 1) {
    // Only the second stage: attribute indices to 32-bit pixels, the work SDL's blit does.
    vornake::pc::IndexFrame indices;
    vornake::pc::render_visible_indices(indices);
    const vornake::pc::ShownColours colours = vornake::pc::shown_colours();
    for (auto _ : state) {
      vornake::pc::colour_index_frame(indices, colours, frame);
      benchmark::DoNotOptimize(frame.pixels.data());
    }
  } else {
    vornake::pc::IndexFrame indices;
    vornake::pc::render_visible_indices(indices);
    const vornake::pc::ShownColours colours = vornake::pc::shown_colours();
    vornake::bench::sdl2_prepare_blit(indices.indices.data(), colours.data());
    for (auto _ : state) {
      vornake::bench::sdl2_blit();
      benchmark::ClobberMemory();
    }
    if (vornake::bench::sdl2_blitted_pixel(0, 0) != frame.pixels[0] ||
        vornake::bench::sdl2_blitted_pixel(320, 175) != frame.pixels[175 * 640 + 320])
      state.SkipWithError("SDL's blit shows other colours than ours");
  }
  state.SetItemsProcessed(state.iterations() * 640 * 350);
}
BENCHMARK_CAPTURE(BM_Present, ours, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Present, ours_recolour, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Present, sdl_blit, 2)->Unit(benchmark::kMicrosecond);

constexpr int picture_numbers = 8001;

const std::string& disk_folder() {
  static const std::string folder = std::string(VORNAKE_SOURCE_DIR) + "/disk";
  return folder;
}

// The title picture from the distribution disk, read as `title` reads it: through a native
// host (`ours`), and with no host, as the page and the tests read it, the folder listed by
// the standard library (`ours_no_host`).
void BM_TitelDat(benchmark::State& state, int peer) {
  std::vector<std::int32_t> as_int(picture_numbers);
  std::vector<double> as_double(picture_numbers);
  FilesOnlyHost host;
  if (peer == 0 || peer == 3) {
    boot(disk_folder(), peer == 0 ? &host : nullptr);
    vornake::reset_files();
    for (auto _ : state) {
      vornake::open_input(vornake::ByteString::literal("Titel.dat"), 1, 128);
      for (std::int32_t& n : as_int) n = vornake::store_rounded_int32(vornake::read_number(1));
      vornake::close_file(1);
      benchmark::DoNotOptimize(as_int.back());
    }
  } else if (peer == 2) {
    // Our part of the reading that is not numbers: opening the file through the drive (its
    // folder listed for the DOS name, the checks that keep a name inside the drive) and closing.
    boot(disk_folder(), &host);
    vornake::reset_files();
    for (auto _ : state) {
      vornake::open_input(vornake::ByteString::literal("Titel.dat"), 1, 128);
      vornake::close_file(1);
    }
  } else {
    std::ifstream in(disk_folder() + "/Titel.dat", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
      const char* p = text.data();
      const char* end = p + text.size();
      for (double& n : as_double) {
        p = std::from_chars(p, end, n).ptr;
        p += 2;  // CR LF
      }
      benchmark::DoNotOptimize(as_double.back());
    }
  }
  if (peer != 2) state.SetItemsProcessed(state.iterations() * picture_numbers);
  if (peer == 0 || peer == 2) boot();  // the host ends here: no later benchmark sees it
}
BENCHMARK_CAPTURE(BM_TitelDat, ours, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TitelDat, from_chars_double, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TitelDat, ours_open_and_close_only, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TitelDat, ours_no_host, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
