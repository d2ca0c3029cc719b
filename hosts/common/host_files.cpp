// SPDX-License-Identifier: GPL-2.0-or-later
// Which file a name or an open file is, for the model's copies: the device and the file's
// number on it, as the file system keeps them; a source's kind, size and time in one look; and
// the time a copy keeps, set on the open file.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "hosts/common/host.h"

namespace vornake::host {
namespace {

pc::FileIdentity identity_of(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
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

}  // namespace vornake::host
