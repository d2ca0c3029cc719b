// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a title-picture-sized file: 8001 signed 32-bit values, one per CR LF line, through
// open_input / input_number / close_file with 128-byte blocks (from a host file and from a
// file the model serves from memory), against std::from_chars over the same text.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "services/files/files.h"
#include "services/files/number_store.h"
#include "services/frame/startup.h"
#include "services/display/display.h"
#include "services/platform/dos_files.h"
#include "services/platform/machine.h"

namespace {

constexpr int numbers = 8001;

const std::string& picture_text() {
  static const std::string text = [] {
    std::string t;
    std::uint32_t x = 2463534242u;
    for (int i = 0; i < numbers; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      t += std::to_string(static_cast<std::int32_t>(x)) + "\r\n";
    }
    return t;
  }();
  return text;
}

std::filesystem::path bench_folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "vornake-files-bench";
    std::filesystem::create_directories(d);
    std::ofstream(d / "Titel.dat", std::ios::binary) << picture_text();
    return d;
  }();
  return dir;
}

void boot(bool from_memory) {
  vornake::pc::MachineConfig config;
  config.current_directory = bench_folder().string();
  vornake::pc::power_on(config, nullptr);
  vornake::survey_machine();
  vornake::init_display();
  vornake::reset_files();
  if (from_memory) vornake::pc::dos_put_memory_file("TITEL.DAT", picture_text());
}

void read_picture(benchmark::State& state, bool from_memory) {
  boot(from_memory);
  std::int32_t a[numbers];
  for (auto _ : state) {
    vornake::open_input(vornake::ByteString::literal("Titel.dat"), 1, 128);
    for (std::int32_t& element : a) element = vornake::store_rounded_int32(vornake::input_number(1));
    vornake::close_file(1);
    benchmark::DoNotOptimize(a[numbers - 1]);
  }
  state.SetItemsProcessed(state.iterations() * numbers);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture_text().size()));
}

void BM_InputNumberHostFile(benchmark::State& state) { read_picture(state, false); }
BENCHMARK(BM_InputNumberHostFile)->Unit(benchmark::kMicrosecond);

void BM_InputNumberMemoryFile(benchmark::State& state) { read_picture(state, true); }
BENCHMARK(BM_InputNumberMemoryFile)->Unit(benchmark::kMicrosecond);

template <class T>
void from_chars_picture(benchmark::State& state) {
  const std::string& text = picture_text();
  T a[numbers];
  for (auto _ : state) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (T& element : a) {
      p = std::from_chars(p, end, element).ptr;
      p += 2;  // CR LF
    }
    benchmark::DoNotOptimize(a[numbers - 1]);
  }
  state.SetItemsProcessed(state.iterations() * numbers);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_FromCharsInt32(benchmark::State& state) { from_chars_picture<std::int32_t>(state); }
BENCHMARK(BM_FromCharsInt32)->Unit(benchmark::kMicrosecond);

void BM_FromCharsLongDouble(benchmark::State& state) { from_chars_picture<long double>(state); }
BENCHMARK(BM_FromCharsLongDouble)->Unit(benchmark::kMicrosecond);

}  // namespace
