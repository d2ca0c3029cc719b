// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/video_capture.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "hosts/common/flash_filter.h"
#include "hosts/common/host.h"
#include "hosts/common/key_script.h"
#include "hosts/common/output_file.h"
#include "hosts/common/pacing.h"
#include "hosts/common/path_checks.h"
#include "services/platform/clock.h"
#include "services/platform/video_bios.h"

namespace vornake::host {
namespace {

constexpr pc::MachineTime blink_half_period = pc::machine_time_from_ms(267);
constexpr int narrowest_frame = 640;
constexpr std::uint64_t open_end = std::numeric_limits<std::uint64_t>::max();

// The first sample whose time is `t` or later.
std::uint64_t sample_at_or_after(pc::MachineTime t) {
  return (t * audio_sample_rate + pc::timer_input_hz - 1) / pc::timer_input_hz;
}

// `src` scaled nearest-neighbour to fill `dst`'s size.
void fill_nearest(const pc::RgbFrame& src, pc::RgbFrame& dst) {
  dst.pixels.resize(static_cast<std::size_t>(dst.width) * static_cast<std::size_t>(dst.height));
  std::vector<int> columns(static_cast<std::size_t>(dst.width));
  for (int x = 0; x < dst.width; ++x) columns[static_cast<std::size_t>(x)] = x * src.width / dst.width;
  for (int y = 0; y < dst.height; ++y) {
    const std::uint32_t* row = src.pixels.data() + static_cast<std::size_t>(y * src.height / dst.height) * src.width;
    std::uint32_t* out = dst.pixels.data() + static_cast<std::size_t>(y) * dst.width;
    for (int x = 0; x < dst.width; ++x) out[x] = row[columns[static_cast<std::size_t>(x)]];
  }
}

}  // namespace

VideoCapture::VideoCapture(std::string path, VideoFormat format, pc::Adapter adapter, bool speaker_filter,
                           FlashFilter* filter, bool recording)
    : path_(std::move(path)),
      format_(format),
      rate_(refresh_rate_of(adapter)),
      filter_(filter),
      recording_(recording),
      renderer_(speaker_filter) {}

VideoCapture::~VideoCapture() = default;

pc::MachineTime VideoCapture::refresh_instant(std::uint64_t k) const { return host::refresh_instant(k, rate_); }

void VideoCapture::advance_to(pc::MachineTime until) {
  if (failed_ || finished_) {
    pc::advance_clock_to(until);
    return;
  }
  for (pc::MachineTime t = refresh_instant(next_refresh_); t < until; t = refresh_instant(next_refresh_)) {
    if (t > pc::machine_now()) pc::advance_clock_to(t);
    take_frame();
    ++next_refresh_;
  }
  pc::advance_clock_to(until);
  feed_sound(pc::machine_now(), false);
}

void VideoCapture::hold(int refreshes) {
  if (refreshes <= 0) return;
  advance_to(pc::machine_now());
  advance_to(refresh_instant(next_refresh_ + static_cast<std::uint64_t>(refreshes)));
}

void VideoCapture::set_recording(bool on) { recording_ = on; }

void VideoCapture::take_frame() {
  const pc::MachineTime t = refresh_instant(next_refresh_);
  if (!recording_) {
    if (span_open_) kept_samples_.back().second = sample_at_or_after(t);
    span_open_ = false;
    return;
  }
  if (!span_open_) kept_samples_.emplace_back(sample_at_or_after(t), open_end);
  span_open_ = true;

  // Display memory is read again only when the picture changed; colours alone recolour the
  // kept index frame; an unchanged screen is the last frame again.
  const pc::VideoHardware& video = pc::machine.video;
  const bool blink = pc::current_geometry().graphics || (t / blink_half_period) % 2 == 0;
  const bool picture = !have_frame_ || video.picture_changes != picture_changes_ || blink != blink_;
  if (picture) pc::render_visible_indices(indices_, blink);
  const pc::ShownColours colours = filter_ && filter_->gentle() ? filter_->shown_now() : pc::shown_colours();
  const bool same = have_frame_ && !picture && colours == colours_;
  if (!same) {
    pc::colour_index_frame(indices_, colours, screen_);
    if (!encoder_) open_encoder(screen_.width, screen_.height);
    if (screen_.width == frame_.width && screen_.height == frame_.height)
      frame_.pixels.swap(screen_.pixels);
    else
      fill_nearest(screen_, frame_);
  }
  have_frame_ = true;
  picture_changes_ = video.picture_changes;
  colour_changes_ = video.colour_changes;
  blink_ = blink;
  colours_ = colours;
  try {
    encoder_->add_frame(frame_, same);
  } catch (const std::exception& e) {
    fail(e.what());
  }
  ++frames_written_;
}

void VideoCapture::open_encoder(int width, int height) {
  VideoSettings s;
  s.path = path_;
  s.format = format_;
  s.width = width;
  s.height = height;
  while (s.width < narrowest_frame) s.width *= 2, s.height *= 2;
  // 4:3 shown: pixel aspect (4 h) : (3 w).
  const int g = std::gcd(4 * s.height, 3 * s.width);
  s.aspect_num = 4 * s.height / g;
  s.aspect_den = 3 * s.width / g;
  s.scale = format_ == VideoFormat::lossless ? 1 : 2;
  s.frame_rate = rate_;
  s.sample_rate = audio_sample_rate;
  frame_.width = s.width;
  frame_.height = s.height;
  try {
    output_ = std::make_unique<OutputFile>(path_);
    s.file = output_->stream();
    encoder_ = open_video_encoder(s);
  } catch (const std::exception& e) {
    fail(e.what());
  }
}

void VideoCapture::feed_sound(pc::MachineTime now, bool to_the_end) {
  const auto& line = pc::machine.timer.speaker_timeline;
  while (events_fed_ < line.size() && line[events_fed_].time < now) renderer_.add(line[events_fed_++]);
  std::uint64_t end = 0;
  if (to_the_end) {
    end = sample_at_or_after(now);
  } else {
    // A sample is final once every change of the speaker that could reach it is known: those
    // up to its band-limited step's half width later, all of which lie before now.
    const std::uint64_t lag = static_cast<std::uint64_t>(SpeakerRenderer::step_half_width + 1) * pc::timer_input_hz;
    if (now * audio_sample_rate < lag) return;
    end = (now * audio_sample_rate - lag) / pc::timer_input_hz + 1;
  }
  render_sound_to(end);
}

void VideoCapture::render_sound_to(std::uint64_t sample_end) {
  std::vector<float> block(4096);
  std::vector<std::int16_t> pcm(block.size());
  while (samples_rendered_ < sample_end) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), sample_end - samples_rendered_));
    renderer_.render(block.data(), n);
    for (std::size_t i = 0; i < n; ++i) pcm[i] = to_pcm16(block[i]);
    const std::uint64_t from = samples_rendered_, to = samples_rendered_ + n;
    samples_rendered_ = to;
    while (!kept_samples_.empty() && kept_samples_.front().second <= from) kept_samples_.pop_front();
    for (const auto& [keep_from, keep_to] : kept_samples_) {
      const std::uint64_t a = std::max(from, keep_from), b = std::min(to, keep_to);
      if (a >= b || !encoder_) continue;
      try {
        encoder_->add_samples(pcm.data() + (a - from), static_cast<std::size_t>(b - a));
      } catch (const std::exception& e) {
        fail(e.what());
      }
    }
  }
}

