// SPDX-License-Identifier: GPL-2.0-or-later
// The page's side of the browser host (browser_library.js).
#pragma once
#include <cstdint>

extern "C" {
// `pixels`: red, green, blue, alpha bytes, row after row.
void vornake_page_present(const std::uint32_t* pixels, int width, int height);
int vornake_page_take_key();
void vornake_page_audio(const float* samples, int count);
int vornake_page_audio_wanted();
void vornake_page_snapshot(const char* name, const std::uint32_t* pixels, int width, int height, const char* text);
void vornake_page_waiting(int waiting);
void vornake_page_yield(int ms);
}
