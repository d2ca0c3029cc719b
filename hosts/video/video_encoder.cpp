// SPDX-License-Identifier: GPL-2.0-or-later
// The video module: recordings through FFmpeg's libraries. A recording is one video stream
// at the modelled refresh rate and one mono audio stream at the speaker renderer's rate:
//   .mkv   FFV1 (every frame a key frame, in the frames' own 0x00RRGGBB pixels, coded four
//          at a time: frame_coders.h) and FLAC, so decoding gives back every pixel and sample;
//   .mp4   H.264 in yuv420p and AAC, .webm VP9 and Opus: each frame enlarged nearest-
//          neighbour by the settings' whole factor first, so pixel edges stay sharp, then
//          turned into YUV (BT.601, limited range) without further scaling.
// The pixel aspect ratio of the settings is set on the stream, so players show 4:3. The file
// is written through our own stdio writer into the file the caller opened (under a temporary
// name, output_file.h), so a full disk shows as the write that failed.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/host_modules.h"
#include "hosts/common/video_output.h"
#include "hosts/video/frame_coders.h"

namespace vornake::host {
namespace {

std::string av_message(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

class FfmpegEncoder final : public VideoEncoder {
 public:
  explicit FfmpegEncoder(const VideoSettings& s) : settings_(s) {
    // A constructor that throws gets no destructor: what is open so far is let go here.
    try {
      open(s);
    } catch (...) {
      release();
      throw;
    }
  }

  ~FfmpegEncoder() override { release(); }

 private:
  void open(const VideoSettings& s) {
    av_log_set_level(AV_LOG_ERROR);  // the encoders' progress notes are not the run's business
    file_ = s.file;
    if (!file_) throw std::runtime_error("cannot write " + s.path + ": no file to write to");
    const char* muxer = s.format == VideoFormat::lossless ? "matroska" : s.format == VideoFormat::h264 ? "mp4" : "webm";
    check(avformat_alloc_output_context2(&format_, nullptr, muxer, nullptr), "cannot start the container");
    constexpr int io_buffer_size = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (buffer)
      io_ = avio_alloc_context(buffer, io_buffer_size, 1, this, nullptr, &FfmpegEncoder::write_out, &FfmpegEncoder::seek_in);
    if (!io_) {
      av_free(buffer);
      throw std::runtime_error("out of memory for " + s.path);
    }
    format_->pb = io_;
    // Bit-exact: no random stream identifiers and no library version in the file, so the
    // same run gives the same bytes.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    open_video();
    open_audio();
    AVDictionary* options = nullptr;
    const int written = avformat_write_header(format_, &options);
    av_dict_free(&options);
    check_io(written, "cannot write the header");
  }

  void release() {
    if (format_) avformat_free_context(format_);
    format_ = nullptr;
    if (io_) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    file_ = nullptr;  // the caller's
    sws_freeContext(sws_);
    sws_ = nullptr;
  }

 public:
  void add_frame(const pc::RgbFrame& frame, bool same_as_last) override {
    if (coders_) {
      // Every FFV1 frame stands alone, so a picture coded lately (the same screen, or one of
      // the two states of a flash) is that coded frame again.
      auto found = recent_.begin();
      if (!same_as_last || recent_.empty())
        while (found != recent_.end() && *found->pixels != frame.pixels) ++found;
      if (found == recent_.end()) {
        auto pixels = std::make_shared<const std::vector<std::uint32_t>>(frame.pixels);
        recent_.push_front({pixels, coders_->code(pixels)});
        if (recent_.size() > recent_frames) recent_.pop_back();
        found = recent_.begin();
      } else {
        std::rotate(recent_.begin(), found, found + 1);
        found = recent_.begin();
      }
      in_flight_.push_back({found->coded, frames_++});
      write_coded(false);
      return;
    }
    if (!same_as_last || frames_ == 0) fill_picture(frame);
    picture_->pts = frames_++;
    send(video_.get(), picture_.get(), video_stream_);
  }

  void add_samples(const std::int16_t* samples, std::size_t count) override {
    pending_.insert(pending_.end(), samples, samples + count);
    const auto size = static_cast<std::size_t>(audio_frame_size_);
    std::size_t at = 0;
    for (; pending_.size() - at >= size; at += size) send_samples(pending_.data() + at, size);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  }

  void finish() override {
    write_coded(true);
    if (!pending_.empty()) {
      if (!(audio_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) && !(audio_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        pending_.resize(static_cast<std::size_t>(audio_frame_size_), 0);
      send_samples(pending_.data(), pending_.size());
      pending_.clear();
    }
    if (!coders_) send(video_.get(), nullptr, video_stream_);
    send(audio_.get(), nullptr, audio_stream_);
    check_io(av_write_trailer(format_), "cannot finish");
    avio_flush(io_);
    check_io(0, "cannot finish");
    if (std::fflush(file_) != 0) throw std::runtime_error("cannot write " + settings_.path + ": " + std::strerror(errno));
  }

 private:
  static int write_out(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<FfmpegEncoder*>(opaque);
    if (self->io_errno_ != 0) return AVERROR(self->io_errno_);
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), self->file_) != static_cast<std::size_t>(size) ||
        std::fflush(self->file_) != 0) {
      self->io_errno_ = errno != 0 ? errno : EIO;
      return AVERROR(self->io_errno_);
    }
    return size;
  }

  static std::int64_t seek_in(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<FfmpegEncoder*>(opaque);
    if (whence == AVSEEK_SIZE) return -1;
    if (std::fflush(self->file_) != 0) return AVERROR(errno);
    if (fseeko(self->file_, offset, whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
    return ftello(self->file_);
  }

  [[noreturn]] void io_failure() {
    throw std::runtime_error("cannot write " + settings_.path + ": " + std::strerror(io_errno_));
  }

  void check(int code, const char* what) {
    if (code < 0) throw std::runtime_error(settings_.path + ": " + what + " (" + av_message(code) + ")");
  }
  // A failure of the file itself is named as such, whatever the library made of it.
  void check_io(int code, const char* what) {
    if (io_errno_ != 0) io_failure();
    check(code, what);
  }

  const AVCodec* find(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) throw std::runtime_error(std::string("this FFmpeg has no ") + name + " encoder");
    return codec;
  }

  // The video coder's settings (a lossless one is set up for each of the frame coders).
  void configure_video(AVCodecContext* c) const {
    const bool lossless = settings_.format == VideoFormat::lossless;
    c->width = settings_.width * (lossless ? 1 : settings_.scale);
    c->height = settings_.height * (lossless ? 1 : settings_.scale);
    c->time_base = video_time_base_;
    c->framerate = AVRational{settings_.frame_rate, 1};
    c->sample_aspect_ratio = AVRational{settings_.aspect_num, settings_.aspect_den};
    if (lossless) {
      c->pix_fmt = AV_PIX_FMT_0RGB32;  // 0x00RRGGBB words as they are
      c->gop_size = 1;
      c->level = 3;
      av_opt_set_int(c->priv_data, "slices", 4, 0);
      av_opt_set_int(c->priv_data, "coder", 0, 0);
      av_opt_set_int(c->priv_data, "context", 0, 0);
    } else {
      c->pix_fmt = AV_PIX_FMT_YUV420P;
      c->colorspace = AVCOL_SPC_SMPTE170M;
      c->color_range = AVCOL_RANGE_MPEG;
      c->gop_size = settings_.frame_rate * 2;
      c->thread_count = 4;
      if (settings_.format == VideoFormat::h264) {
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        av_opt_set(c->priv_data, "tune", "animation", 0);
        av_opt_set(c->priv_data, "crf", "18", 0);
      } else {
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(c->priv_data, "cpu-used", 8, 0);
        av_opt_set_int(c->priv_data, "row-mt", 1, 0);
        av_opt_set_int(c->priv_data, "crf", 24, 0);
        c->bit_rate = 0;
      }
    }
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }

  void open_video() {
    video_time_base_ = AVRational{1, settings_.frame_rate};
    const bool lossless = settings_.format == VideoFormat::lossless;
    const AVCodec* codec = find(lossless ? "ffv1" : settings_.format == VideoFormat::h264 ? "libx264" : "libvpx-vp9");
    const AVCodecContext* c = nullptr;
    if (lossless) {
      coders_ = std::make_unique<FrameCoders>(coder_threads, codec, [this](AVCodecContext* coder) { configure_video(coder); });
      c = coders_->settings();
    } else {
      video_.reset(avcodec_alloc_context3(codec));
      configure_video(video_.get());
      check(avcodec_open2(video_.get(), codec, nullptr), "cannot start the video encoder");
      c = video_.get();
    }
    video_stream_ = avformat_new_stream(format_, nullptr);
    if (!video_stream_) throw std::runtime_error("out of memory for " + settings_.path);
    video_stream_->time_base = c->time_base;
    video_stream_->avg_frame_rate = c->framerate;
    video_stream_->sample_aspect_ratio = c->sample_aspect_ratio;
    check(avcodec_parameters_from_context(video_stream_->codecpar, c), "cannot describe the video stream");
    if (lossless) return;

    picture_.reset(av_frame_alloc());
    picture_->format = c->pix_fmt;
    picture_->width = c->width;
    picture_->height = c->height;
    picture_->sample_aspect_ratio = c->sample_aspect_ratio;
    check(av_frame_get_buffer(picture_.get(), 0), "out of memory");
    if (settings_.scale % 2 == 0) {
      // Each frame pixel becomes a block of whole 4:2:0 chroma samples: the frame is turned
      // into YUV at its own size and the planes are enlarged, a quarter of the conversion.
      own_size_.resize(3 * static_cast<std::size_t>(settings_.width) * static_cast<std::size_t>(settings_.height));
      sws_ = sws_getContext(settings_.width, settings_.height, AV_PIX_FMT_0RGB32, settings_.width, settings_.height,
                            AV_PIX_FMT_YUV444P, SWS_POINT, nullptr, nullptr, nullptr);
    } else {
      enlarged_.resize(static_cast<std::size_t>(c->width) * static_cast<std::size_t>(c->height));
      sws_ = sws_getContext(c->width, c->height, AV_PIX_FMT_0RGB32, c->width, c->height, AV_PIX_FMT_YUV420P,
                            SWS_POINT, nullptr, nullptr, nullptr);
    }
    if (!sws_) throw std::runtime_error("cannot start the colour conversion");
  }

  void open_audio() {
    const char* name = settings_.format == VideoFormat::lossless ? "flac" : settings_.format == VideoFormat::h264 ? "aac" : "libopus";
    const AVCodec* codec = find(name);
    audio_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* c = audio_.get();
    c->sample_rate = static_cast<int>(settings_.sample_rate);
    av_channel_layout_default(&c->ch_layout, 1);
    c->time_base = AVRational{1, c->sample_rate};
    c->sample_fmt = settings_.format == VideoFormat::lossless ? AV_SAMPLE_FMT_S16
                    : settings_.format == VideoFormat::h264   ? AV_SAMPLE_FMT_FLTP
                                                              : AV_SAMPLE_FMT_S16;
    if (settings_.format != VideoFormat::lossless) c->bit_rate = 128000;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(c, codec, nullptr), "cannot start the audio encoder");
    audio_frame_size_ = c->frame_size > 0 ? c->frame_size : 4096;
    audio_stream_ = avformat_new_stream(format_, nullptr);
    if (!audio_stream_) throw std::runtime_error("out of memory for " + settings_.path);
    audio_stream_->time_base = c->time_base;
    check(avcodec_parameters_from_context(audio_stream_->codecpar, c), "cannot describe the audio stream");
    samples_.reset(av_frame_alloc());
  }

  // A plane of the frame's size enlarged by `k` into a plane of the picture.
  static void enlarge_plane(const std::uint8_t* in, int width, int height, int k, std::uint8_t* out, int stride) {
    for (int y = 0; y < height; ++y, in += width) {
      std::uint8_t* row = out + static_cast<std::ptrdiff_t>(y) * k * stride;
      if (k == 1) {
        std::memcpy(row, in, static_cast<std::size_t>(width));
      } else if (k == 2) {
        for (int x = 0; x < width; ++x) row[2 * x] = row[2 * x + 1] = in[x];
      } else {
        for (int x = 0; x < width; ++x) std::memset(row + x * k, in[x], static_cast<std::size_t>(k));
      }
      for (int i = 1; i < k; ++i) std::memcpy(row + static_cast<std::ptrdiff_t>(i) * stride, row, static_cast<std::size_t>(width * k));
    }
  }

  void fill_picture(const pc::RgbFrame& frame) {
    check(av_frame_make_writable(picture_.get()), "out of memory");
    const int k = settings_.scale, w = frame.width * k;
    if (!own_size_.empty()) {
      // The luma enlarged by k, the chroma (a sample for every 2x2 luma samples) by k / 2: the
      // planes the conversion of the enlarged frame gives, sample for sample.
      const std::size_t n = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
      std::uint8_t* planes_out[3] = {own_size_.data(), own_size_.data() + n, own_size_.data() + 2 * n};
      const int strides_out[3] = {frame.width, frame.width, frame.width};
      const std::uint8_t* planes_in[1] = {reinterpret_cast<const std::uint8_t*>(frame.pixels.data())};
      const int strides_in[1] = {frame.width * 4};
      sws_scale(sws_, planes_in, strides_in, 0, frame.height, planes_out, strides_out);
      enlarge_plane(planes_out[0], frame.width, frame.height, k, picture_->data[0], picture_->linesize[0]);
      enlarge_plane(planes_out[1], frame.width, frame.height, k / 2, picture_->data[1], picture_->linesize[1]);
      enlarge_plane(planes_out[2], frame.width, frame.height, k / 2, picture_->data[2], picture_->linesize[2]);
      return;
    }
    for (int y = 0; y < frame.height; ++y) {
      const std::uint32_t* in = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
      std::uint32_t* out = enlarged_.data() + static_cast<std::size_t>(y) * k * w;
      for (int x = 0; x < frame.width; ++x)
        for (int i = 0; i < k; ++i) out[x * k + i] = in[x];
      for (int i = 1; i < k; ++i) std::memcpy(out + static_cast<std::size_t>(i) * w, out, static_cast<std::size_t>(w) * 4);
    }
    const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(enlarged_.data())};
    const int strides[1] = {w * 4};
    sws_scale(sws_, planes, strides, 0, frame.height * k, picture_->data, picture_->linesize);
  }

