// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/dos_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "services/platform/dos_paths.h"
#include "services/platform/machine.h"

namespace vornake::pc {

namespace {

// Programs read their files in small blocks, one after another: a host buffer of 64 KB brings
// a file such as a picture's numbers in one host read instead of sixteen of 4 KB.
constexpr std::size_t host_read_buffer = std::size_t{1} << 16;
using ReadBuffer = std::shared_ptr<std::vector<char>>;

// Buffers of closed files, kept for the next open: a fresh one would cost its pages again.
// Never destroyed, so a file closed while the process ends can still give its buffer back.
std::vector<ReadBuffer>& spare_read_buffers() {
  static auto* spare = new std::vector<ReadBuffer>;
  return *spare;
}

ReadBuffer take_read_buffer() {
  auto& spare = spare_read_buffers();
  if (spare.empty()) return std::make_shared<std::vector<char>>(host_read_buffer);
  ReadBuffer b = std::move(spare.back());
  spare.pop_back();
  return b;
}

void give_back_read_buffer(const ReadBuffer& b) {
  auto& spare = spare_read_buffers();
  if (spare.size() < static_cast<std::size_t>(dos_handles_per_process)) spare.push_back(b);
}

// A host file read through a buffer of the model's own: one host read brings 64 KB, and the
// program's small blocks are copied from it without a stdio call each (the stream itself is
// unbuffered, so the bytes are copied once on their way from the host). Handles that share
// the file share what is buffered; each keeps its own file pointer.
class HostFile {
 public:
  HostFile(std::FILE* file, ReadBuffer buffer) : file_(file), buffer_(std::move(buffer)) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile() {
    std::fclose(file_);
    give_back_read_buffer(buffer_);
  }

  // Whether the `wanted` bytes from `offset` on are all in the model's buffer, and where.
  const std::uint8_t* buffered(std::uint32_t offset, std::size_t wanted) const {
    if (offset < start_ || offset - start_ > length_ || length_ - (offset - start_) < wanted) return nullptr;
    return reinterpret_cast<const std::uint8_t*>(buffer_->data()) + (offset - start_);
  }

  // Up to `wanted` bytes of the file from `offset` on; the count. A host seek or read that
  // fails ends the transfer with the hardware error it stands for in `error`.
  std::size_t read(std::uint32_t offset, std::uint8_t* out, std::size_t wanted, std::optional<CriticalError>& error) {
    std::size_t got = 0;
    std::uint64_t at = offset;
    while (got < wanted) {
      if (at >= start_ && at - start_ < length_) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(wanted - got, start_ + length_ - at));
        std::memcpy(out + got, buffer_->data() + (at - start_), n);
        got += n;
        at += n;
        continue;
      }
      if (stream_position_ != static_cast<long long>(at)) {
        if (std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0) {
          stream_position_ = -1;
          error = CriticalError::seek_error;
          return got;
        }
        stream_position_ = static_cast<long long>(at);
      } else if (std::feof(file_)) {
        break;  // the stream stands at the end it met: a read there finds nothing, as a C stream's does
      }
      // A transfer as large as the buffer goes straight to the program's memory.
      const std::size_t rest = wanted - got;
      const bool direct = rest >= buffer_->size();
      const std::size_t n = direct ? std::fread(out + got, 1, rest, file_)
                                   : std::fread(buffer_->data(), 1, buffer_->size(), file_);
      stream_position_ += static_cast<long long>(n);
      if (direct) {
        length_ = 0;
        got += n;
        at += n;
      } else {
        start_ = at;
        length_ = n;
      }
      if (std::ferror(file_)) {
        std::clearerr(file_);
        stream_position_ = -1;
        error = CriticalError::read_fault;
        if (!direct) {  // the bytes that came before the fault are the file's
          const std::size_t kept = std::min(rest, n);
          std::memcpy(out + got, buffer_->data(), kept);
          got += kept;
        }
        return got;
      }
      if (n == 0) break;  // the end of the file
    }
    return got;
  }

