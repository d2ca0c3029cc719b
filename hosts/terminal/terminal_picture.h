// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics modes' picture as an image sequence (kitty, sixel, iTerm2) for the cells it
// occupies; terminal_symbols.h makes the character cells.
#pragma once
#include <string>

#include "hosts/terminal/terminal_cells.h"
#include "hosts/terminal/terminal_graphics.h"
#include "services/platform/screen_render.h"

namespace vornake::host {

// `in` scaled to width x height, each pixel the one nearest its centre (so every pixel of a
// larger target is one of the picture's own, no colour is mixed).
void scale_nearest(const pc::RgbFrame& in, int width, int height, pc::RgbFrame& out);

// Cells of columns x rows whose pixels, cell_width x cell_height each, are nearest to 4:3,
// within the terminal's columns x rows.
PictureFit fit_picture_cells(int columns, int rows, int cell_width, int cell_height);

// The picture as a PNG, sent through the kitty graphics protocol or as an iTerm2 inline
// image, in columns x rows cells that the terminal scales it to. PNG rather than libchafa's
// encoders: libchafa 1.12 sends kitty images as raw RGBA (1.64 MB of base64 for the 640x480
// opening) and iTerm2 images as uncompressed TIFF, where the PNG of the same picture is
// about 1 % of that, which is what lets the flashes be shown at the redraw rate.
std::string encode_kitty(const pc::RgbFrame& image, int columns, int rows);
std::string encode_iterm(const pc::RgbFrame& image, int columns, int rows);

// The picture as one sixel image with its own colours as the palette. Written here rather
// than by libchafa: libchafa 1.12 resamples a picture even at its own size and quantises its
// palette, so the EGA's 16 colours came out mixed at every edge (13;80;52 % between cyan and
// green), while the picture's own colours are exact in sixel registers.
std::string encode_sixel(const pc::RgbFrame& image);

class PictureEncoder {
 public:
  // The image sequence that shows `image` (already at its pixel size, a whole number of
  // cells of cell_width x cell_height) in columns x rows cells from the cursor's cell.
  std::string image(GraphicsMethod method, const pc::RgbFrame& image, int columns, int rows, int cell_width,
                    int cell_height);
};

// Deletes every image placed with the kitty protocol, with their data.
inline constexpr const char* kitty_delete_all = "\x1b_Ga=d,d=A\x1b\\";

}  // namespace vornake::host
