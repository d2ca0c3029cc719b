// put_image with arbitrary headers, pixel bytes, points, actions, viewports and array shapes in
// both graphics modes: it must draw or raise its error, never read or write out of bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "services/display/display.h"
#include "services/display/viewport.h"
#include "services/frame/frame.h"
#include "services/image/image.h"
#include "services/platform/machine.h"

namespace {

const vornake::ProgramRequirements needs{"put_image_fuzz", false, false, 0, true, false, 32};

float coordinate(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return static_cast<float>(in.ConsumeIntegralInRange<int>(-40, 700));
  return in.ConsumeFloatingPoint<float>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::int16_t mode = in.ConsumeBool() ? 9 : 7;
  const bool with_viewport = in.ConsumeBool();
  vornake::ViewportCorners corners{};
  corners.x1 = in.ConsumeIntegralInRange<std::int16_t>(0, 639);
  corners.y1 = in.ConsumeIntegralInRange<std::int16_t>(0, 349);
  corners.x2 = in.ConsumeIntegralInRange<std::int16_t>(0, 639);
  corners.y2 = in.ConsumeIntegralInRange<std::int16_t>(0, 349);
  const bool absolute = in.ConsumeBool();
  const float x = coordinate(in), y = coordinate(in);
  std::int16_t action = in.ConsumeIntegral<std::int16_t>();
  if (in.ConsumeBool()) action = static_cast<std::int16_t>(in.ConsumeIntegralInRange<int>(0, 4) | (in.ConsumeBool() ? 0x80 : 0));

  // The array: its descriptor may claim more elements than its storage has.
  vornake::ArrayDescriptor a;
  a.has_storage = in.ConsumeBool() || in.ConsumeBool();
  static constexpr std::uint16_t sizes[] = {1, 2, 4, 8};
  a.element_size = sizes[in.ConsumeIntegralInRange<int>(0, 3)];
  const bool honest = in.ConsumeBool();
  const std::uint32_t claimed = in.ConsumeIntegralInRange<std::uint32_t>(0, 70000);
  std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
  if (bytes.size() >= 4 && bytes[0] & 1) bytes[1] = 0, bytes[3] = 0;  // small headers reach the drawing often
  if (bytes.size() > vornake::max_array_bytes) bytes.resize(vornake::max_array_bytes);
  a.count = honest ? static_cast<std::uint32_t>(bytes.size() / a.element_size) : claimed;
  if (honest) bytes.resize(a.count * a.element_size);
  a.storage = std::move(bytes);
  a.bounds = {vornake::ArrayBounds{0, static_cast<std::int16_t>(a.count > 0 ? (a.count - 1) & 0x7FFF : 0)}};

  vornake::pc::power_on(vornake::pc::MachineConfig{}, nullptr);
  vornake::run_program(needs, [&] {
    vornake::start_program();
    vornake::set_screen_mode(mode);
    if (with_viewport) vornake::set_viewport(corners, absolute);
    vornake::put_image(x, y, a, action);
    vornake::end_program();
  });
  return 0;
}