 private:
  std::FILE* file_;
  ReadBuffer buffer_;
  std::uint64_t start_ = 0;        // file offset of the buffer's first byte
  std::size_t length_ = 0;         // bytes of the file in the buffer
  long long stream_position_ = 0;  // where the host stream stands (-1: unknown)
};

}  // namespace

// A DOS error code as the handle functions return it.
constexpr std::uint16_t error_code(DosError e) { return static_cast<std::uint16_t>(e); }
// After a hardware error, 59h reports 19 plus the critical-error code.
inline constexpr std::uint16_t first_critical_code = 19;

struct DosFileSystem {
  struct Handle {
    bool open = false;
    bool null_device = false;
    std::shared_ptr<HostFile> host;             // a host file, or
    std::shared_ptr<const std::string> memory;  // a file served from memory
    std::uint32_t pointer = 0;                   // the DOS file pointer
  };
  struct MemoryFile {
    std::string upper_name;
    std::shared_ptr<const std::string> bytes;  // the bytes, or
    std::string host_path;                     // the host file they are read from
  };
  struct PlannedFault {
    DosFault fault;
    int calls_left;
  };
  std::array<Handle, dos_handles_per_process> handles{};
  std::vector<MemoryFile> memory_files;
  std::vector<PlannedFault> faults;
  std::uint16_t extended_error = 0;
  std::uint8_t critical_record = 0;
};

namespace {

// Made at the first use after a power-on; kept out of fs() so that every call's look at the
// file system stays a pointer test.
[[gnu::noinline]] void make_file_system() { machine.dos.files = std::make_shared<DosFileSystem>(); }

DosFileSystem& fs() {
  if (!machine.dos.files) [[unlikely]] make_file_system();
  return *machine.dos.files;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

DosCall fail(std::uint16_t code) {
  fs().extended_error = code;
  return DosCall{true, code, 0};
}

// The services' interrupt 24h handler: records the code and answers "ignore".
void critical_error(CriticalError code) {
  DosFileSystem& f = fs();
  f.critical_record = static_cast<std::uint8_t>(static_cast<std::uint8_t>(code) + 1);
  f.extended_error = static_cast<std::uint16_t>(first_critical_code + static_cast<std::uint16_t>(code));
}

// The planned fault due at this call of `function`, if any, when faults are planned.
[[gnu::noinline]] std::optional<DosFault> due_planned_fault(std::uint8_t function) {
  auto& faults = fs().faults;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->fault.function != function) continue;
    if (it->calls_left-- > 0) continue;
    const DosFault due = it->fault;
    faults.erase(it);
    return due;
  }
  return std::nullopt;
}

// The planned fault due at this call of `function`, if any.
inline std::optional<DosFault> due_fault(std::uint8_t function) {
  if (fs().faults.empty()) [[likely]] return std::nullopt;  // nothing planned, as outside the tests
  return due_planned_fault(function);
}

// Applies a due fault: the hardware error first, then the failing return. Returns the call's
// failing result, or nothing when the call should go on (a hardware error that was ignored).
std::optional<DosCall> apply_fault(const DosFault& fault) {
  if (fault.critical) critical_error(fault.critical_code);
  if (fault.error != 0) {
    DosCall r = fail(fault.error);
    if (fault.extended_error != 0) fs().extended_error = fault.extended_error;
    return r;
  }
  return std::nullopt;
}

DosFileSystem::Handle* find_handle(std::uint16_t handle) {
  if (handle < dos_standard_handles || handle >= dos_handles_per_process) return nullptr;
  DosFileSystem::Handle& h = fs().handles[handle];
  return h.open ? &h : nullptr;
}

bool is_null_device(const std::string& upper_name) {
  return upper_name == "NUL" || upper_name.rfind("NUL.", 0) == 0;
}

std::uint16_t host_open_error(int error_number) {
  switch (error_number) {
    case ENOENT: return error_code(DosError::file_not_found);
    case EMFILE:
    case ENFILE: return error_code(DosError::too_many_open_files);
    default: return error_code(DosError::access_denied);
  }
}

}  // namespace

