// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/files/dos_errors.h"

#include <array>

namespace vornake {
namespace {

// Indexed by the DOS error code 0..31.
constexpr std::array<std::uint8_t, 32> by_dos_code = {
    51, 75, 53, 76, 67, 75, 51, 242,  // 0-7: -, function, file, path, handles, access, handle, arena
    7, 242, 242, 51, 51, 51, 68, 68,  // 8-15: memory, block, environment, format, access code, data,
                                      //       (unused), drive
    75, 74, 53, 70, 68, 71, 51, 72,   // 16-23: current dir, other device, no more files, write protect,
                                      //        unit, not ready, command, CRC
    51, 72, 72, 72, 27, 72, 72, 57,   // 24-31: length, seek, media, sector, paper, write, read, general
};

// Indexed by the hardware error code 0..15.
constexpr std::array<std::uint8_t, 16> by_critical_code = {
    70, 68, 71, 51, 72, 51, 72, 72, 72, 27, 72, 72, 57, 51, 51, 51,
};

}  // namespace

unsigned error_for_dos_code(unsigned code, int dos_major) {
  if (dos_major < 3) return by_dos_code[code > 19 ? 19 : code];
  if (code == 32 || code == 33) return 70;
  if (code > 33) return 75;
  return by_dos_code[code];
}

unsigned error_for_critical_code(unsigned code) { return by_critical_code[code & 0x0F]; }

}  // namespace vornake
