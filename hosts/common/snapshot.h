// Snapshots of the visible screen: a PNG of the picture as shown, or the text grid as UTF-8.
#pragma once
#include <string>

#include "services/platform/screen_render.h"

namespace vornake::host {

// Writes FILE.png or FILE.txt by the file's ending; throws std::runtime_error on failure.
void write_snapshot(const std::string& path);
void write_png(const std::string& path, const pc::RgbFrame& frame);
// The text grid of the visible page, one line per row with trailing blanks kept.
std::string text_grid_utf8();

}  // namespace vornake::host
