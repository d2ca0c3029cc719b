// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS handle file functions over the model's file system: open read-only (3Dh), read
// (3Fh), move the file pointer from the start (42h), close (3Eh), device information (IOCTL
// 4400h) and the extended error (59h), with the critical-error record that the services'
// interrupt 24h handler keeps.
//
// A process has 20 handles; 0 to 4 are the standard devices, so 15 files can be open at once.
// Host files are reached through dos_resolve_existing (names in any case); the device NUL
// is always there and always at its end. Files can also be served from memory (for tests and
// fuzzing), and failures can be planned, as a bad disk or a full handle table would cause.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vornake::pc {

inline constexpr int dos_handles_per_process = 20;
inline constexpr int dos_standard_handles = 5;

// What a DOS call hands back: carry set means failure and `ax` holds the error code;
// otherwise `ax` (and `dx` where the function uses it) hold the result. Eight bytes, so a
// result travels in one register: six are built in memory with byte and word stores and read
// back as one word, which waits for the stores to reach the cache (every block read makes
// two calls).
struct alignas(8) DosCall {
  bool carry = false;
  std::uint16_t ax = 0;
  std::uint16_t dx = 0;
};

// Device information word bits (IOCTL 4400h).
inline constexpr std::uint16_t dos_info_device = 0x0080;    // the handle is a character device
inline constexpr std::uint16_t dos_info_null = 0x0004;      // device: the null device
inline constexpr std::uint16_t dos_info_unwritten = 0x0040;  // file: not written since opened

// 3Dh: opens an existing file. `name` is an ASCIIZ name (bytes after a NUL are ignored);
// `access` 0 is read only in the compatibility sharing mode, the only mode modelled.
// Result: ax = handle.
DosCall dos_open(std::string_view name, std::uint8_t access);
// 3Fh: reads up to buffer.size() bytes (at most 65535) at the file pointer.
// Result: ax = bytes read, 0 at the end of the file.
DosCall dos_read(std::uint16_t handle, std::span<std::uint8_t> buffer);
// 42h with AL = 0: sets the file pointer to `offset` from the start. Result: dx:ax = offset.
DosCall dos_seek_from_start(std::uint16_t handle, std::uint32_t offset);
// A block of a file read as a program's block reads go: 42h to `offset`, then 3Fh into
// `buffer`, each as dos_seek_from_start and dos_read make it (planned faults included), with
// the critical-error record cleared before each call and taken after it. The read is made only
// when the seek neither failed nor met a hardware error. One call of the model for the two.
struct DosBlockRead {
  DosCall seek;
  DosCall read;  // when read_made
  std::uint8_t seek_critical = 0;  // the critical-error record each call left (code + 1, or 0)
  std::uint8_t read_critical = 0;
  bool read_made = false;
};
DosBlockRead dos_read_block(std::uint16_t handle, std::uint32_t offset, std::span<std::uint8_t> buffer);
// 3Eh: closes the handle.
DosCall dos_close(std::uint16_t handle);
// IOCTL 4400h: result dx = the device information word.
DosCall dos_device_info(std::uint16_t handle);
// 59h (DOS 3 and later): the extended error code of the last failed call.
std::uint16_t dos_extended_error();

// The critical-error record: the critical-error code (0..15) of the last hardware error plus
// one, 0 when none. The services' handler answers every hardware error with "ignore" and
// only records its code, so a call that met one returns as if it had worked.
void dos_clear_critical_error();
// Takes the record and clears it in one exchange.
std::uint8_t dos_take_critical_error();

// Hardware error codes as the critical-error handler receives them.
enum class CriticalError : std::uint8_t {
  write_protected = 0,
  drive_not_ready = 2,
  crc_error = 4,
  seek_error = 6,
  sector_not_found = 8,
  read_fault = 11,
  general_failure = 12,
};

// A file of the DOS current directory served from memory; it hides a host file of the same
// name (names compared without regard to case). Lasts until the next power-on.
void dos_put_memory_file(std::string_view name, std::string bytes);
// A file of the DOS current directory read from a host file of any name, block by block as
// the program asks for them (a tool that shows a file of the user's needs no copy of it in
// memory). Like a drive's files it opens only when it is a regular file. Lasts until the next
// power-on.
void dos_put_host_file(std::string_view name, const std::string& host_path);

// A failure the model's DOS makes on purpose. The call of `function` (3Dh, 3Fh, 42h, 3Eh)
// that comes after `calls_before` calls of it fails with the DOS error code `error` (the code
// the call returns and 59h reports; 0: the call itself works), and, when `critical` is set,
// meets that hardware error first. `extended_error`, when not 0, is what 59h reports
// instead of `error` (DOS 3 reports finer codes than the call returns).
struct DosFault {
  std::uint8_t function = 0;
  int calls_before = 0;
  std::uint16_t error = 0;
  std::uint16_t extended_error = 0;
  bool critical = false;
  CriticalError critical_code = CriticalError::general_failure;
};
void dos_plan_fault(const DosFault& fault);

// Handles open now besides the standard ones (for tests).
int dos_open_handle_count();

}  // namespace vornake::pc
