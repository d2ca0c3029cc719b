// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/display/display.h"

#include "services/display/viewport.h"
#include "services/frame/frame.h"
#include "services/frame/machine_profile.h"
#include "services/platform/video_bios.h"
#include "services/text/text.h"

namespace vornake {

DisplayState display;

namespace {

void load_palette_table() {
  std::array<std::uint8_t, 17> regs{};
  for (int i = 0; i < 16; ++i) regs[i] = display.palette.registers[i];
  regs[16] = display.palette.overscan;
  pc::video_load_palette(regs);
}

int highest_page_for(const pc::BiosModeGeometry& g) {
  if (g.mode == 0x0D) return static_cast<int>(ega_memory_kb() / 32) - 1;  // 64 KB: 0-1 ... 256 KB: 0-7
  if (g.mode == 0x10) return ega_memory_kb() >= 256 ? 1 : 0;
  if (g.monochrome) return 0;
  return g.columns == 40 ? 7 : 3;
}

// Step 5 of a mode change, also done when the mode was already set.
void make_mode_current(std::uint8_t bios_mode) {
  display.current = mode_info_for(bios_mode);
  reset_viewport();
  display.draw_colour = static_cast<std::uint8_t>(display.current.highest_attribute);
  display.text_colour = static_cast<std::uint8_t>(display.current.highest_attribute);
  if (display.current.graphics) hide_hardware_cursor();
}

bool adapter_provides(std::uint8_t bios_mode) {
  if (bios_mode == 0x0D || bios_mode == 0x10) return is_colour_ega();
  if (bios_mode == 0x07) return machine_profile.adapter == AdapterClass::monochrome ||
                                machine_profile.adapter == AdapterClass::hercules ||
                                machine_profile.adapter == AdapterClass::ega_mono;
  return machine_profile.adapter == AdapterClass::cga || machine_profile.adapter == AdapterClass::ega_colour;
}

bool is_monochrome_adapter() {
  return machine_profile.adapter == AdapterClass::monochrome || machine_profile.adapter == AdapterClass::hercules ||
         machine_profile.adapter == AdapterClass::ega_mono;
}

}  // namespace

ModeInfo mode_info_for(std::uint8_t bios_mode) {
  const pc::BiosModeGeometry* found = pc::bios_mode_geometry(bios_mode);
  const pc::BiosModeGeometry& g = found ? *found : *pc::bios_mode_geometry(3);
  ModeInfo m{};
  m.bios_mode = g.mode;
  m.graphics = g.graphics;
  m.screen_mode = g.mode == 0x0D ? 7 : g.mode == 0x10 ? 9 : 0;
  m.width = g.width;
  m.height = g.height;
  m.columns = g.columns;
  m.rows = g.rows;
  m.cell_height = g.cell_height;
  m.highest_attribute = (g.mode == 0x10 && ega_memory_kb() <= 64) ? 3 : 15;
  m.highest_page = highest_page_for(g);
  m.reading_200_line = g.reading_200_line;
  return m;
}

Palette default_palette() {
  if (machine_profile.adapter == AdapterClass::ega_mono)
    return {{0x00, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x00, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A}, 0x00};
  return {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F}, 0x00};
}

void set_screen_mode(Arg16 mode, Arg16 colour_switch, Arg16 active_page, Arg16 visible_page) {
  const int wanted = mode ? *mode : display.current.screen_mode;
  const int colour = colour_switch ? *colour_switch : 0;
  std::uint8_t bios_mode;
  switch (wanted) {
    case 7: bios_mode = 0x0D; break;
    case 9: bios_mode = 0x10; break;
    case 0:
      if (is_monochrome_adapter()) {
        bios_mode = 0x07;
      } else {
        bios_mode = static_cast<std::uint8_t>((display.current.columns == 40 ? 0 : 2) + (colour != 0 ? 1 : 0));
      }
      break;
    default: raise_error(5);  // modes this display does not provide
  }
  if (bios_mode != display.current.bios_mode) {
    if (!adapter_provides(bios_mode)) raise_error(5);
    pc::video_set_mode(bios_mode);
    display.text_attribute = 7;
    display.border_colour = 0;
    display.active_page = 0;
    display.visible_page = 0;
    pc::video_set_active_page(0);
    display.cursor = TextCursor{1, 1};
  }
  make_mode_current(bios_mode);
  bool pages_changed = false;
  if (active_page) {
    if (static_cast<std::uint16_t>(*active_page) > display.current.highest_page) raise_error(5);
    display.active_page = display.visible_page = static_cast<std::uint8_t>(*active_page);
    pages_changed = true;
  }
  if (visible_page) {
    if (static_cast<std::uint16_t>(*visible_page) > display.current.highest_page) raise_error(5);
    display.visible_page = static_cast<std::uint8_t>(*visible_page);
    pages_changed = true;
  }
  if (pages_changed) {
    pc::video_set_active_page(display.active_page);
    pc::video_set_visible_page(display.visible_page);
    store_cursor();
  }
}

void set_colour(Arg16 foreground, Arg16 background, Arg16 border) {
  if (!display.current.graphics) {
    if (foreground) {
      const auto f = static_cast<std::uint16_t>(*foreground);
      if (f > 31) raise_error(5);
      display.text_attribute = static_cast<std::uint8_t>((display.text_attribute & 0x70) | (f & 15) | (f >= 16 ? 0x80 : 0));
    }
    if (background) {
      const auto b = static_cast<std::uint16_t>(*background);
      if (b > 15) raise_error(5);
      display.text_attribute = static_cast<std::uint8_t>((display.text_attribute & 0x8F) | (b & 7) << 4);
    }
    if (border) {
      const auto c = static_cast<std::uint16_t>(*border);
      if (c > 15) raise_error(5);
      display.border_colour = static_cast<std::uint8_t>(c);
      pc::video_set_border(display.border_colour);
    }
    return;
  }
  const int highest = display.current.highest_attribute;
  if (foreground) {
    display.draw_colour = static_cast<std::uint8_t>(*foreground & highest);
    display.text_colour = display.draw_colour;
  }
  if (background) {
    display.palette.registers[0] = static_cast<std::uint8_t>(*background & 63);
    display.palette.overscan = 0;
    load_palette_table();
  }
  if (border) display.text_colour = static_cast<std::uint8_t>(*border & highest);
}

void clear_screen() {
  if (!display.current.graphics) {
    pc::video_scroll_up(0, display.text_attribute, 0, 0, display.current.rows - 1, display.current.columns - 1);
  } else {
    fill_rect(viewport.left, viewport.top, viewport.right, viewport.bottom, 0);
    centre_last_point();
  }
  display.cursor = TextCursor{1, 1};
  store_cursor();
}

void init_display() {
  display = DisplayState{};
  display.text_attribute = 7;
  display.border_colour = 0;
  display.start_mode = pc::video_get_mode();
  display.active_page = pc::video_active_page();
  display.visible_page = pc::video_visible_page();
  make_mode_current(display.start_mode);
  display.palette = default_palette();
  if (is_ega_class()) load_palette_table();
  init_text_cursor();
}

void restore_display() {
  if (is_ega_class()) {
    display.palette = default_palette();
    load_palette_table();
  }
  restore_hardware_cursor();
  if (pc::video_get_mode() != display.start_mode) {
    pc::video_set_mode(display.start_mode);
    display.current = mode_info_for(display.start_mode);
    display.active_page = display.visible_page = 0;
  }
}

}  // namespace vornake
