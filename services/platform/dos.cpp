// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/dos.h"

#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake::pc {

int dos_major_version() { return machine.dos.major_version; }

const std::vector<std::string>& dos_environment() { return machine.dos.environment; }

void dos_print_string(std::string_view text) {
  machine.dos.console_output.append(text);
  const BiosModeGeometry& g = current_geometry();
  const std::uint8_t page = machine.video.active_page;
  for (const char ch : text) {
    const std::uint16_t at = video_cursor_position(page);
    int row = at >> 8, column = at & 0xFF;
    video_write_char(static_cast<std::uint8_t>(ch), 0x07, page, 1);
    if (++column >= g.columns) {
      column = 0;
      if (++row >= g.rows) {
        video_scroll_up(1, 0x07, 0, 0, g.rows - 1, g.columns - 1);
        row = g.rows - 1;
      }
    }
    video_set_cursor_position(page, row, column);
  }
}

const std::string& dos_console_output() { return machine.dos.console_output; }

}  // namespace vornake::pc
