// SPDX-License-Identifier: GPL-2.0-or-later
// put_image with arbitrary headers, pixel bytes, points, actions, viewports and array shapes in
// both graphics modes: it must draw or raise its error, never read or write out of bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/frame/frame.h"
#include "services/image/image.h"
#include "services/platform/machine.h"

namespace {

const vornake::ProgramRequirements needs{"put_image_fuzz", false, false, 0, true, false, 32};

// Mostly a pixel near the screen, sometimes any float (huge, negative, not a number).
float coordinate(FuzzedDataProvider& in, int extent) {
  if (in.ConsumeIntegralInRange<int>(0, 7) != 7) {
    const int v = in.ConsumeIntegralInRange<int>(0, extent + 16);  // the top end stands for -1 ... -9
    return static_cast<float>(v < extent + 8 ? v : extent + 7 - v);
  }
  return in.ConsumeFloatingPoint<float>();
}

}  // namespace

// Choices read from the input fall back to their ordinary case when the input runs out (the
// provider then gives the low end of each range), so short inputs still reach the drawing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool mode9 = in.ConsumeBool();
  const int width = mode9 ? 640 : 320, height = mode9 ? 350 : 200;

  const bool with_viewport = in.ConsumeBool();
  vornake::ViewportCorners corners{};
  corners.x1 = in.ConsumeIntegralInRange<std::int16_t>(0, static_cast<std::int16_t>(width - 1));
  corners.y1 = in.ConsumeIntegralInRange<std::int16_t>(0, static_cast<std::int16_t>(height - 1));
  corners.x2 = in.ConsumeIntegralInRange<std::int16_t>(0, static_cast<std::int16_t>(width - 1));
  corners.y2 = in.ConsumeIntegralInRange<std::int16_t>(0, static_cast<std::int16_t>(height - 1));
  const bool absolute = in.ConsumeBool();
  const float x = coordinate(in, width), y = coordinate(in, height);
  std::int16_t action = static_cast<std::int16_t>(in.ConsumeIntegralInRange<int>(0, 4) | (in.ConsumeBool() ? 0x80 : 0));
  if (in.ConsumeIntegralInRange<int>(0, 15) == 15) action = in.ConsumeIntegral<std::int16_t>();

  // The header: a size near the screen's, or any 32 bits.
  std::uint32_t header = in.ConsumeIntegral<std::uint32_t>();
  if (!in.ConsumeBool())
    header = static_cast<std::uint32_t>(in.ConsumeIntegralInRange<int>(0, width + 1)) |
             static_cast<std::uint32_t>(in.ConsumeIntegralInRange<int>(0, height + 1)) << 16;
  // The array: as large as the header asks, a little smaller or larger, or any size; its
  // descriptor may claim more elements than its storage has.
  vornake::ArrayDescriptor a;
  a.has_storage = in.ConsumeIntegralInRange<int>(0, 15) != 15;
  static constexpr std::uint16_t sizes[] = {1, 2, 4, 8};
  a.element_size = sizes[in.ConsumeIntegralInRange<int>(0, 3)];
  const std::uint32_t asked = vornake::image_bytes(header & 0xFFFF, header >> 16);
  const int delta = in.ConsumeIntegralInRange<int>(0, 18);  // 10 ... 18 stand for -1 ... -9
  std::int64_t length = static_cast<std::int64_t>(asked) + (delta <= 9 ? delta : 9 - delta);
  if (in.ConsumeIntegralInRange<int>(0, 7) == 7) length = in.ConsumeIntegralInRange<std::int64_t>(0, 70000);
  length = std::clamp<std::int64_t>(length, 0, vornake::max_array_bytes) / a.element_size * a.element_size;
  const bool honest = in.ConsumeIntegralInRange<int>(0, 7) != 7;
  const std::uint32_t claimed = in.ConsumeIntegralInRange<std::uint32_t>(0, 70000);
  const std::vector<std::uint8_t> pixels = in.ConsumeRemainingBytes<std::uint8_t>();
  a.storage.resize(static_cast<std::size_t>(length));
  for (std::size_t i = 0; i < a.storage.size(); ++i)
    a.storage[i] = i < 4 ? static_cast<std::uint8_t>(header >> (8 * i)) : pixels.empty() ? 0 : pixels[i % pixels.size()];
  a.count = honest ? static_cast<std::uint32_t>(length / a.element_size) : claimed;
  a.bounds = {vornake::ArrayBounds{0, static_cast<std::int16_t>(a.count > 0 ? (a.count - 1) & 0x7FFF : 0)}};

  vornake::pc::power_on(vornake::pc::MachineConfig{}, nullptr);
  vornake::run_program(needs, [&] {
    vornake::start_program();
    vornake::set_screen_mode(static_cast<std::int16_t>(mode9 ? 9 : 7));
    if (with_viewport) vornake::set_viewport(corners, absolute);
    vornake::put_image(x, y, a, action);
    vornake::end_program();
  });
  return 0;
}