DosCall dos_open(std::string_view name, std::uint8_t access) {
  name = name.substr(0, std::min(name.find('\0'), name.size()));
  DosFileSystem& f = fs();
  std::optional<DosFault> fault = due_fault(0x3D);
  if (fault) {
    if (auto r = apply_fault(*fault)) return *r;
    return fail(error_code(DosError::general_failure));  // an ignored hardware error leaves nothing open
  }
  if (access != 0) return fail(error_code(DosError::invalid_access));
  // One open looks at the drive's folder once, for the name's drive and for its path.
  const DosListingScope one_look;

  int slot = -1;
  for (int h = dos_standard_handles; h < dos_handles_per_process; ++h)
    if (!f.handles[static_cast<std::size_t>(h)].open) {
      slot = h;
      break;
    }
  if (slot < 0) return fail(error_code(DosError::too_many_open_files));

  DosFileSystem::Handle opened;
  opened.open = true;
  const std::string upper = upper_ascii(name);
  const auto memory = std::find_if(f.memory_files.begin(), f.memory_files.end(),
                                   [&](const DosFileSystem::MemoryFile& m) { return m.upper_name == upper; });
  if (is_null_device(upper)) {
    opened.null_device = true;
  } else if (memory != f.memory_files.end() && memory->bytes) {
    opened.memory = memory->bytes;
  } else {
    std::filesystem::path host;
    bool regular_file = false;  // known from the folder listing this open took
    if (memory != f.memory_files.end()) {
      host = memory->host_path;
    } else {
      ResolvedPath found = dos_resolve_existing(name);
      if (found.error == DosError::file_not_found || found.error == DosError::path_not_found)
        dos_note_missing(dos_parse_path(name).path);
      if (found.error != DosError::none) return fail(static_cast<std::uint16_t>(found.error));
      host = std::move(found.host_path);
      regular_file = found.listed_regular_file;
    }
    std::error_code ec;
    // DOS refuses to open a directory as a file with "access denied". A pipe, socket or
    // device node gets the same answer and is never opened: the open of a pipe waits for a
    // writer, and a device such as an endless zero source never reaches its end. A link, and
    // a file given by its host path, are looked at here.
    if (!regular_file && !std::filesystem::is_regular_file(host, ec)) {
      const bool missing = !std::filesystem::exists(std::filesystem::symlink_status(host, ec));
      return fail(error_code(missing ? DosError::file_not_found : DosError::access_denied));
    }
    errno = 0;
    std::FILE* file = std::fopen(host.c_str(), "rb");
    if (!file) return fail(host_open_error(errno));
    opened.host = std::make_shared<HostFile>(file, take_read_buffer());
  }
  f.handles[static_cast<std::size_t>(slot)] = std::move(opened);
  return DosCall{false, static_cast<std::uint16_t>(slot), 0};
}

DosCall dos_read(std::uint16_t handle, std::span<std::uint8_t> buffer) {
  if (std::optional<DosFault> fault = due_fault(0x3F)) {
    if (auto r = apply_fault(*fault)) return *r;
    return DosCall{false, 0, 0};  // the ignored read transferred nothing
  }
  DosFileSystem::Handle* h = find_handle(handle);
  if (!h) return fail(error_code(DosError::invalid_handle));
  const std::size_t wanted = std::min<std::size_t>(buffer.size(), 0xFFFF);
  std::size_t got = 0;
  if (h->null_device) {
    got = 0;
  } else if (h->memory) {
    const std::string& bytes = *h->memory;
    if (h->pointer < bytes.size()) {
      got = std::min(wanted, bytes.size() - h->pointer);
      std::memcpy(buffer.data(), bytes.data() + h->pointer, got);
    }
  } else {
    std::optional<CriticalError> error;
    got = h->host->read(h->pointer, buffer.data(), wanted, error);
    if (error) critical_error(*error);
  }
  if (!h->null_device) h->pointer += static_cast<std::uint32_t>(got);
  return DosCall{false, static_cast<std::uint16_t>(got), 0};
}

DosCall dos_seek_from_start(std::uint16_t handle, std::uint32_t offset) {
  const auto result = DosCall{false, static_cast<std::uint16_t>(offset & 0xFFFF), static_cast<std::uint16_t>(offset >> 16)};
  if (std::optional<DosFault> fault = due_fault(0x42)) {
    if (auto r = apply_fault(*fault)) return *r;
    return result;  // ignored: the pointer did not move
  }
  DosFileSystem::Handle* h = find_handle(handle);
  if (!h) return fail(error_code(DosError::invalid_handle));
  h->pointer = offset;
  return result;
}

