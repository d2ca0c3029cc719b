// SPDX-License-Identifier: GPL-2.0-or-later
// SDL2 as a peer: its software renderer on an 8-bit surface, and its blit from an 8-bit
// surface to a 32-bit ARGB8888 one.
#pragma once
#include <cstdint>

#include "bench/peers/opening_calls.h"

namespace vornake::bench {

bool sdl2_start();
void sdl2_replay(const std::vector<DrawCall>& calls);
int sdl2_pixel(int x, int y);

// Blit source: 640x350 attribute indices with a 16-colour palette (0x00RRGGBB).
void sdl2_prepare_blit(const std::uint8_t* indices, const std::uint32_t* colours);
void sdl2_blit();
std::uint32_t sdl2_blitted_pixel(int x, int y);

}  // namespace vornake::bench
