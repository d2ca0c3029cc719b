// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/path_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vornake::host {
namespace {

std::vector<std::string> output_failures;

[[noreturn]] void refuse(const std::string& option, const std::string& path, const std::string& why) {
  throw std::invalid_argument(option + ": " + (path.empty() ? std::string("''") : path) + ": " + why);
}

const char* not_a_file(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

}  // namespace

void check_folder(const std::string& option, const std::string& path) {
  if (path.empty()) refuse(option, path, "an empty path is no folder");
  struct stat st{};
  if (stat(path.c_str(), &st) != 0)
    refuse(option, path, errno == ENOENT ? std::string("no such folder") : std::string("no folder (") + std::strerror(errno) + ")");
  if (!S_ISDIR(st.st_mode)) refuse(option, path, "not a folder");
  if (faccessat(AT_FDCWD, path.c_str(), R_OK | X_OK, AT_EACCESS) != 0)
    refuse(option, path, std::string("the folder cannot be read (") + std::strerror(errno) + ")");
}

void check_output_file(const std::string& option, const std::string& path) {
  if (path.empty()) refuse(option, path, "an empty path is no file");
  struct stat st{};
  const bool existed = stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) refuse(option, path, "a folder, not a file");
  // A named pipe would hold the run in open() until something reads it, a device takes the
  // bytes somewhere else; an output is a regular file, written beside its name and put in
  // place when complete (output_file.h), which only a file can be.
  if (existed && !S_ISREG(st.st_mode)) refuse(option, path, std::string(not_a_file(st.st_mode)) + ", not a file");
  if (!existed) {
    struct stat link{};
    if (lstat(path.c_str(), &link) == 0) refuse(option, path, "a link that leads nowhere");
    const std::filesystem::path parent_path = std::filesystem::path(path).parent_path();
    const std::string folder = parent_path.empty() ? std::string(".") : parent_path.string();
    struct stat parent{};
    if (stat(folder.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) refuse(option, path, "no folder " + folder);
  }
  // Opening tells what the permission bits do not: a read-only file system, a place where
  // no file can be made.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) refuse(option, path, std::string("cannot be written (") + std::strerror(errno) + ")");
  close(fd);
  if (!existed) {
    unlink(path.c_str());
    return;
  }
  // The finished output takes the name as a new file beside it, so the folder of the file
  // (the one a link leads to) must take new files too.
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  const std::string folder = error || target.parent_path().empty() ? std::string(".") : target.parent_path().string();
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    refuse(option, path, "cannot be replaced: the folder " + folder + " takes no new file (" + std::strerror(errno) + ")");
}

void report_output_failure(const std::string& message) { output_failures.push_back(message); }

std::vector<std::string> take_output_failures() {
  std::vector<std::string> taken;
  taken.swap(output_failures);
  return taken;
}

}  // namespace vornake::host
