// Loaded into the window host with LD_PRELOAD by the process benchmark: notes the monotonic
// time of each of the first presents of the window ($VORNAKE_PRESENT_PROBE_COUNT, default 4)
// in the file $VORNAKE_PRESENT_PROBE, one line of nanoseconds each, and then presents as usual.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" void SDL_RenderPresent(void* renderer) {
  static auto* next = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  static int noted = 0;
  static const int wanted = std::getenv("VORNAKE_PRESENT_PROBE_COUNT") ? std::atoi(std::getenv("VORNAKE_PRESENT_PROBE_COUNT")) : 4;
  if (noted < wanted) {
    if (const char* path = std::getenv("VORNAKE_PRESENT_PROBE")) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      char line[32];
      const int n = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
      const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        if (write(fd, line, static_cast<std::size_t>(n)) < 0) noted = wanted;
        close(fd);
      }
    }
    ++noted;
  }
  if (next) next(renderer);
}
