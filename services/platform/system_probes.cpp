// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/system_probes.h"

#include <algorithm>
#include <array>

#include "services/platform/clock.h"
#include "services/platform/machine.h"

namespace vornake::pc {
namespace {

// The top of the system ROM as the model has it: FFF0h the reset jump, FFF5h the BIOS date,
// FFFEh the machine model byte (FCh, an AT-class machine). No maker's name is kept there.
constexpr std::uint16_t rom_tail_offset = 0xFFF0;
constexpr std::array<std::uint8_t, 16> rom_tail = {0xEA, 0x5B, 0xE0, 0x00, 0xF0, '0', '6', '/', '1',
                                                    '0', '/', '8', '5', 0x00, 0xFC, 0x00};

// Reads of port 3BAh so far: a Hercules card's retrace bit turns over every 8 reads.
unsigned status_reads = 0;

std::uint32_t conventional_top_bytes() {
  return std::min<std::uint32_t>(machine.config.memory_kb, 640u) * 1024u;
}

}  // namespace

std::uint16_t cpu_push_sp_value(std::uint16_t sp) {
  return machine.config.cpu == Cpu::i8086 ? static_cast<std::uint16_t>(sp - 2) : sp;
}

std::uint16_t fpu_init_and_store_status(std::uint16_t preset) { return machine.config.fpu ? 0x0000 : preset; }

std::uint16_t bios_equipment_word() {
  std::uint16_t word = 0x0001;  // one floppy drive
  if (machine.config.fpu) word |= 0x0002;
  switch (machine.config.adapter) {
    case Adapter::cga: word |= 0x0020; break;
    case Adapter::mda:
    case Adapter::hercules: word |= 0x0030; break;
    default: break;  // an EGA or VGA BIOS of its own: 00
  }
  return word;
}

std::uint8_t port_in(std::uint16_t port) {
  switch (port) {
    case 0x61: return port61_read();
    case 0x3BA:
      switch (machine.config.adapter) {
        case Adapter::hercules: return (status_reads++ >> 3 & 1) ? 0x80 : 0x00;
        case Adapter::mda: return 0x80;
        case Adapter::ega:
        case Adapter::ega_mono:
        case Adapter::vga: return 0x00;  // the retrace shows in bit 3; bit 7 stays clear
        default: return 0xFF;
      }
    default: return 0xFF;
  }
}

std::string rom_bytes(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(offset) + i;
    std::uint8_t b = 0xFF;
    if (segment == 0xF000 && at >= rom_tail_offset && at < rom_tail_offset + rom_tail.size())
      b = rom_tail[at - rom_tail_offset];
    out.push_back(static_cast<char>(b));
  }
  return out;
}

std::uint16_t dos_program_prefix() { return program_prefix_segment; }

DosResizeResult dos_resize_block(std::uint16_t segment, std::uint16_t paragraphs) {
  if (segment != program_prefix_segment) return {false, 9, 0};
  const std::uint32_t start = static_cast<std::uint32_t>(program_prefix_segment) * 16u;
  const std::uint32_t top = conventional_top_bytes();
  const std::uint32_t largest_bytes = top > start ? top - start : 0;
  const auto largest = static_cast<std::uint16_t>(std::min<std::uint32_t>(largest_bytes / 16u, 0xFFFF));
  if (paragraphs > largest) return {false, 8, largest};
  return {true, 0, largest};
}

}  // namespace vornake::pc
