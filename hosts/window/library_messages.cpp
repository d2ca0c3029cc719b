// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/library_messages.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vornake::host {

LibraryMessagesHeld::LibraryMessagesHeld() {
  std::fflush(stderr);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ < 0 || nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    saved_ = -1;
  }
  if (nowhere >= 0) ::close(nowhere);
}

LibraryMessagesHeld::~LibraryMessagesHeld() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

namespace {
void say_nothing(void*, int, SDL_LogPriority, const char*) {}
}  // namespace

void quieten_sdl_log() { SDL_LogSetOutputFunction(&say_nothing, nullptr); }

}  // namespace vornake::host
