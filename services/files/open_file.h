// SPDX-License-Identifier: GPL-2.0-or-later
// The file table shared by the file operations: one OpenFile record per open file number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "services/platform/dos_files.h"

namespace vornake::files {

enum class FileMode : std::uint8_t { input };
enum class FileKind : std::uint8_t { disk_file, character_device };

struct OpenFile {
  std::int16_t number = 0;
  std::uint16_t handle = 0;
  FileMode mode = FileMode::input;
  FileKind kind = FileKind::disk_file;
  std::uint16_t block_size = 0;
  std::unique_ptr<std::uint8_t[]> buffer;  // block_size bytes, then block_buffer_slack
  std::uint16_t count = 0;                 // valid bytes in the buffer, 0 after the end
  std::uint16_t position = 0;              // next unread byte, 0 ... count
  std::uint32_t block_offset = 0;          // file offset of buffer[0]
  std::uint32_t memory = 0;                // bytes of the services' memory it occupies
};

// The record as it lies in the services' memory: its fields, then the block buffer.
inline constexpr std::uint32_t record_header_bytes = 16;
// Host bytes after the block buffer, outside the services' memory: the number reader looks
// at 16 bytes of a line at once wherever the line starts, and these are what it may see past
// the block's end (zeros, or bytes of an earlier block, never taken as the file's).
inline constexpr std::size_t block_buffer_slack = 16;

// The record of no file, which FileTable::last_found stands at while no record was found
// last: it holds no bytes, so a read that looks at it goes on to the table (and the look needs
// no test for a null record first).
extern OpenFile no_open_file;

struct FileTable {
  std::vector<std::unique_ptr<OpenFile>> open;
  // Memory of freed records, in the sizes they had: the services' memory is handed out from
  // the bottom up and never shrinks, so a later record reuses what a closed one left.
  std::vector<std::uint32_t> free_records;
  // The record found last: a program reads one file number many times in a row. Back at
  // no_open_file when a record leaves the table.
  OpenFile* last_found = &no_open_file;
};
extern FileTable file_table;

OpenFile* search_open_files(std::int16_t number);
inline OpenFile* find_open_file(std::int16_t number) {
  if (file_table.last_found->number == number && file_table.last_found != &no_open_file) return file_table.last_found;
  return search_open_files(number);
}

// One DOS request of the file operations: the critical-error record is cleared before it, and
// afterwards a recorded hardware error, else a reported failure, gives the run-time error
// number (0 when the request worked).
unsigned failed_request_error(const pc::DosCall& result);
// The same for a request whose critical-error record was already taken (`critical`).
unsigned request_error(const pc::DosCall& result, std::uint8_t critical);

template <class Request>
pc::DosCall dos_request(unsigned& error, Request&& request) {
  pc::dos_clear_critical_error();
  const pc::DosCall result = request();
  error = failed_request_error(result);
  return result;
}

// Reads the next block into the buffer (one byte for a character device); raises a DOS
// failure's number. count is 0 afterwards when the file has no more bytes.
void refill(OpenFile& file);

}  // namespace vornake::files
