// SPDX-License-Identifier: GPL-2.0-or-later
// The .mp4 recording of the whole title run (the opening, the captions and their flashes, the
// picture, the fanfare and 2 s of the flashing picture) beside the FFmpeg command line coding
// the same frames and samples at the same settings: 1280x700 H.264 (ultrafast, animation,
// CRF 18, four threads, a key frame every 2 s), yuv420p, AAC at 128 kbit/s. The frames are
// taken from a lossless recording of the same run and laid out as raw pixels before anything
// is timed, so the peer only reads them, enlarges them nearest-neighbour and codes them.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/process/processes.h"
#include "bench/process/workloads.h"

namespace vornake::bench {

namespace fs = std::filesystem;

std::vector<Row> recording_mp4(const Settings& s) {
  const fs::path dir = fs::path(s.work) / "recording";
  fs::create_directories(dir);
  const std::string keys = "--keys=x wait:3200 q";
  auto title = [&](const std::string& file) {
    return Command{{s.title, "--display=none", "--quiet", "--dos-dir=" + s.disk, keys, "--record-video=" + (dir / file).string()},
                   environment_with({})};
  };
  run_timed(title("run.mkv"));
  const std::string frames = (dir / "frames.raw").string(), samples = (dir / "samples.raw").string();
  run_timed({{"ffmpeg", "-v", "error", "-y", "-i", (dir / "run.mkv").string(), "-map", "0:v", "-f", "rawvideo", "-pix_fmt",
              "bgr0", frames, "-map", "0:a", "-f", "s16le", samples},
             environment_with({})});
  // The title's screen: 640x350 at the modelled 70 Hz, pixels 35:48 wide (4:3 in all), 48 kHz mono.
  const Command peer{{"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", "640x350", "-r", "70", "-i",
                      frames, "-f", "s16le", "-ar", "48000", "-ac", "1", "-i", samples, "-vf",
                      "scale=1280:700:flags=neighbor,setsar=35/48", "-c:v", "libx264", "-preset", "ultrafast", "-tune",
                      "animation", "-crf", "18", "-threads", "4", "-pix_fmt", "yuv420p", "-g", "140", "-c:a", "aac", "-b:a",
                      "128k", "-flags", "+bitexact", (dir / "peer.mp4").string()},
                     environment_with({})};
  std::vector<double> ours, theirs;
  for (int i = 0; i < s.runs; ++i) {
    ours.push_back(run_timed(title("run.mp4")));
    theirs.push_back(run_timed(peer));
  }
  fs::remove_all(dir);
  return {{".mp4 recording of the whole title run (551 frames of 1280x700, 7.9 s of machine time)", s_or_ms(median(ours)),
           "ffmpeg, the same frames and settings: " + s_or_ms(median(theirs)), ratio(median(ours), median(theirs)), "≤ 1.0×"}};
}

}  // namespace vornake::bench
