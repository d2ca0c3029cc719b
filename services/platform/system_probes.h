// SPDX-License-Identifier: GPL-2.0-or-later
// What start-up asks of the machine beyond the video BIOS: the processor, the coprocessor,
// the BIOS equipment word, the status port of a monochrome card, the system ROM and the DOS
// memory block of the program.
#pragma once
#include <cstdint>
#include <string>

namespace vornake::pc {

// PUSH SP, then POP: the value that landed on the stack when SP held `sp`. An 80286 or later
// pushes SP as it was before the push, an 8086/8088 as it is after (sp - 2).
std::uint16_t cpu_push_sp_value(std::uint16_t sp);

// FNINIT, then FNSTSW over a word preset to `preset`: an initialised coprocessor stores a
// status word of 0; without one the word keeps its preset.
std::uint16_t fpu_init_and_store_status(std::uint16_t preset);

// Interrupt 11h: bit 0 floppy drives present, bit 1 coprocessor, bits 4-5 initial video
// (00 EGA/VGA, 10 colour 80x25, 11 monochrome 80x25).
std::uint16_t bios_equipment_word();

// IN from an I/O port. 3BAh is the status register of a monochrome card: on a Hercules card
// bit 7 follows the vertical retrace and changes every few reads, on a plain monochrome
// adapter it stands still. 61h is the speaker gate. Ports nothing answers read FFh.
std::uint8_t port_in(std::uint16_t port);

// `count` bytes of memory at segment:offset in the system ROM (segment F000h); other
// addresses read FFh.
std::string rom_bytes(std::uint16_t segment, std::uint16_t offset, std::size_t count);

// The program's memory block. DOS loads the program above its own 64 KB, so the block (with
// the 256-byte program prefix first) starts at segment 1000h; it can grow up to the end of
// the configured memory, at most to the display memory at A000h.
inline constexpr std::uint16_t program_prefix_segment = 0x1000;
std::uint16_t dos_program_prefix();  // the program's own prefix segment (PSP)

// DOS function 4Ah. On failure `error` is 8 (not enough memory: `largest` gives the most
// paragraphs the block can have) or 9 (not a block DOS handed out).
struct DosResizeResult {
  bool ok;
  std::uint16_t error;
  std::uint16_t largest;  // BX on failure with error 8
};
// The model grants every size up to the largest and keeps no other record of the block.
DosResizeResult dos_resize_block(std::uint16_t segment, std::uint16_t paragraphs);

}  // namespace vornake::pc