DosBlockRead dos_read_block(std::uint16_t handle, std::uint32_t offset, std::span<std::uint8_t> buffer) {
  DosFileSystem& f = fs();
  DosBlockRead r;
  // A block of a host file that the model's buffer holds, with no fault planned: the seek and
  // the read as dos_seek_from_start and dos_read make them, without the host.
  const std::size_t wanted = std::min<std::size_t>(buffer.size(), 0xFFFF);
  if (f.faults.empty()) [[likely]] {
    DosFileSystem::Handle* h = find_handle(handle);
    if (h && h->host) {
      if (const std::uint8_t* bytes = h->host->buffered(offset, wanted)) {
        f.critical_record = 0;
        r.seek = DosCall{false, static_cast<std::uint16_t>(offset & 0xFFFF), static_cast<std::uint16_t>(offset >> 16)};
        std::memcpy(buffer.data(), bytes, wanted);
        h->pointer = offset + static_cast<std::uint32_t>(wanted);
        r.read = DosCall{false, static_cast<std::uint16_t>(wanted), 0};
        r.read_made = true;
        return r;
      }
    }
  }
  f.critical_record = 0;
  r.seek = dos_seek_from_start(handle, offset);
  r.seek_critical = std::exchange(f.critical_record, std::uint8_t{0});
  if (r.seek.carry || r.seek_critical != 0) return r;
  r.read = dos_read(handle, buffer);
  r.read_critical = std::exchange(f.critical_record, std::uint8_t{0});
  r.read_made = true;
  return r;
}

DosCall dos_close(std::uint16_t handle) {
  DosFileSystem::Handle* h = find_handle(handle);
  std::optional<DosFault> fault = due_fault(0x3E);
  if (!h) return fail(error_code(DosError::invalid_handle));
  *h = DosFileSystem::Handle{};  // a read-only handle has nothing to write back: it is free now
  if (fault)
    if (auto r = apply_fault(*fault)) return *r;
  return DosCall{false, 0, 0};
}

DosCall dos_device_info(std::uint16_t handle) {
  DosFileSystem::Handle* h = find_handle(handle);
  if (!h) return fail(error_code(DosError::invalid_handle));
  // A file: bits 0-5 the drive (2 = C:), bit 6 not written since opened. NUL: a device.
  const std::uint16_t info = h->null_device ? static_cast<std::uint16_t>(dos_info_device | dos_info_null)
                                            : static_cast<std::uint16_t>(dos_info_unwritten | 2);
  return DosCall{false, info, info};
}

std::uint16_t dos_extended_error() { return fs().extended_error; }

void dos_clear_critical_error() { fs().critical_record = 0; }

std::uint8_t dos_take_critical_error() { return std::exchange(fs().critical_record, std::uint8_t{0}); }

void dos_put_memory_file(std::string_view name, std::string bytes) {
  DosFileSystem& f = fs();
  const std::string upper = upper_ascii(name);
  std::erase_if(f.memory_files, [&](const DosFileSystem::MemoryFile& m) { return m.upper_name == upper; });
  f.memory_files.push_back({upper, std::make_shared<const std::string>(std::move(bytes)), {}});
}

void dos_put_host_file(std::string_view name, const std::string& host_path) {
  DosFileSystem& f = fs();
  const std::string upper = upper_ascii(name);
  std::erase_if(f.memory_files, [&](const DosFileSystem::MemoryFile& m) { return m.upper_name == upper; });
  f.memory_files.push_back({upper, nullptr, host_path});
}

void dos_plan_fault(const DosFault& fault) { fs().faults.push_back({fault, fault.calls_before}); }

int dos_open_handle_count() {
  const auto& handles = fs().handles;
  return static_cast<int>(std::count_if(handles.begin(), handles.end(), [](const auto& h) { return h.open; }));
}

}  // namespace vornake::pc
