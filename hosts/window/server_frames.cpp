// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/server_frames.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace vornake::host {
namespace {

// A flash alternates between two sets of colours; the gentle flash adds a few more.
constexpr std::size_t most_prepared = 4;

}  // namespace

void scale_nearest(const pc::RgbFrame& frame, int w, int h, std::vector<std::uint32_t>& out) {
  out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  std::vector<int> columns(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) columns[static_cast<std::size_t>(x)] = static_cast<int>((2L * x + 1) * frame.width / (2L * w));
  int previous_row = -1;
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>((2L * y + 1) * frame.height / (2L * h));
    std::uint32_t* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    if (sy == previous_row) {
      std::copy(dst - w, dst, dst);  // the same frame row as the line above
      continue;
    }
    previous_row = sy;
    const std::uint32_t* src = frame.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(frame.width);
    for (int x = 0; x < w; ++x) dst[x] = src[columns[static_cast<std::size_t>(x)]];
  }
}

bool ServerFrames::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
  const Visual* v = attributes.visual;
  // Pixels as SDL's own frame buffer writes them: 0xRRGGBB in 24 bits (a direct-colour
  // visual, as a virtual X server offers by default, maps them through its identity ramps).
  if (attributes.depth != 24 || !v || (v->c_class != TrueColor && v->c_class != DirectColor) ||
      v->red_mask != 0xFF0000 || v->green_mask != 0x00FF00 || v->blue_mask != 0x0000FF)
    return false;
  int formats = 0;
  bool four_bytes = false;
  if (XPixmapFormatValues* list = XListPixmapFormats(info.info.x11.display, &formats)) {
    for (int i = 0; i < formats; ++i)
      if (list[i].depth == 24 && list[i].bits_per_pixel == 32) four_bytes = true;
    XFree(list);
  }
  if (!four_bytes) return false;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  depth_ = attributes.depth;
  visual_ = attributes.visual;
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  XSetForeground(display_, gc_, 0);
  XSetGraphicsExposures(display_, gc_, False);
  return true;
}

void ServerFrames::close(bool display_gone) {
  if (!display_) return;
  if (!display_gone) {
    free_pixmaps();
    XFreeGC(display_, gc_);
    XFlush(display_);
  }
  prepared_.clear();
  display_ = nullptr;
  gc_ = nullptr;
}

void ServerFrames::invalidate() {
  for (Prepared& p : prepared_) p.valid = false;
}

void ServerFrames::free_pixmaps() {
  for (Prepared& p : prepared_)
    if (p.pixmap) XFreePixmap(display_, p.pixmap);
  prepared_.clear();
}

ServerFrames::Prepared& ServerFrames::prepared_for(const pc::IndexFrame& indices, const pc::ShownColours& colours,
                                                   int w, int h) {
  if (w != prepared_w_ || h != prepared_h_) {
    free_pixmaps();
    prepared_w_ = w;
    prepared_h_ = h;
  }
  ++clock_;
  for (Prepared& p : prepared_)
    if (p.valid && p.colours == colours) {
      p.used = clock_;
      return p;
    }
  if (prepared_.size() < most_prepared) prepared_.push_back({XCreatePixmap(display_, window_, static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned>(depth_))});
  Prepared& p = *std::min_element(prepared_.begin(), prepared_.end(), [](const Prepared& a, const Prepared& b) {
    return a.valid != b.valid ? !a.valid : a.used < b.used;
  });
  pc::colour_index_frame(indices, colours, frame_);
  scale_nearest(frame_, w, h, scaled_);
  XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, reinterpret_cast<char*>(scaled_.data()),
                                static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
  if (image) {
    image->byte_order = LSBFirst;  // our pixels are 32-bit words in this machine's order
    XPutImage(display_, p.pixmap, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    image->data = nullptr;  // the pixels belong to scaled_
    XDestroyImage(image);
  }
  p.colours = colours;
  p.valid = true;
  p.used = clock_;
  return p;
}

void ServerFrames::show(const pc::IndexFrame& indices, const pc::ShownColours& colours, const PictureRect& where,
                        int window_w, int window_h) {
  auto black = [this](int x, int y, int w, int h) {
    if (w > 0 && h > 0) XFillRectangle(display_, window_, gc_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  };
  if (where.w > 0 && where.h > 0 && indices.width > 0) {
    const Prepared& p = prepared_for(indices, colours, where.w, where.h);
    XCopyArea(display_, p.pixmap, window_, gc_, 0, 0, static_cast<unsigned>(where.w), static_cast<unsigned>(where.h),
              where.x, where.y);
    // The bars beside, above and below the picture.
    black(0, 0, where.x, window_h);
    black(where.x + where.w, 0, window_w - where.x - where.w, window_h);
    black(0, 0, window_w, where.y);
    black(0, where.y + where.h, window_w, window_h - where.y - where.h);
  } else {
    black(0, 0, window_w, window_h);
  }
  XFlush(display_);
}

}  // namespace vornake::host
