// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "hosts/common/host.h"

namespace vornake::host {
namespace {

[[noreturn]] void cannot_write(const std::string& path, int error) {
  throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

std::string folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The final name's ending, so a leftover shows what it was to be; a long one is left out.
std::string ending_of(const std::string& path) {
  const std::string ending = std::filesystem::path(path).extension().string();
  return ending.size() <= 8 ? ending : std::string();
}

// The process a temporary name was made by, or 0 for a name that is not one of ours.
unsigned long maker_of(const char* name) {
  const std::size_t prefix = std::strlen(unfinished_output_prefix);
  if (std::strncmp(name, unfinished_output_prefix, prefix) != 0) return 0;
  unsigned long process = 0;
  const char* p = name + prefix;
  if (*p < '0' || *p > '9') return 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    process = process * 10 + static_cast<unsigned long>(*p - '0');
    if (process > 0xFFFFFFFFul) return 0;
  }
  if (*p != '-' || p[1] < '0' || p[1] > '9') return 0;
  return process;
}

}  // namespace

int sweep_unfinished_outputs(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const int dir_fd = ::dirfd(dir);
  const auto own = static_cast<unsigned long>(::getpid());
  while (const dirent* entry = ::readdir(dir)) {
    const unsigned long process = maker_of(entry->d_name);
    if (process == 0 || process == own || host_process_running(process)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), destination_(path_) {
  struct stat st {};
  bool existed = ::lstat(path_.c_str(), &st) == 0;
  if (existed && S_ISLNK(st.st_mode)) {
    // The file the link leads to is replaced, in its own folder; the link stays.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path_, error);
    if (error) cannot_write(path_, error.value());
    destination_ = target.string();
    existed = ::stat(destination_.c_str(), &st) == 0;
  }
  if (existed && !S_ISREG(st.st_mode)) throw std::runtime_error("cannot write " + path_ + ": not a file");
  const std::string folder = folder_of(destination_);
  static std::set<std::string> swept;  // once per folder and run, before the first output into it
  if (swept.insert(folder).second) sweep_unfinished_outputs(folder);

  static unsigned serial = 0;
  const std::string stem = folder + "/" + unfinished_output_prefix + std::to_string(::getpid()) + "-";
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
    temporary_ = stem + std::to_string(++serial) + ending_of(destination_);
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) cannot_write(path_, errno);
  }
  if (fd < 0) cannot_write(path_, EEXIST);
  if (existed) (void)::fchmod(fd, st.st_mode & 07777);  // the file it replaces keeps its permission bits
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary_.c_str());
    cannot_write(path_, error);
  }
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

void OutputFile::commit() {
  if (!file_) throw std::runtime_error("cannot write " + path_ + ": already finished");
  errno = 0;
  const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
  int error = errno != 0 ? errno : EIO;
  const bool closed = std::fclose(file_) == 0;
  if (written && !closed) error = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (!written || !closed) {
    discard();
    cannot_write(path_, error);
  }
  // What took the name meanwhile (a named pipe, a folder) is not replaced.
  struct stat st {};
  if (::lstat(destination_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    discard();
    throw std::runtime_error("cannot write " + path_ + ": not a file any more");
  }
  if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    error = errno;
    discard();
    cannot_write(path_, error);
  }
  temporary_.clear();
}

}  // namespace vornake::host
