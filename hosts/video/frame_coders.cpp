// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/video/frame_coders.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace vornake::host {
namespace {

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

CodedFrame code_one(AVCodecContext* coder, AVFrame* picture, const std::vector<std::uint32_t>& pixels) {
  if (av_frame_make_writable(picture) < 0) throw std::runtime_error("out of memory");
  const auto row_bytes = static_cast<std::size_t>(coder->width) * 4;
  for (int y = 0; y < coder->height; ++y)
    std::memcpy(picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(coder->width), row_bytes);
  AVPacket* packet = av_packet_alloc();
  if (!packet) throw std::runtime_error("out of memory");
  CodedFrame coded(packet, [](const AVPacket* p) {
    auto* q = const_cast<AVPacket*>(p);
    av_packet_free(&q);
  });
  if (avcodec_send_frame(coder, picture) < 0 || avcodec_receive_packet(coder, packet) < 0)
    throw std::runtime_error("cannot code a frame");
  return coded;
}

}  // namespace

FrameCoders::FrameCoders(int count, const AVCodec* codec, const std::function<void(AVCodecContext*)>& configure) {
  for (int i = 0; i < count; ++i) {
    coders_.emplace_back(avcodec_alloc_context3(codec));
    AVCodecContext* c = coders_.back().get();
    if (!c) throw std::runtime_error("out of memory");
    configure(c);
    c->thread_count = 1;  // the coders themselves are the threads
    if (const int failed = avcodec_open2(c, codec, nullptr); failed < 0) {
      char text[AV_ERROR_MAX_STRING_SIZE] = {};
      av_strerror(failed, text, sizeof text);
      throw std::runtime_error(std::string("cannot start the video encoder (") + text + ")");
    }
  }
  for (auto& coder : coders_) threads_.emplace_back(&FrameCoders::work, this, coder.get());
}

FrameCoders::~FrameCoders() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::shared_future<CodedFrame> FrameCoders::code(Pixels pixels) {
  std::promise<CodedFrame> done;
  std::shared_future<CodedFrame> coded = done.get_future().share();
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(pixels), std::move(done)});
  }
  wake_.notify_one();
  return coded;
}

void FrameCoders::work(AVCodecContext* coder) {
  std::unique_ptr<AVFrame, FrameFree> picture(av_frame_alloc());
  bool ready = false;
  if (picture) {
    picture->format = coder->pix_fmt;
    picture->width = coder->width;
    picture->height = coder->height;
    ready = av_frame_get_buffer(picture.get(), 0) >= 0;
  }
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing is left to code
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      if (!ready) throw std::runtime_error("out of memory");
      job.done.set_value(code_one(coder, picture.get(), *job.pixels));
    } catch (...) {
      job.done.set_exception(std::current_exception());
    }
  }
}

}  // namespace vornake::host
