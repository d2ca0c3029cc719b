// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/peers/sdl2_peer.h"

#include <SDL.h>

#include <cstring>

namespace vornake::bench {
namespace {

SDL_Surface* canvas = nullptr;  // 8-bit, drawn by the software renderer
SDL_Renderer* renderer = nullptr;
SDL_Surface* blit_source = nullptr;  // 8-bit
SDL_Surface* blit_target = nullptr;  // ARGB8888

// The 16 colours of the 640x350 mode's default palette: distinct, so every draw colour maps
// back to its own index.
constexpr std::uint32_t default_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void set_palette(SDL_Surface* s, const std::uint32_t* rgb) {
  SDL_Color colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = {static_cast<Uint8>(rgb[i] >> 16), static_cast<Uint8>(rgb[i] >> 8), static_cast<Uint8>(rgb[i]), 255};
  SDL_SetPaletteColors(s->format->palette, colours, 0, 16);
}

void draw_colour(std::uint8_t index) {
  const std::uint32_t rgb = default_colours[index & 15];
  SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                         static_cast<Uint8>(rgb), 255);
}

}  // namespace

bool sdl2_start() {
  if (renderer) return true;
  canvas = SDL_CreateRGBSurfaceWithFormat(0, 640, 350, 8, SDL_PIXELFORMAT_INDEX8);
  if (!canvas) return false;
  set_palette(canvas, default_colours);
  renderer = SDL_CreateSoftwareRenderer(canvas);
  return renderer != nullptr;
}

void sdl2_replay(const std::vector<DrawCall>& calls) {
  for (const DrawCall& c : calls) {
    switch (c.kind) {
      case DrawCall::clear:
        SDL_RenderSetViewport(renderer, nullptr);
        draw_colour(c.colour);
        SDL_RenderClear(renderer);
        break;
      case DrawCall::clip: {
        // The viewport moves the origin and clips to itself.
        const SDL_Rect r{c.x1, c.y1, c.x2 - c.x1 + 1, c.y2 - c.y1 + 1};
        SDL_RenderSetViewport(renderer, &r);
        break;
      }
      case DrawCall::line:
        draw_colour(c.colour);
        SDL_RenderDrawLine(renderer, c.x1, c.y1, c.x2, c.y2);
        break;
      case DrawCall::box:
      case DrawCall::filled_box: {
        draw_colour(c.colour);
        const SDL_Rect r{c.x1, c.y1, c.x2 - c.x1 + 1, c.y2 - c.y1 + 1};
        if (c.kind == DrawCall::box)
          SDL_RenderDrawRect(renderer, &r);
        else
          SDL_RenderFillRect(renderer, &r);
        break;
      }
    }
  }
  SDL_RenderFlush(renderer);
}

int sdl2_pixel(int x, int y) {
  return static_cast<const std::uint8_t*>(canvas->pixels)[y * canvas->pitch + x];
}

void sdl2_prepare_blit(const std::uint8_t* indices, const std::uint32_t* colours) {
  if (!blit_source) {
    blit_source = SDL_CreateRGBSurfaceWithFormat(0, 640, 350, 8, SDL_PIXELFORMAT_INDEX8);
    blit_target = SDL_CreateRGBSurfaceWithFormat(0, 640, 350, 32, SDL_PIXELFORMAT_ARGB8888);
  }
  set_palette(blit_source, colours);
  for (int y = 0; y < 350; ++y)
    std::memcpy(static_cast<std::uint8_t*>(blit_source->pixels) + y * blit_source->pitch, indices + y * 640, 640);
}

void sdl2_blit() { SDL_BlitSurface(blit_source, nullptr, blit_target, nullptr); }

std::uint32_t sdl2_blitted_pixel(int x, int y) {
  const auto* row = static_cast<const std::uint8_t*>(blit_target->pixels) + y * blit_target->pitch;
  std::uint32_t p;
  std::memcpy(&p, row + 4 * x, 4);
  return p & 0xFFFFFF;
}

}  // namespace vornake::bench
