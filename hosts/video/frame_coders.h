// SPDX-License-Identifier: GPL-2.0-or-later
// Lossless frames coded side by side. An FFV1 stream whose frames are all key frames has no
// frame that depends on another, so several coders, each on a thread of its own and all set up
// alike (so their stream headers are the same bytes), code successive frames at once, and the
// coded frames are written in their order.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vornake::host {

using CodedFrame = std::shared_ptr<const AVPacket>;
using Pixels = std::shared_ptr<const std::vector<std::uint32_t>>;  // 0x00RRGGBB, row after row

class FrameCoders {
 public:
  // `count` coders of `codec`, each set up by `configure` and opened; throws
  // std::runtime_error when one cannot be opened.
  FrameCoders(int count, const AVCodec* codec, const std::function<void(AVCodecContext*)>& configure);
  ~FrameCoders();
  FrameCoders(const FrameCoders&) = delete;
  FrameCoders& operator=(const FrameCoders&) = delete;

  // The coders' common settings, for the stream's parameters.
  const AVCodecContext* settings() const { return coders_.front().get(); }
  // Codes a picture of the coders' size on the next free coder; the future throws
  // std::runtime_error when it cannot be coded.
  std::shared_future<CodedFrame> code(Pixels pixels);

 private:
  struct Job {
    Pixels pixels;
    std::promise<CodedFrame> done;
  };
  struct ContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  };
  void work(AVCodecContext* coder);

  std::vector<std::unique_ptr<AVCodecContext, ContextFree>> coders_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vornake::host
