// SPDX-License-Identifier: GPL-2.0-or-later
// --record-video in machine time: the lossless recording of the title, decoded again with the
// FFmpeg libraries, holds the headless snapshots' pixels at the same moments and the WAV's
// samples, one frame per modelled refresh (70 on the VGA, 60 on the EGA), and the same script
// gives the same bytes; the shared formats hold the same frames enlarged whole; a recording
// that cannot be made is refused before the run, and one that fails during the run ends it
// with the output failure status.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/common/host.h"
#include "tests/support/file_size_limit.h"
#include "title/title.h"

namespace vornake {
namespace {

namespace fs = std::filesystem;

const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";
const host::ProgramDescription title_program{"title", "title", &title::requirements, &title::title_main};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB; of a shared format's frame, the luma
  bool operator==(const Picture&) const = default;
};

struct Decoded {
  std::vector<Picture> frames;
  std::vector<std::int16_t> samples;  // when they are 16-bit (the lossless format)
  std::size_t sample_count = 0;       // in any format
  AVRational frame_rate{0, 1};
  AVRational aspect{0, 1};
};

Picture picture_of(const AVFrame* f) {
  Picture p{f->width, f->height, {}};
  p.pixels.resize(static_cast<std::size_t>(f->width) * static_cast<std::size_t>(f->height));
  std::uint32_t* out = p.pixels.data();  // written through a pointer: the sanitizer build is unoptimised
  for (int y = 0; y < f->height; ++y) {
    const std::uint8_t* row = f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0];
    for (int x = 0; x < f->width; ++x) {
      if (f->format == AV_PIX_FMT_YUV420P)  // the shared formats: the luma plane only
        *out++ = row[x];
      else if (f->format == AV_PIX_FMT_RGB24)
        *out++ = std::uint32_t{row[3 * x]} << 16 | std::uint32_t{row[3 * x + 1]} << 8 | row[3 * x + 2];
      else  // bgr0: the 0x00RRGGBB words as they lie in memory
        *out++ = std::uint32_t{row[4 * x + 2]} << 16 | std::uint32_t{row[4 * x + 1]} << 8 | row[4 * x];
    }
  }
  return p;
}

