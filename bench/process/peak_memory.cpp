// SPDX-License-Identifier: GPL-2.0-or-later
// `vornake_peak_memory FILE PROGRAM ARGS...` runs the program and writes the largest resident
// set it had (in KB) to FILE; its exit status is the program's. The kernel counts a child's
// peak from the memory it started in, so the process benchmark starts its measured runs from
// this small process rather than from itself: every figure then shares the same small floor.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vornake_peak_memory FILE PROGRAM ARGS...\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 126;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) return 126;
  if (std::FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
