// Turns the visible page into the picture a monitor would show: attributes through the
// palette registers, EGA colour numbers through the mode's colour reading (350-line or
// 200-line), text cells through the 8x14 ROM font. Hosts use this to show the model.
#pragma once
#include <cstdint>
#include <vector>

namespace vornake::pc {

struct RgbFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
};

// An EGA colour number (0-63) as red, green, blue in the 350-line or the 200-line reading.
std::uint32_t ega_colour_rgb(std::uint8_t colour, bool reading_200_line);

// The visible page at the mode's own resolution (640x350 for mode 10h and the 80-column text
// modes, 320x200 for mode 0Dh). `blink_phase_on` shows blinking characters and the cursor.
void render_visible_screen(RgbFrame& out, bool blink_phase_on = true);

}  // namespace vornake::pc
