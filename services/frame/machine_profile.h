// SPDX-License-Identifier: GPL-2.0-or-later
// What start-up found out about the machine, and what each program needs of it.
#pragma once
#include <cstdint>

namespace vornake {

enum class AdapterClass : std::uint8_t {
  monochrome,  // plain monochrome display adapter
  hercules,
  cga,         // colour graphics adapter, or any colour adapter taken as one
  ega_colour,  // EGA (or a VGA answering as one) on a colour monitor
  ega_mono,    // EGA on a monochrome monitor
};

struct MachineProfile {
  std::uint8_t dos_major = 5;
  bool cpu_286_or_later = true;
  bool coprocessor = true;
  AdapterClass adapter = AdapterClass::ega_colour;
  bool vga_class = true;           // VGA/MCGA, which may combine with EGA
  std::uint8_t ega_memory_code = 3;  // 0..3: 64, 128, 192, 256 KB
  bool snow_avoidance = false;
  std::uint8_t start_mode = 3;
  std::uint16_t start_cursor_shape = 0x0607;
};

extern MachineProfile machine_profile;

inline unsigned ega_memory_kb() { return (machine_profile.ega_memory_code + 1u) * 64u; }
inline bool is_colour_ega() { return machine_profile.adapter == AdapterClass::ega_colour; }
inline bool is_ega_class() {
  return machine_profile.adapter == AdapterClass::ega_colour || machine_profile.adapter == AdapterClass::ega_mono;
}

struct ProgramRequirements {
  const char* name;
  bool needs_coprocessor;
  bool needs_286;
  // Bytes from the start of the program's memory block (its 256-byte prefix included) that a
  // whole run takes: its own image, data and stack, and every block the services take from
  // free memory on the way to the program's end (string storage, file records, the note queue).
  std::uint32_t memory_needed;
  bool uses_floating_point;
  bool uses_files;
  int note_queue_size;
  // Where the program's own image, data and stack end in its block: the services' free memory
  // starts here. 0: one string storage block below `memory_needed`.
  std::uint32_t image_end = 0;
};

}  // namespace vornake
