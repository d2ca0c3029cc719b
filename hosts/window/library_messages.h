// SPDX-License-Identifier: GPL-2.0-or-later
// SDL and the libraries under it (Xlib, libwayland, the OpenGL drivers) write lines of their
// own to standard error while a window is being opened: "XDG_RUNTIME_DIR is invalid or not
// set" when SDL tries Wayland without a session, Xlib's authorisation complaints, a driver's
// notes. The host says in one line of its own what came of it (a window, or why there is
// none), so while the window opens standard error goes nowhere, and SDL's own log with it.
#pragma once

namespace vornake::host {

class LibraryMessagesHeld {
 public:
  LibraryMessagesHeld();
  ~LibraryMessagesHeld();  // standard error is back
  LibraryMessagesHeld(const LibraryMessagesHeld&) = delete;
  LibraryMessagesHeld& operator=(const LibraryMessagesHeld&) = delete;

 private:
  int saved_ = -1;
};

// SDL's log (SDL_Log and its warnings) says nothing, for the whole run: what matters reaches
// the user through the host's own messages.
void quieten_sdl_log();

}  // namespace vornake::host
