// SPDX-License-Identifier: GPL-2.0-or-later
// A full disk for a test: while one of these lives, the process's file size limit makes
// every write past `bytes` fail, as a full disk does (with "File too large" for "No space
// left on device"), and the signal that limit sends otherwise is ignored.
#pragma once
#include <sys/resource.h>

#include <csignal>

namespace vornake::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

}  // namespace vornake::test
