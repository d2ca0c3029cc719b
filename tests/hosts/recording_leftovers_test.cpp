// SPDX-License-Identifier: GPL-2.0-or-later
// A recording is written under a temporary name beside its own and takes its name when it is
// complete. Killed in the middle (SIGKILL), a run leaves the name as it was (absent, or the
// file that was there) and an unfinished part that the next output into the folder sweeps
// away; stopped by a signal (SIGTERM, SIGHUP, SIGINT) it ends with 120 and a shorter
// recording that players can open, with its length in it, under its name.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path disk = fs::path(VORNAKE_SOURCE_DIR) / "disk";
const fs::path title_binary = fs::path(VORNAKE_BINARY_DIR) / "title" / "title";

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t little_endian_32(const std::string& bytes, std::size_t at) {
  std::size_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// The unfinished parts in `folder`.
std::vector<fs::path> parts_in(const fs::path& folder) {
  std::vector<fs::path> parts;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".vornake-part-", 0) == 0) parts.push_back(entry.path());
  return parts;
}

// The container's own length in microseconds, as a player reads it from the file's header
// (the moov atom of an MP4, the segment's duration of Matroska and WebM); -1 when the file
// cannot be opened.
std::int64_t stated_length(const fs::path& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  const std::int64_t length = format->duration == AV_NOPTS_VALUE ? 0 : format->duration;
  avformat_close_input(&format);
  return length;
}

class RecordingRun {
 public:
  // A headless title that records until its idle limit, ten minutes of machine time.
  explicit RecordingRun(const std::vector<std::string>& outputs) {
    std::vector<std::string> args = {title_binary.string(), "--display=none", "--quiet", "--dos-dir=" + disk.string(),
                                     "--keys=x", "--idle-limit=600000"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stderr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~RecordingRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Waits (within a generous bound) until the recording has begun: its part has bytes in it.
  bool recording_begun(const fs::path& folder) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      for (const fs::path& part : parts_in(folder)) {
        std::error_code error;
        if (part.filename().string().find("-" + std::to_string(pid_) + "-") != std::string::npos &&
            fs::file_size(part, error) > 0 && !error)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Sends the signal and gives the exit status (128 + n for a process that signal n ended).
  int end_by(int signal_number) {
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = 0;
};

class RecordingLeftovers : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(title_binary) || !fs::exists(disk / "Titel.dat")) GTEST_SKIP() << "no title program or disk here";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  const fs::path dir = fs::temp_directory_path() / ("vornake_leftovers_" + std::to_string(::getpid()) + "_" +
                                                    testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(RecordingLeftovers, AKilledRunLeavesTheNameAsItWasAndItsPartIsSweptByTheNextRun) {
  struct Case {
    const char* ending;
    bool earlier;  // a file of the name was there before the run
  };
  const Case cases[] = {{".mkv", false}, {".mp4", false}, {".webm", false}, {".mkv", true}, {".mp4", true}, {".webm", true}};
  for (const Case& c : cases) {
    const std::string label = std::string(c.ending) + (c.earlier ? " over an earlier file" : "");
    const fs::path video = dir / (std::string("run") + c.ending), sound = dir / "run.wav";
    if (c.earlier) std::ofstream(video) << "earlier video", std::ofstream(sound) << "earlier sound";
    {
      RecordingRun run({"--record-video=" + video.string(), "--record-audio=" + sound.string()});
      ASSERT_TRUE(run.recording_begun(dir)) << label;
      EXPECT_EQ(run.end_by(SIGKILL), 128 + SIGKILL) << label;
    }
    if (c.earlier) {
      EXPECT_EQ(contents(video), "earlier video") << label;
      EXPECT_EQ(contents(sound), "earlier sound") << label;
    } else {
      EXPECT_FALSE(fs::exists(video)) << label;
      EXPECT_FALSE(fs::exists(sound)) << label;
    }
    const std::vector<fs::path> parts = parts_in(dir);
    ASSERT_EQ(parts.size(), 1u) << label;
    EXPECT_EQ(parts[0].extension(), c.ending) << parts[0];

    // The next output into the folder, a snapshot of another run, sweeps the killed run's part.
    const std::string command = title_binary.string() + " --display=none --quiet --dos-dir=" + disk.string() +
                                " --keys='snap:" + (dir / "next.png").string() + " x q' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << label;
    EXPECT_TRUE(fs::exists(dir / "next.png")) << label;
    EXPECT_TRUE(parts_in(dir).empty()) << label;
    fs::remove(video), fs::remove(sound), fs::remove(dir / "next.png");
  }
}

TEST_F(RecordingLeftovers, AStopSignalGivesAShorterRecordingUnderItsName) {
  struct Case {
    const char* ending;
    int signal_number;
  };
  const Case cases[] = {{".mkv", SIGTERM}, {".mp4", SIGHUP}, {".webm", SIGINT}, {".mp4", SIGTERM}};
  for (const Case& c : cases) {
    const std::string label = std::string(c.ending) + " " + strsignal(c.signal_number);
    const fs::path video = dir / (std::string("run") + c.ending), sound = dir / "run.wav";
    std::ofstream(video) << "earlier video";
    RecordingRun run({"--record-video=" + video.string(), "--record-audio=" + sound.string()});
    ASSERT_TRUE(run.recording_begun(dir)) << label;
    EXPECT_EQ(run.end_by(c.signal_number), 120) << label;
    EXPECT_GT(stated_length(video), 0) << label << ": the recording states its length";
    const std::string wav = contents(sound);
    ASSERT_GT(wav.size(), 44u) << label;
    EXPECT_EQ(wav.substr(0, 4), "RIFF") << label;
    EXPECT_EQ(wav.size() - 44, little_endian_32(wav, 40)) << label << ": the WAV holds what its header says";
    EXPECT_TRUE(parts_in(dir).empty()) << label;
  }
}

}  // namespace
