// SPDX-License-Identifier: GPL-2.0-or-later
// Loaded into the window host with LD_PRELOAD by the process benchmark: notes the monotonic
// time of the first presents of the window ($VORNAKE_PRESENT_PROBE_COUNT, default 4) in the
// file $VORNAKE_PRESENT_PROBE, one line each: "present NS" for an SDL renderer's present,
// "fill NS" and "copy NS" for the black window and a picture shown from a pixmap in the X
// server. The calls then go on as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void note(const char* kind) {
  static int noted = 0;
  static const int wanted = std::getenv("VORNAKE_PRESENT_PROBE_COUNT") ? std::atoi(std::getenv("VORNAKE_PRESENT_PROBE_COUNT")) : 4;
  const char* path = std::getenv("VORNAKE_PRESENT_PROBE");
  if (!path || noted >= wanted) return;
  ++noted;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%s %lld\n", kind, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  if (write(fd, line, static_cast<std::size_t>(n)) < 0) noted = wanted;
  close(fd);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_RenderPresent(void* renderer) {
  static auto* real = next<void (*)(void*)>("SDL_RenderPresent");
  note("present");
  if (real) real(renderer);
}

extern "C" int XCopyArea(void* display, unsigned long from, unsigned long to, void* gc, int x, int y, unsigned w,
                         unsigned h, int to_x, int to_y) {
  static auto* real = next<int (*)(void*, unsigned long, unsigned long, void*, int, int, unsigned, unsigned, int, int)>("XCopyArea");
  note("copy");
  return real ? real(display, from, to, gc, x, y, w, h, to_x, to_y) : 0;
}

extern "C" int XFillRectangle(void* display, unsigned long drawable, void* gc, int x, int y, unsigned w, unsigned h) {
  static auto* real = next<int (*)(void*, unsigned long, void*, int, int, unsigned, unsigned)>("XFillRectangle");
  note("fill");
  return real ? real(display, drawable, gc, x, y, w, h) : 0;
}
