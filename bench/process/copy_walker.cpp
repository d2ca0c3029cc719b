// SPDX-License-Identifier: GPL-2.0-or-later
// The floor for a copy of a tree: `vornake_copy_walker FROM TO` makes TO and copies FROM's
// files and folders below it, each file by copy_file_range in the kernel (read and write
// where that is refused), with no more than the system calls a copy needs. A peer of the
// process benchmark, not a tool.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

bool copy_file(int from_folder, int to_folder, const char* name) {
  const int from = openat(from_folder, name, O_RDONLY | O_CLOEXEC);
  if (from < 0) return false;
  const int to = openat(to_folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (to < 0) {
    close(from);
    return false;
  }
  bool ok = true;
  for (;;) {
    const ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) break;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL) {
      ok = false;
      break;
    }
    char block[65536];
    for (ssize_t got; (got = read(from, block, sizeof block)) != 0;) {
      if (got < 0 || write(to, block, static_cast<std::size_t>(got)) != got) {
        ok = false;
        break;
      }
    }
    break;
  }
  close(from);
  return close(to) == 0 && ok;
}

bool copy_tree(int from_folder, int to_folder) {
  DIR* dir = fdopendir(from_folder);
  if (!dir) return false;
  bool ok = true;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(from_folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_REG) {
      ok = copy_file(from_folder, to_folder, e->d_name) && ok;
    } else if (type == DT_DIR) {
      if (mkdirat(to_folder, e->d_name, 0755) != 0) return false;
      const int from = openat(from_folder, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const int to = openat(to_folder, e->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (from < 0 || to < 0) return false;
      ok = copy_tree(from, to) && ok;
      close(to);
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vornake_copy_walker FROM TO\n");
    return 2;
  }
  if (mkdir(argv[2], 0755) != 0) return 1;
  const int from = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int to = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (from < 0 || to < 0) return 1;
  return copy_tree(from, to) ? 0 : 1;
}
