// SPDX-License-Identifier: GPL-2.0-or-later
// put_image of the full 320x200 title picture (32004 bytes, 32000 plane-byte writes).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "services/display/display.h"
#include "services/frame/frame.h"
#include "services/image/image.h"
#include "services/platform/machine.h"

namespace {

// The committed title picture in an array of 8001 elements.
vornake::ArrayDescriptor title_picture() {
  vornake::ArrayDescriptor a = vornake::dimension_array(0, 8000, 4);
  std::ifstream in(std::string(VORNAKE_SOURCE_DIR) + "/disk/Titel.dat", std::ios::binary);
  std::string line;
  for (std::int16_t i = 0; i <= 8000 && std::getline(in, line); ++i)
    vornake::store_int32(vornake::array_element(a, i), static_cast<std::int32_t>(std::stoll(line)));
  return a;
}

template <vornake::PutAction action>
void BM_PutFullScreenPicture(benchmark::State& state) {
  static const vornake::ProgramRequirements needs{"bench", false, false, 0, true, false, 32};
  vornake::pc::power_on(vornake::pc::MachineConfig{}, nullptr);
  const vornake::ArrayDescriptor picture = title_picture();
  vornake::run_program(needs, [&] {
    vornake::start_program();
    vornake::set_screen_mode(7);
    for (auto _ : state) {
      vornake::put_image(0, 0, picture, action);
      benchmark::ClobberMemory();
    }
    vornake::end_program();
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 32004);
}
BENCHMARK(BM_PutFullScreenPicture<vornake::PutAction::xor_>);
BENCHMARK(BM_PutFullScreenPicture<vornake::PutAction::inverted_replace>);

// A 10-pixel image at x = 3: two partial screen bytes per plane row.
void BM_PutSmallUnalignedImage(benchmark::State& state) {
  static const vornake::ProgramRequirements needs{"bench", false, false, 0, true, false, 32};
  vornake::pc::power_on(vornake::pc::MachineConfig{}, nullptr);
  vornake::ArrayDescriptor image = vornake::dimension_array(0, 20, 4);  // 84 bytes: the header and 10 rows of 4 x 2 bytes
  image.storage[0] = 10;
  image.storage[2] = 10;
  vornake::run_program(needs, [&] {
    vornake::start_program();
    vornake::set_screen_mode(7);
    for (auto _ : state) vornake::put_image(3, 0, image, vornake::PutAction::xor_);
    vornake::end_program();
  });
}
BENCHMARK(BM_PutSmallUnalignedImage);

}  // namespace
