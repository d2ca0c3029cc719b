// SPDX-License-Identifier: GPL-2.0-or-later
// The run-time error numbers that failed DOS requests of the file operations raise.
#pragma once
#include <cstdint>

namespace vornake {

// The number for a DOS error code: on DOS 2.x the code the call returned, codes above 19
// counting as 19; on DOS 3 and later the extended error code, 32 and 33 (sharing and lock
// violations) giving 70 and anything above 33 giving 75.
unsigned error_for_dos_code(unsigned code, int dos_major);
// The number for a hardware error code (0..15) that the critical-error handler recorded.
unsigned error_for_critical_code(unsigned code);

}  // namespace vornake
