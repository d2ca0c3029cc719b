// SPDX-License-Identifier: GPL-2.0-or-later
// Prepared pictures kept in the X server: one pixmap per set of colours of the screen, each at
// the size shown, so that a present is one copy inside the server (no pixels cross the
// connection, no copy in this process). A flash alternates between two of them. Used where
// there is no graphics processor to scale and show textures.
#pragma once
#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "hosts/common/pacing.h"
#include "services/platform/screen_render.h"

namespace vornake::host {

class ServerFrames {
 public:
  ServerFrames() = default;
  ServerFrames(const ServerFrames&) = delete;
  ServerFrames& operator=(const ServerFrames&) = delete;
  ~ServerFrames() { close(); }

  // Takes the SDL window's X11 window; false (and nothing taken) when the window is no X11
  // window or its visual is not 24-bit colour in the 0xRRGGBB layout of our frames.
  bool open(SDL_Window* window);
  // Frees the pixmaps (not after the display went away: then nothing is sent any more).
  void close(bool display_gone = false);
  bool is_open() const { return display_ != nullptr; }

  // The prepared frames no longer show the screen (the picture changed).
  void invalidate();
  // Shows `indices` in `colours` at `where` (the rest of the window black), from the pixmap
  // prepared for these colours, preparing it first (coloured and scaled) when there is none.
  // An empty `where` shows a black window.
  void show(const pc::IndexFrame& indices, const pc::ShownColours& colours, const PictureRect& where, int window_w,
            int window_h);

 private:
  struct Prepared {
    Pixmap pixmap = 0;
    pc::ShownColours colours{};
    bool valid = false;
    std::uint64_t used = 0;
  };
  Prepared& prepared_for(const pc::IndexFrame& indices, const pc::ShownColours& colours, int w, int h);
  void free_pixmaps();

  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  int depth_ = 0;
  Visual* visual_ = nullptr;
  std::vector<Prepared> prepared_;
  int prepared_w_ = 0, prepared_h_ = 0;
  std::uint64_t clock_ = 0;
  pc::RgbFrame frame_;
  std::vector<std::uint32_t> scaled_;
};

// Each shown pixel takes the frame pixel under its centre, as a graphics processor's
// nearest-neighbour sampling does.
void scale_nearest(const pc::RgbFrame& frame, int w, int h, std::vector<std::uint32_t>& out);

}  // namespace vornake::host