void VideoCapture::finish() {
  if (failed_ || finished_) return;
  try {
    const pc::MachineTime end = pc::machine_now();
    for (pc::MachineTime t = refresh_instant(next_refresh_); t < end; t = refresh_instant(next_refresh_)) {
      take_frame();
      ++next_refresh_;
    }
    if (span_open_) kept_samples_.back().second = sample_at_or_after(end);
    span_open_ = false;
    feed_sound(end, true);
    finished_ = true;
    if (!encoder_) {
      report_output_failure("--record-video: " + path_ + ": no frame was recorded (the run ended before rec:start)");
      return;
    }
    try {
      encoder_->finish();
      encoder_.reset();
      output_->commit();
    } catch (const std::exception& e) {
      fail(e.what());
    }
  } catch (const pc::HostStop&) {
    // fail() has reported it; the run is ending already.
  }
}

void VideoCapture::fail(const std::string& why) {
  failed_ = true;
  encoder_.reset();
  std::string what = "--record-video: " + why;
  if (output_) what += "; the incomplete recording was removed";
  output_.reset();
  report_output_failure(what);
  throw pc::HostStop{exit_output_failed, ""};
}

std::unique_ptr<VideoCapture> start_video_capture(const HostOptions& options, FlashFilter* filter, KeyScript& script) {
  if (options.record_video.empty()) return nullptr;
  auto capture = std::make_unique<VideoCapture>(options.record_video, *video_format(options.record_video),
                                                options.machine.adapter, options.speaker_filter, filter,
                                                !script.starts_recording_later());
  script.switch_recording_with([video = capture.get()](bool on) { video->set_recording(on); });
  return capture;
}

}  // namespace vornake::host
