// SPDX-License-Identifier: GPL-2.0-or-later
// Snapshots of the visible screen: a PNG of the picture as shown, or the text grid as UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "services/platform/screen_render.h"

namespace vornake::host {

enum class SnapshotKind { png, text };
// What a snapshot file holds, by its ending (.png or .txt, without regard to case); none for
// any other ending, which is refused rather than written as something it does not say.
inline std::optional<SnapshotKind> snapshot_kind(std::string_view path) {
  auto ends_with = [path](std::string_view ending) {
    if (path.size() <= ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
      char c = path[path.size() - ending.size() + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != ending[i]) return false;
    }
    return true;
  };
  if (ends_with(".png")) return SnapshotKind::png;
  if (ends_with(".txt")) return SnapshotKind::text;
  return std::nullopt;
}

class FlashFilter;

// Writes FILE.png or FILE.txt by the file's ending, beside its name and put in place when
// complete (output_file.h); throws std::runtime_error on failure, and the name then holds what
// it held before. A picture is written in the colours `filter` shows (the model's own without one).
void write_snapshot(const std::string& path, FlashFilter* filter = nullptr);
void write_png(const std::string& path, const pc::RgbFrame& frame);
// The text grid of the visible page, one line per row with trailing blanks kept.
std::string text_grid_utf8();
// The text screen as DOS leaves it standing when a program ends: the rows up to the last one
// with a character on it or up to the cursor's row, trailing blanks left out, each ended with
// a line break. Empty in a graphics mode and when the screen shows nothing.
std::string last_text_screen_utf8();

}  // namespace vornake::host
