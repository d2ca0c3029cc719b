// SPDX-License-Identifier: GPL-2.0-or-later
// Recording the whole title headless (opening, captions, picture, fanfare and 2 s of the
// picture's flashing) in machine time: the wall-clock time of the run beside the machine time
// it records, for the lossless .mkv and the shared .mp4 and .webm. "x real time" is how many
// times faster than the run takes to watch: 10 is a tenth of its machine time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "services/platform/clock.h"
#include "title/title.h"

namespace {

namespace fs = std::filesystem;

void record_title(benchmark::State& state, const char* ending) {
  const fs::path dir = fs::temp_directory_path() / ("vornake_video_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const vornake::host::ProgramDescription program{"title", "title", &vornake::title::requirements,
                                                  &vornake::title::title_main};
  double machine_seconds = 0;
  for (auto _ : state) {
    std::vector<std::string> args = {"title", "--display=none", "--quiet", "--dos-dir=" VORNAKE_SOURCE_DIR "/disk",
                                     "--keys=x wait:3200 q", "--record-video=" + (dir / (std::string("run") + ending)).string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    if (vornake::host::run_host(static_cast<int>(argv.size()), argv.data(), program) != 0) state.SkipWithError("the run failed");
    machine_seconds += vornake::pc::machine_time_to_seconds(vornake::pc::machine_now());
  }
  fs::remove_all(dir);
  state.counters["machine s"] = benchmark::Counter(machine_seconds, benchmark::Counter::kAvgIterations);
  // Wall seconds per machine second: the counter's rate is machine seconds per wall second.
  state.counters["x real time"] = benchmark::Counter(machine_seconds, benchmark::Counter::kIsRate);
}

void BM_RecordTitleLossless(benchmark::State& state) { record_title(state, ".mkv"); }
void BM_RecordTitleH264(benchmark::State& state) { record_title(state, ".mp4"); }
BENCHMARK(BM_RecordTitleLossless)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void BM_RecordTitleVp9(benchmark::State& state) { record_title(state, ".webm"); }
BENCHMARK(BM_RecordTitleH264)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RecordTitleVp9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
