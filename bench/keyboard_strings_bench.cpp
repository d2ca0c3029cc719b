// SPDX-License-Identifier: GPL-2.0-or-later
// One turn of the installer's polling loop (key = upper_case(inkey()) and two comparisons),
// with no key waiting and with a key each turn, and the path line's join.
#include <benchmark/benchmark.h>

#include "services/display/display.h"
#include "services/frame/startup.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/keyboard_strings/keyboard.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/machine.h"

namespace {

using vornake::ByteString;

void boot() {
  vornake::pc::power_on({}, nullptr);
  vornake::survey_machine();
  vornake::init_display();
  vornake::reset_string_storage();
}

void BM_MenuPollTurnNoKey(benchmark::State& state) {
  boot();
  ByteString key;
  for (auto _ : state) {
    key = vornake::upper_case(vornake::inkey());
    const bool one = vornake::compare_strings(key, ByteString::literal("1")) == 0;
    const bool two = vornake::compare_strings(key, ByteString::literal("2")) == 0;
    benchmark::DoNotOptimize(one || two);
  }
  state.counters["live values"] = static_cast<double>(vornake::string_storage.live_values);
}
BENCHMARK(BM_MenuPollTurnNoKey);

void BM_MenuPollTurnWithKey(benchmark::State& state) {
  boot();
  ByteString key;
  for (auto _ : state) {
    vornake::pc::keyboard_push('x', 0x2D);
    key = vornake::upper_case(vornake::inkey());
    const bool one = vornake::compare_strings(key, ByteString::literal("1")) == 0;
    const bool two = vornake::compare_strings(key, ByteString::literal("2")) == 0;
    benchmark::DoNotOptimize(one || two);
  }
  state.counters["live values"] = static_cast<double>(vornake::string_storage.live_values);
}
BENCHMARK(BM_MenuPollTurnWithKey);

void BM_PathLineJoin(benchmark::State& state) {
  boot();
  const ByteString floppy = ByteString::literal("A");
  for (auto _ : state) {
    const ByteString line = vornake::concatenate(floppy, ByteString::literal(":\\VORNAKE"));
    benchmark::DoNotOptimize(line.view().data());
  }
}
BENCHMARK(BM_PathLineJoin);

}  // namespace
