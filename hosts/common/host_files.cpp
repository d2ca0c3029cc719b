// SPDX-License-Identifier: GPL-2.0-or-later
// Which file a name or an open file is, for the model's copies: the device and the file's
// number on it, as the file system keeps them; a source's kind, size and time in one look; and
// the time a copy keeps, set on the open file; and a folder's listing in the fewest calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "hosts/common/host.h"

namespace vornake::host {
namespace {

pc::FileIdentity identity_of(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// What a status of an entry (a link's target, for a link) says it is.
void kind_from(const struct stat& st, pc::HostFolderEntry& entry) {
  entry.directory = S_ISDIR(st.st_mode);
  entry.regular = S_ISREG(st.st_mode);
}

}  // namespace

bool Host::tells_file_identities() const { return true; }

std::optional<pc::FileIdentity> Host::file_identity(std::FILE* open) const {
  struct stat st {};
  if (!open || ::fstat(::fileno(open), &st) != 0) return std::nullopt;
  return identity_of(st);
}

std::optional<pc::FileIdentity> Host::file_identity(const std::string& host_path) const {
  struct stat st {};
  if (::lstat(host_path.c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

std::optional<pc::FileStatus> Host::file_status(const std::string& host_path) const {
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0) return std::nullopt;
  using namespace std::chrono;
  const sys_time<nanoseconds> modified{seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)};
  return pc::FileStatus{S_ISREG(st.st_mode), static_cast<std::uintmax_t>(st.st_size),
                        duration_cast<nanoseconds>(file_clock::from_sys(modified).time_since_epoch())};
}

bool Host::set_file_time(std::FILE* open, std::chrono::nanoseconds modified) const {
  using namespace std::chrono;
  const auto since_1970 = file_clock::to_sys(file_time<nanoseconds>(modified)).time_since_epoch();
  const auto whole = floor<seconds>(since_1970);
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(whole.count()), static_cast<long>((since_1970 - whole).count())}};
  return open && ::futimens(::fileno(open), times) == 0;
}

// The folder opened once and read with the kernel's own entry reads, which give each entry's
// kind: three calls for a small folder (the standard library's iterator makes seven, with a
// status call and two descriptor calls of its own). Only a link, or an entry whose kind the
// file system does not give, costs a status call, made relative to the open folder.
std::optional<bool> Host::list_folder(const std::string& host_folder, pc::HostFolderVisit visit, void* context) const {
#if defined(__linux__)
  const int folder = ::open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } const closer{folder};
  alignas(struct dirent64) char entries[32768];
  for (;;) {
    const ssize_t got = ::getdents64(folder, entries, sizeof entries);
    if (got <= 0) break;  // the end, or an entry read that failed: what was read stands
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(entries + at);
      at += d->d_reclen;
      const std::string_view name(d->d_name);
      if (name == "." || name == "..") continue;
      pc::HostFolderEntry entry;
      entry.name = name;
      unsigned char type = d->d_type;
      struct stat st {};
      if (type == DT_UNKNOWN) {
        if (::fstatat(folder, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
      }
      if (type == DT_LNK) {
        entry.link = true;
        if (::fstatat(folder, d->d_name, &st, 0) != 0) continue;  // a link that leads nowhere
        kind_from(st, entry);
      } else {
        entry.directory = type == DT_DIR;
        entry.regular = type == DT_REG;
      }
      visit(context, entry);
    }
  }
  return true;
#else
  (void)host_folder, (void)visit, (void)context;
  return std::nullopt;
#endif
}

}  // namespace vornake::host