// Every video frame and every mono 16-bit sample of a file (a recording, or a PNG).
Decoded decode(const fs::path& path) {
  Decoded out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  avformat_find_stream_info(format, nullptr);
  std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* par = format->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], par);
    avcodec_open2(decoders[i], codec, nullptr);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      out.frame_rate = format->streams[i]->avg_frame_rate;
      out.aspect = format->streams[i]->sample_aspect_ratio;
    }
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&](AVCodecContext* c) {
    while (avcodec_receive_frame(c, frame) == 0) {
      if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
        out.frames.push_back(picture_of(frame));
      } else {
        out.sample_count += static_cast<std::size_t>(frame->nb_samples);
        const auto* s = reinterpret_cast<const std::int16_t*>(frame->data[0]);
        if (frame->format == AV_SAMPLE_FMT_S16) out.samples.insert(out.samples.end(), s, s + frame->nb_samples);
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    AVCodecContext* c = decoders[static_cast<std::size_t>(packet->stream_index)];
    avcodec_send_packet(c, packet);
    av_packet_unref(packet);
    drain(c);
  }
  for (AVCodecContext* c : decoders) {
    avcodec_send_packet(c, nullptr);
    drain(c);
    avcodec_free_context(&c);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return out;
}

std::string bytes_of(const fs::path& path) {
  std::string bytes(fs::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::vector<std::int16_t> wav_samples(const fs::path& path) {
  const std::string bytes = bytes_of(path);
  std::vector<std::int16_t> s((bytes.size() - 44) / 2);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[44 + 2 * i]) |
                                     static_cast<std::uint8_t>(bytes[45 + 2 * i]) << 8);
  return s;
}

// The picture scaled nearest-neighbour to fill width x height.
Picture filled(const Picture& p, int width, int height) {
  Picture out{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.pixels.push_back(p.pixels[static_cast<std::size_t>(y * p.height / height * p.width + x * p.width / width)]);
  return out;
}

// The luma the shared formats code a 0x00RRGGBB pixel as (BT.601, limited range).
int luma_of(std::uint32_t rgb) {
  const double r = rgb >> 16 & 0xff, g = rgb >> 8 & 0xff, b = rgb & 0xff;
  return static_cast<int>(std::lround(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256));
}

int run_title(std::vector<std::string> args) {
  args.insert(args.begin(), {"title", "--display=none", "--quiet", "--dos-dir=" + disk.string()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return host::run_host(static_cast<int>(argv.size()), argv.data(), title_program);
}

class VideoRecording : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(disk / "Titel.dat")) GTEST_SKIP() << "the distribution disk has no Titel.dat";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string at(const char* name) const { return (dir / name).string(); }
  // One folder per test and process: the tests, and other runs of them, may run side by side.
  const fs::path dir = fs::temp_directory_path() / ("vornake_video_" + std::to_string(::getpid()) + "_" +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(VideoRecording, TheLosslessRecordingHoldsTheSnapshotsAndTheSound) {
  // A key wait of 300 ms with the opening standing, then the picture flashing for a second.
  const std::string keys = "wait:300 snap:" + at("opening.png") + " x wait:1000 snap:" + at("picture.png") + " q";
  ASSERT_EQ(run_title({"--keys=" + keys, "--record-audio=" + at("sound.wav"), "--record-video=" + at("run.mkv")}), 0);
  const Decoded video = decode(at("run.mkv"));
  const std::vector<std::int16_t> wav = wav_samples(at("sound.wav"));

  EXPECT_TRUE(video.samples == wav) << video.samples.size() << " samples decoded, " << wav.size() << " in the WAV";
  EXPECT_EQ(av_cmp_q(video.frame_rate, AVRational{70, 1}), 0);
  EXPECT_EQ(av_cmp_q(video.aspect, AVRational{35, 48}), 0);  // 640x350 shown at 4:3
  // One frame per refresh of the run's machine time, which the WAV's length gives.
  const double refreshes = static_cast<double>(wav.size()) * 70 / 48000;
  EXPECT_NEAR(static_cast<double>(video.frames.size()), refreshes, 1.0);

  ASSERT_FALSE(video.frames.empty());
  const Picture opening = decode(at("opening.png")).frames.at(0);
  EXPECT_EQ(opening.width, 640);
  // Every refresh of the key wait shows the opening snapshot: 300 ms are 21 refreshes.
  std::size_t run = 0, longest = 0;
  for (const Picture& f : video.frames) longest = std::max(longest, run = f == opening ? run + 1 : 0);
  EXPECT_GE(longest, 21u);
  // The 320x200 picture fills the same 640x350 frame; its snapshot, so scaled, is a frame.
  const Picture picture = filled(decode(at("picture.png")).frames.at(0), 640, 350);
  EXPECT_NE(std::find(video.frames.begin(), video.frames.end(), picture), video.frames.end());
}

TEST_F(VideoRecording, RecStartAndRecStopKeepOnlyTheFramesBetweenThem) {
  // The first frame kept is the screen at the moment of the snapshot taken beside rec:start,
  // also while the picture's background flashes from refresh to refresh.
  const std::string keys = "wait:300 rec:start snap:" + at("opening.png") + " wait:100 rec:stop x wait:500 rec:start snap:" +
                           at("picture.png") + " wait:50 rec:stop q";
  ASSERT_EQ(run_title({"--keys=" + keys, "--record-video=" + at("part.mkv")}), 0);
  const Decoded video = decode(at("part.mkv"));
  // 100 ms at the key wait: 7 refreshes. The flashing reads the keyboard between two flashes
  // only, so its 50 ms end at a later refresh.
  ASSERT_GE(video.frames.size(), 10u);
  EXPECT_LE(video.frames.size(), 7u + 8u);
  const Picture opening = decode(at("opening.png")).frames.at(0);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_TRUE(video.frames[i] == opening) << "frame " << i;
  EXPECT_TRUE(video.frames[7] == filled(decode(at("picture.png")).frames.at(0), 640, 350));
  // The sound goes with the frames kept: one refresh is 48000 / 70 samples.
  EXPECT_NEAR(static_cast<double>(video.samples.size()), static_cast<double>(video.frames.size()) * 48000 / 70, 48000.0 / 70);
}

TEST_F(VideoRecording, TheSameKeyScriptGivesTheSameFile) {
  ASSERT_EQ(run_title({"--keys=x q", "--record-video=" + at("first.mkv")}), 0);
  ASSERT_EQ(run_title({"--keys=x q", "--record-video=" + at("second.mkv")}), 0);
  const std::string first = bytes_of(at("first.mkv"));
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == bytes_of(at("second.mkv")));
}

TEST_F(VideoRecording, TheEgaRefreshesSixtyTimesASecond) {
  const std::string keys = "wait:300 snap:" + at("opening.png") + " x q";
  ASSERT_EQ(run_title({"--machine=adapter=ega", "--keys=" + keys, "--record-audio=" + at("sound.wav"),
                       "--record-video=" + at("run.mkv")}),
            0);
  const Decoded video = decode(at("run.mkv"));
  const std::vector<std::int16_t> wav = wav_samples(at("sound.wav"));
  EXPECT_TRUE(video.samples == wav) << video.samples.size() << " samples decoded, " << wav.size() << " in the WAV";
  EXPECT_EQ(av_cmp_q(video.frame_rate, AVRational{60, 1}), 0);
  EXPECT_NEAR(static_cast<double>(video.frames.size()), static_cast<double>(wav.size()) * 60 / 48000, 1.0);
  // 300 ms of the key wait are 18 refreshes of the opening.
  const Picture opening = decode(at("opening.png")).frames.at(0);
  std::size_t run = 0, longest = 0;
  for (const Picture& f : video.frames) longest = std::max(longest, run = f == opening ? run + 1 : 0);
  EXPECT_GE(longest, 18u);
}

TEST_F(VideoRecording, TheSharedFormatsAreTheLosslessFramesEnlargedWholeAndShownAtFourToThree) {
  // The end of the opening, the captions and the picture's start: both screen sizes.
  const std::string keys = "wait:300 rec:start wait:100 x wait:300 rec:stop q";
  ASSERT_EQ(run_title({"--keys=" + keys, "--record-video=" + at("run.mkv")}), 0);
  const Decoded lossless = decode(at("run.mkv"));
  ASSERT_FALSE(lossless.frames.empty());
  for (const char* name : {"run.mp4", "run.webm"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(run_title({"--keys=" + keys, "--record-video=" + at(name)}), 0);
    const Decoded shared = decode(at(name));
    EXPECT_EQ(av_cmp_q(shared.frame_rate, AVRational{70, 1}), 0);
    // The sound as long as the lossless one, give or take the coder's last block of samples.
    EXPECT_NEAR(static_cast<double>(shared.sample_count), static_cast<double>(lossless.samples.size()), 1024.0);
    ASSERT_EQ(shared.frames.size(), lossless.frames.size());
    const int w = lossless.frames[0].width * 2, h = lossless.frames[0].height * 2;
    // A 4:3 picture; WebM keeps its display width in whole pixels (933 for 700 lines).
    EXPECT_NEAR(w * av_q2d(shared.aspect) / h, 4.0 / 3.0, 1.0 / h);
    // Each lossless pixel becomes a 2x2 block before the colour conversion: the luma matches
    // the enlarged frame closely, and within a block it changes much less than across blocks.
    double worst = 0, within = 0, across = 0;
    for (std::size_t i = 0; i < shared.frames.size(); ++i) {
      const Picture& f = shared.frames[i];
      const Picture& l = lossless.frames[i];
      ASSERT_EQ(f.width, w);
      ASSERT_EQ(f.height, h);
      std::vector<int> luma(l.pixels.size());
      for (std::size_t j = 0; j < luma.size(); ++j) luma[j] = luma_of(l.pixels[j]);
      double error = 0;
      for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = f.pixels.data() + static_cast<std::size_t>(y) * w;
        const int* expected = luma.data() + static_cast<std::size_t>(y / 2) * l.width;
        for (int x = 0; x < w; ++x) error += std::abs(static_cast<int>(row[x]) - expected[x / 2]);
        for (int x = 0; x + 2 < w; x += 2) {
          within += std::abs(static_cast<int>(row[x]) - static_cast<int>(row[x + 1]));
          across += std::abs(static_cast<int>(row[x + 1]) - static_cast<int>(row[x + 2]));
        }
      }
      worst = std::max(worst, error / (w * h));
    }
    EXPECT_LT(worst, 1.0);
    EXPECT_LT(within * 4, across);
  }
}

TEST_F(VideoRecording, ARecordingThatCannotBeMadeIsRefusedOrEndsTheRun) {
  ASSERT_EQ(mkfifo(at("pipe.mkv").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null.mkv");
  std::ofstream(at("earlier.webm")) << "earlier";
  struct Case {
    const char* label;
    std::string file;
    int status;
    bool full_disk = false;  // every write past the first kilobyte fails
  };
  const std::vector<Case> cases = {
      {"unknown ending", at("run.avi"), host::exit_usage},
      {"no ending", at("run"), host::exit_usage},
      {"no such folder", at("missing/run.mkv"), host::exit_usage},
      {"a folder", dir.string(), host::exit_usage},
      {"a named pipe", at("pipe.mkv"), host::exit_usage},
      {"a device", at("null.mkv"), host::exit_usage},
      {"disk full during the run", at("full.mkv"), host::exit_output_failed, true},
      {"disk full, shared format", at("full.mp4"), host::exit_output_failed, true},
      {"disk full over an earlier file", at("earlier.webm"), host::exit_output_failed, true},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int status = 0;
    if (c.full_disk) {
      const test::FileSizeLimit full(1024);
      status = run_title({"--keys=x q", "--record-video=" + c.file});
    } else {
      status = run_title({"--keys=x q", "--record-video=" + c.file});
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.label << ": " << err;
    EXPECT_NE(err.find("--record-video"), std::string::npos) << c.label << ": " << err;
    if (c.full_disk) {
      EXPECT_NE(err.find("title: --record-video: cannot write " + c.file +
                         ": File too large; the incomplete recording was removed\n"),
                std::string::npos)
          << c.label << ": " << err;
    }
  }
  // What the failed runs leave: the earlier file as it was, the new names not taken, no part.
  EXPECT_EQ(bytes_of(at("earlier.webm")), "earlier");
  EXPECT_FALSE(fs::exists(at("full.mkv")));
  EXPECT_FALSE(fs::exists(at("full.mp4")));
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind(".vornake-part-", 0), std::string::npos) << entry.path();
  testing::internal::CaptureStderr();
  run_title({"--keys=x q", "--record-video=" + at("run.avi")});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(".mkv"), std::string::npos) << "the refusal names what is supported: " << err;
  EXPECT_NE(err.find(".mp4"), std::string::npos) << err;
  EXPECT_NE(err.find(".webm"), std::string::npos) << err;
}

}  // namespace
}  // namespace vornake
