// SPDX-License-Identifier: GPL-2.0-or-later
// The machine-time side of --record-video: the screen at every display refresh and the
// speaker's sound, handed to the video encoder in step.
//
// Refresh k of the modelled adapter comes at machine time ceil(k * 1193182 / rate) (70 Hz
// on the VGA in every mode, 60 Hz on the EGA and the CGA, 50 Hz on the monochrome cards).
// Frame k is the screen at that instant: everything drawn at an earlier or the same machine
// time, in the colours the flash filter shows then. Text blinks as in the window, every
// 267 ms of machine time. The recording holds every frame whose instant lies before the end
// of the run, and every sample of the sound before it, so its length is the run's machine
// time; between rec:stop and rec:start both are left out together.
//
// The frame size is fixed by the first frame: the mode's own size, doubled while narrower
// than 640 pixels (320x200 becomes 640x400), with the pixel aspect ratio that shows it at
// 4:3. A later mode of another size fills the same 4:3 frame, scaled nearest-neighbour: the
// title's 320x200 picture in its 640x350 recording takes every pixel twice across and every
// line once or twice (1.75 on average).
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "hosts/common/audio_render.h"
#include "hosts/common/pacing.h"
#include "hosts/common/video_output.h"
#include "services/platform/machine.h"
#include "services/platform/screen_render.h"

namespace vornake::host {

class FlashFilter;
class KeyScript;
class OutputFile;
struct HostOptions;


class VideoCapture {
 public:
  // `recording` false: nothing is recorded until set_recording(true) (rec:start).
  VideoCapture(std::string path, VideoFormat format, pc::Adapter adapter, bool speaker_filter, FlashFilter* filter,
               bool recording);
  ~VideoCapture();

  // Moves machine time on to `until`, taking every refresh on the way. A recording that
  // cannot be written ends the run: pc::HostStop with exit_output_failed, once.
  void advance_to(pc::MachineTime until);
  // The screen as it is now, held for `refreshes` frames: machine time moves on to the
  // refresh `refreshes` after the next one.
  void hold(int refreshes);
  // rec:start and rec:stop: frames and sound from the next refresh on are kept or left out.
  void set_recording(bool on);
  // At the end of the run: the refreshes and the sound up to now, then the file is closed and
  // takes its name. A failure is reported as an output failure, and the file is removed
  // (what had the name before the run keeps it).
  void finish();
  bool failed() const { return failed_; }

  pc::MachineTime refresh_instant(std::uint64_t k) const;
  std::uint64_t frames_written() const { return frames_written_; }

 private:
  void take_frame();
  void feed_sound(pc::MachineTime now, bool to_the_end);
  void render_sound_to(std::uint64_t sample_end);
  void open_encoder(int width, int height);
  [[noreturn]] void fail(const std::string& why);

  std::string path_;
  VideoFormat format_;
  int rate_;
  FlashFilter* filter_;
  bool recording_;
  bool failed_ = false;
  bool finished_ = false;
  std::unique_ptr<OutputFile> output_;  // from the first frame on, named when finished
  std::unique_ptr<VideoEncoder> encoder_;
  std::uint64_t next_refresh_ = 0;  // the refresh not yet taken
  std::uint64_t frames_written_ = 0;

  // The last frame handed over and what it was made from, so an unchanged screen costs
  // nothing to take again.
  pc::RgbFrame screen_, frame_;
  pc::IndexFrame indices_;
  bool have_frame_ = false;
  std::uint64_t picture_changes_ = 0, colour_changes_ = 0;
  bool blink_ = true;
  pc::ShownColours colours_{};

  // The sound: rendered from machine time 0 whether recorded or not, so every sample is the
  // one --record-audio writes; the spans of samples that are kept, first to last.
  SpeakerRenderer renderer_;
  std::size_t events_fed_ = 0;
  std::uint64_t samples_rendered_ = 0;
  std::deque<std::pair<std::uint64_t, std::uint64_t>> kept_samples_;  // [from, to), the last open
  bool span_open_ = false;
};

// The capture --record-video asks for, in the colours of the host's `filter`, switched by the
// script's rec:start and rec:stop; nullptr when the run records nothing.
std::unique_ptr<VideoCapture> start_video_capture(const HostOptions& options, FlashFilter* filter, KeyScript& script);

}  // namespace vornake::host
