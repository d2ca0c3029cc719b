// SPDX-License-Identifier: GPL-2.0-or-later
// --record-video: what a recording file holds, chosen by its ending, and the encoder that
// writes it. The encoder lives in the video module (vornake-video.so, linking the FFmpeg
// libraries), which is opened only when a run records, so a plain run loads none of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/platform/screen_render.h"

namespace vornake::host {

enum class VideoFormat {
  lossless,  // .mkv: FFV1 in RGB at the frame's own size, FLAC
  h264,      // .mp4: H.264 in yuv420p, AAC
  vp9,       // .webm: VP9, Opus
};

inline constexpr const char* supported_video_endings =
    ".mkv (lossless: FFV1 and FLAC), .mp4 (H.264 and AAC) or .webm (VP9 and Opus)";

// The format a file ending names (without regard to case); none for any other ending.
std::optional<VideoFormat> video_format(std::string_view path);

struct VideoSettings {
  std::string path;                // the recording's name, for the messages
  std::FILE* file = nullptr;       // where its bytes go (output_file.h); the caller closes it
  VideoFormat format = VideoFormat::lossless;
  int width = 0, height = 0;       // the frames handed over
  int aspect_num = 1, aspect_den = 1;  // pixel aspect ratio of those frames
  int scale = 1;                   // whole factor the shared formats enlarge each frame by
  int frame_rate = 70;             // frames per second
  unsigned sample_rate = 48000;    // mono 16-bit samples
};

// Writes one recording. Every method throws std::runtime_error naming the file when the
// file cannot be written; after that only the destructor may be called.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // The next frame, VideoSettings::width x height. `same_as_last`: the picture is the one
  // handed over last, so a lossless stream may repeat its coded frame.
  virtual void add_frame(const pc::RgbFrame& frame, bool same_as_last) = 0;
  // The next samples of the sound, in step with the frames.
  virtual void add_samples(const std::int16_t* samples, std::size_t count) = 0;
  // Codes what is buffered and writes it out: the file is then complete, for the caller to
  // close and give its name.
  virtual void finish() = 0;
};

// Opens the video module now (nothing is written yet); false with a one-line reason in `why`
// when it is not there.
bool video_module_available(std::string& why);
// The encoder of the video module; throws std::runtime_error when the file cannot be begun.
std::unique_ptr<VideoEncoder> open_video_encoder(const VideoSettings& settings);

}  // namespace vornake::host
