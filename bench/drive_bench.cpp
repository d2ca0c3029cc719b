// SPDX-License-Identifier: GPL-2.0-or-later
// The drive model under the command interpreter: an XCOPY /S /E of a tree, a COPY *.* of one
// big folder, a batch GOTO loop with a small and a large environment, and a chain of MD and
// CD as deep as DOS lets it go. Each run lays out
// its own folders under the temporary folder; the copies are removed between iterations
// (that time is not counted).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "services/platform/dos_paths.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"
#include "services/shell/shell.h"

namespace {
namespace fs = std::filesystem;
using namespace vornake;

// A folder of this process's own (other runs may be going on beside it), removed at the end.
struct BenchFolder {
  fs::path root = fs::temp_directory_path() / ("vornake-drive-bench-" + std::to_string(::getpid()));
  BenchFolder() {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

fs::path bench_root() {
  static const BenchFolder folder;
  return folder.root;
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A: is `a`, C: is `c`; the command runs through "/C".
int run_interpreter(const fs::path& a, const fs::path& c, const std::string& command,
                    std::vector<std::string> environment = {}) {
  pc::MachineConfig config;
  config.current_directory = a.string();
  config.drives = {"C:" + c.string()};
  config.environment = std::move(environment);
  pc::power_on(config, nullptr);
  return pc::run_command_interpreter(shell_command_tail(command));
}

// `folders` folders of `files` small files each below A:\SRC (folders 0 means all in SRC).
fs::path source_tree(const std::string& name, int folders, int files) {
  const fs::path a = bench_root() / name / "A";
  if (fs::exists(a)) return a;
  fs::create_directories(a / "SRC");
  for (int d = 0; d < std::max(folders, 1); ++d) {
    const fs::path dir = folders ? a / "SRC" / ("D" + std::to_string(d)) : a / "SRC";
    fs::create_directories(dir);
    for (int f = 0; f < files; ++f) write_file(dir / ("F" + std::to_string(f) + ".DAT"), std::string(100, 'x'));
  }
  return a;
}

void copy_bench(benchmark::State& state, const std::string& name, int folders, int files, const std::string& command) {
  const fs::path a = source_tree(name, folders, files);
  const fs::path c = bench_root() / name / "C";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(c);
    fs::create_directories(c / "DST");
    state.ResumeTiming();
    if (run_interpreter(a, c, command) != 0) state.SkipWithError("the copy failed");
  }
  state.SetItemsProcessed(state.iterations() * std::max(folders, 1) * files);
}

void BM_XcopyTree(benchmark::State& state) {
  copy_bench(state, "tree", 100, static_cast<int>(state.range(0)) / 100, "XCOPY A:\\SRC C:\\DST /S /E");
}
BENCHMARK(BM_XcopyTree)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyAllInOneFolder(benchmark::State& state) {
  copy_bench(state, "flat" + std::to_string(state.range(0)), 0, static_cast<int>(state.range(0)),
             "COPY A:\\SRC\\*.* C:\\DST");
}
BENCHMARK(BM_CopyAllInOneFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A depth-N chain of folders with one file in each.
void BM_XcopyDeepTree(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const std::string name = "deep" + std::to_string(depth);
  const fs::path a = bench_root() / name / "A";
  if (!fs::exists(a)) {
    fs::path at = a / "SRC";
    for (int i = 0; i < depth; ++i, at /= "T") {
      fs::create_directories(at);
      write_file(at / "F.DAT", "f");
    }
  }
  const fs::path c = bench_root() / name / "C";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(c);
    fs::create_directories(c / "DST");
    state.ResumeTiming();
    if (run_interpreter(a, c, "XCOPY A:\\SRC C:\\DST /S /E") != 0) state.SkipWithError("the copy failed");
  }
}
BENCHMARK(BM_XcopyDeepTree)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 turns of a GOTO loop: four counters of ten steps each, kept as growing strings,
// with `range(0)` other environment variables besides.
void BM_GotoLoop(benchmark::State& state) {
  const fs::path a = bench_root() / "loop" / "A";
  fs::create_directories(a);
  fs::create_directories(bench_root() / "loop" / "C");
  std::string batch = "@ECHO OFF\r\n:L\r\n";
  for (const char* counter : {"A", "B", "C", "D"}) {
    const std::string n = counter;
    batch += "SET " + n + "=%" + n + "%x\r\nIF NOT \"%" + n + "%\"==\"xxxxxxxxxx\" GOTO L\r\nSET " + n + "=\r\n";
  }
  write_file(a / "LOOP.BAT", batch);
  std::vector<std::string> environment;
  for (int i = 0; i < state.range(0); ++i) environment.push_back("VARIABLE" + std::to_string(i) + "=" + std::string(40, 'v'));
  for (auto _ : state)
    if (run_interpreter(a, bench_root() / "loop" / "C", "LOOP.BAT", environment) != 0)
      state.SkipWithError("the loop failed");
}
BENCHMARK(BM_GotoLoop)->Arg(0)->Arg(250)->Unit(benchmark::kMillisecond);

// A batch file of `range(0)` turns of MD X and CD X (a chain of folders as deep as DOS lets it
// go: 32 levels, then every MD and CD is refused), its messages into NUL.
void BM_DeepFolderChain(benchmark::State& state) {
  const fs::path a = bench_root() / "chain" / "A";
  const fs::path c = bench_root() / "chain" / "C";
  fs::create_directories(c);
  std::string batch = "@ECHO OFF\r\n";
  for (int i = 0; i < state.range(0); ++i) batch += "MD X\r\nCD X\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(a);
    fs::create_directories(a);
    write_file(a / "-.BAT", batch);
    state.ResumeTiming();
    if (run_interpreter(a, c, "-.BAT > NUL") != 0) state.SkipWithError("the chain failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeepFolderChain)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Resolving a DOS name five folders deep, each folder holding 1000 other entries: once with a
// fresh listing per folder (as outside a command), once with the kept listings of a command.
void BM_PathLookup(benchmark::State& state) {
  const fs::path a = bench_root() / "lookup" / "A";
  if (!fs::exists(a)) {
    fs::path at = a;
    for (int level = 0; level < 5; ++level, at /= "TIEFER") {
      fs::create_directories(at);
      for (int i = 0; i < 1000; ++i) write_file(at / ("N" + std::to_string(i) + ".DAT"), "");
    }
    fs::create_directories(at);
    write_file(at / "ZIEL.DAT", "z");
  }
  pc::MachineConfig config;
  config.current_directory = a.string();
  pc::power_on(config, nullptr);
  const bool kept = state.range(0) != 0;
  std::optional<pc::DosListingScope> scope;
  if (kept) scope.emplace();
  for (auto _ : state) {
    const pc::ResolvedPath at = pc::dos_resolve_existing("A:\\TIEFER\\TIEFER\\TIEFER\\TIEFER\\TIEFER\\ZIEL.DAT");
    if (at.error != pc::DosError::none) state.SkipWithError("not found");
    benchmark::DoNotOptimize(at);
  }
}
BENCHMARK(BM_PathLookup)->ArgName("kept_listings")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