  void send_samples(const std::int16_t* samples, std::size_t count) {
    AVFrame* f = samples_.get();
    av_frame_unref(f);
    f->format = audio_->sample_fmt;
    f->nb_samples = static_cast<int>(count);
    f->sample_rate = audio_->sample_rate;
    check(av_channel_layout_copy(&f->ch_layout, &audio_->ch_layout), "out of memory");
    check(av_frame_get_buffer(f, 0), "out of memory");
    if (audio_->sample_fmt == AV_SAMPLE_FMT_FLTP) {
      auto* out = reinterpret_cast<float*>(f->data[0]);
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
    } else {
      std::memcpy(f->data[0], samples, count * sizeof(std::int16_t));
    }
    f->pts = samples_sent_;
    samples_sent_ += static_cast<std::int64_t>(count);
    send(audio_.get(), f, audio_stream_);
  }

  void send(AVCodecContext* c, const AVFrame* frame, AVStream* stream) {
    check(avcodec_send_frame(c, frame), "cannot encode");
    Packet packet(av_packet_alloc());
    for (;;) {
      const int got = avcodec_receive_packet(c, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
      check(got, "cannot encode");
      packet->stream_index = stream->index;
      av_packet_rescale_ts(packet.get(), c->time_base, stream->time_base);
      write(packet.get());
    }
  }

  // Writes the coded frames that are ready, in their order; `all`: waits for every one. A few
  // frames are let run ahead, so the coders stay busy.
  void write_coded(bool all) {
    const std::size_t ahead = 3 * coder_threads;
    while (!in_flight_.empty()) {
      InFlight& next = in_flight_.front();
      if (!all && in_flight_.size() <= ahead && next.coded.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
      CodedFrame coded;
      try {
        coded = next.coded.get();
      } catch (const std::exception& e) {
        throw std::runtime_error(settings_.path + ": " + e.what());
      }
      Packet copy(av_packet_clone(coded.get()));
      if (!copy) throw std::runtime_error("out of memory for " + settings_.path);
      copy->pts = copy->dts = next.frame;
      copy->duration = 1;
      copy->stream_index = video_stream_->index;
      av_packet_rescale_ts(copy.get(), video_time_base_, video_stream_->time_base);
      in_flight_.pop_front();
      write(copy.get());
    }
  }

  void write(AVPacket* packet) { check_io(av_interleaved_write_frame(format_, packet), "cannot write"); }

  VideoSettings settings_;
  std::FILE* file_ = nullptr;
  int io_errno_ = 0;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  CodecContext video_, audio_;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  Frame picture_, samples_;
  AVRational video_time_base_{1, 70};
  // Lossless: the frame coders, the pictures coded last (the latest used first) and the frames
  // handed over whose coding may not be done yet.
  static constexpr int coder_threads = 4;
  static constexpr std::size_t recent_frames = 8;
  std::unique_ptr<FrameCoders> coders_;
  struct Recent {
    Pixels pixels;
    std::shared_future<CodedFrame> coded;
  };
  std::deque<Recent> recent_;
  struct InFlight {
    std::shared_future<CodedFrame> coded;
    std::int64_t frame;
  };
  std::deque<InFlight> in_flight_;
  SwsContext* sws_ = nullptr;
  std::vector<std::uint32_t> enlarged_;  // an odd factor: the frame enlarged, then turned into YUV
  std::vector<std::uint8_t> own_size_;    // an even factor: the frame's YUV planes at its own size
  std::int64_t frames_ = 0;
  int audio_frame_size_ = 4096;
  std::vector<std::int16_t> pending_;
  std::int64_t samples_sent_ = 0;
};

}  // namespace
}  // namespace vornake::host

vornake::host::VideoEncoder* vornake_open_video_encoder(const vornake::host::VideoSettings& settings) {
  return new vornake::host::FfmpegEncoder(settings);
}
