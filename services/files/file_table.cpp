// SPDX-License-Identifier: GPL-2.0-or-later
// Opening and closing file numbers, the DOS requests under them and the block refill.
#include <algorithm>
#include <new>
#include <span>
#include <string>

#include "services/files/dos_errors.h"
#include "services/files/files.h"
#include "services/files/open_file.h"
#include "services/frame/frame.h"
#include "services/frame/machine_profile.h"
#include "services/frame/memory.h"

namespace vornake {
namespace files {

OpenFile no_open_file;
FileTable file_table;

OpenFile* search_open_files(std::int16_t number) {
  for (const auto& f : file_table.open)
    if (f->number == number) return file_table.last_found = f.get();
  return nullptr;
}

unsigned request_error(const pc::DosCall& result, std::uint8_t critical) {
  if (critical) return error_for_critical_code(critical - 1u);
  if (!result.carry) return 0;
  const int major = machine_profile.dos_major;
  return error_for_dos_code(major < 3 ? result.ax : pc::dos_extended_error(), major);
}

unsigned failed_request_error(const pc::DosCall& result) { return request_error(result, pc::dos_take_critical_error()); }

void refill(OpenFile& file) {
  file.block_offset += file.count;
  file.count = 0;
  file.position = 0;
  if (file.kind == FileKind::character_device) {
    unsigned error = 0;
    const pc::DosCall read = dos_request(error, [&] {
      return pc::dos_read(file.handle, std::span<std::uint8_t>(file.buffer.get(), 1));
    });
    if (error) raise_error(error);
    file.count = std::min<std::uint16_t>(read.ax, 1);
    return;
  }
  // The seek and the read of a disk file's block, each a request of its own, in one call.
  const pc::DosBlockRead block =
      pc::dos_read_block(file.handle, file.block_offset, std::span<std::uint8_t>(file.buffer.get(), file.block_size));
  if (const unsigned error = request_error(block.seek, block.seek_critical)) raise_error(error);
  if (const unsigned error = request_error(block.read, block.read_critical)) raise_error(error);
  file.count = std::min<std::uint16_t>(block.read.ax, file.block_size);
}

namespace {

// Memory for a record of `bytes`: the smallest freed record that is large enough, else new
// memory. 0 when there is none.
std::uint32_t take_record_memory(std::uint32_t bytes) {
  auto& freed = file_table.free_records;
  auto best = freed.end();
  for (auto it = freed.begin(); it != freed.end(); ++it)
    if (*it >= bytes && (best == freed.end() || *it < *best)) best = it;
  if (best != freed.end()) {
    const std::uint32_t size = *best;
    freed.erase(best);
    return size;
  }
  return take_service_memory(bytes) ? bytes : 0;
}

void free_record(std::unique_ptr<OpenFile> file) {
  if (file && file->memory) file_table.free_records.push_back(file->memory);
}

// Takes the record out of the table, closes its handle and frees it; the DOS failure's
// number, or 0.
unsigned close_record(std::vector<std::unique_ptr<OpenFile>>::iterator at) {
  std::unique_ptr<OpenFile> file = std::move(*at);
  file_table.open.erase(at);
  if (file_table.last_found == file.get()) file_table.last_found = &no_open_file;
  unsigned error = 0;
  dos_request(error, [&] { return pc::dos_close(file->handle); });
  free_record(std::move(file));
  return error;
}

// The name as DOS gets it: at most 255 characters, letters a-z in upper case.
std::string dos_name(const ByteString& name) {
  std::string out(name.view().substr(0, 255));
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace
}  // namespace files

using files::file_table;
using files::FileKind;
using files::OpenFile;

void open_input(const ByteString& name, std::int16_t file_number, std::int16_t block_size) {
  const std::string dos_name = files::dos_name(name);
  if (dos_name.empty() || dos_name.find_first_of("*?") != std::string::npos) raise_error(64);
  if (block_size < 1) raise_error(5);
  if (files::find_open_file(file_number)) raise_error(55);

  const auto size = static_cast<std::uint16_t>(block_size);
  std::unique_ptr<OpenFile> file(new (std::nothrow) OpenFile);
  if (!file) raise_error(7);
  file->buffer.reset(new (std::nothrow) std::uint8_t[size + files::block_buffer_slack]());
  if (!file->buffer) raise_error(7);
  file->memory = files::take_record_memory(files::record_header_bytes + size);
  if (file->memory == 0) raise_error(7);
  file->block_size = size;

  // From here a failure frees the record again, and gives back a handle already opened.
  unsigned error = 0;
  const pc::DosCall opened = files::dos_request(error, [&] { return pc::dos_open(dos_name, 0); });
  if (error) {
    files::free_record(std::move(file));
    raise_error(error);
  }
  file->number = file_number;
  file->handle = opened.ax;
  file->mode = files::FileMode::input;
  const pc::DosCall info = files::dos_request(error, [&] { return pc::dos_device_info(file->handle); });
  if (!error && (info.dx & pc::dos_info_device)) file->kind = FileKind::character_device;
  if (!error && file->kind == FileKind::disk_file) {
    files::dos_request(error, [&] { return pc::dos_seek_from_start(file->handle, 0); });
    if (!error) {
      const pc::DosCall read = files::dos_request(error, [&] {
        return pc::dos_read(file->handle, std::span<std::uint8_t>(file->buffer.get(), size));
      });
      file->count = std::min(read.ax, size);
    }
  }
  if (error) {
    pc::dos_close(file->handle);
    pc::dos_clear_critical_error();
    files::free_record(std::move(file));
    raise_error(error);
  }
  file_table.open.push_back(std::move(file));
}

void close_file(std::int16_t file_number) {
  const auto at = std::find_if(file_table.open.begin(), file_table.open.end(),
                               [&](const auto& f) { return f->number == file_number; });
  if (at == file_table.open.end()) return;
  if (const unsigned error = files::close_record(at)) raise_error(error);
}

void close_all_files() {
  while (!file_table.open.empty()) files::close_record(file_table.open.begin());
}

void reset_files() {
  close_all_files();
  file_table.free_records.clear();  // the services' memory starts anew with the program
}

}  // namespace vornake
