// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/video_output.h"

#include <stdexcept>

#include "hosts/common/host_modules.h"
#include "hosts/common/option_values.h"

namespace vornake::host {
namespace {

bool ends_with_letters(std::string_view path, std::string_view ending) {
  return path.size() > ending.size() && same_letters(path.substr(path.size() - ending.size()), ending);
}

using OpenEncoder = VideoEncoder* (*)(const VideoSettings&);

OpenEncoder encoder_entry(std::string& why) {
  return reinterpret_cast<OpenEncoder>(host_module_symbol("video", "vornake_open_video_encoder", why));
}

}  // namespace

std::optional<VideoFormat> video_format(std::string_view path) {
  if (ends_with_letters(path, ".mkv")) return VideoFormat::lossless;
  if (ends_with_letters(path, ".mp4")) return VideoFormat::h264;
  if (ends_with_letters(path, ".webm")) return VideoFormat::vp9;
  return std::nullopt;
}

bool video_module_available(std::string& why) { return encoder_entry(why) != nullptr; }

std::unique_ptr<VideoEncoder> open_video_encoder(const VideoSettings& settings) {
  std::string why;
  const OpenEncoder open = encoder_entry(why);
  if (!open) throw std::runtime_error("no video module (" + why + ")");
  return std::unique_ptr<VideoEncoder>(open(settings));
}

}  // namespace vornake::host
