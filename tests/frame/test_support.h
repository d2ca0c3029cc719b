// SPDX-License-Identifier: GPL-2.0-or-later
// Test fixtures shared by the frame, string and installer tests: a host that plays a fixed
// list of steps at the program's keyboard polls, and readers of the text screen.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "hosts/common/bios_keys.h"
#include "services/frame/frame.h"
#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake::test {

// Status of a run that the host ended because its steps were used up.
inline constexpr int steps_used_up = 99;

// At every keyboard poll that finds the buffer empty the next step runs: checks run at once
// (the program waits for a key at this moment), a key is put into the buffer, an idle stretch
// lets the program poll `count` times with nothing there (1 ms of machine time each).
class ScriptedHost final : public pc::HostPort {
 public:
  ScriptedHost& key(std::uint8_t character, std::uint8_t scan) {
    steps_.push_back({Kind::key, character, scan, 0, {}});
    return *this;
  }
  // Keys that type these code-page-437 characters.
  ScriptedHost& type(std::string_view chars) {
    for (const char ch : chars) {
      const host::BiosKey k = host::key_for_character(static_cast<std::uint8_t>(ch));
      key(k.character, k.scan);
    }
    return *this;
  }
  ScriptedHost& named(std::string_view name) {
    const host::BiosKey k = *host::key_for_name(name);
    return key(k.character, k.scan);
  }
  ScriptedHost& check(std::function<void()> fn) {
    steps_.push_back({Kind::check, 0, 0, 0, std::move(fn)});
    return *this;
  }
  // `count` empty polls; `each` runs at every one of them.
  ScriptedHost& idle(int count, std::function<void()> each = {}) {
    steps_.push_back({Kind::idle, 0, 0, count, std::move(each)});
    return *this;
  }
  bool used_up() const { return steps_.empty(); }

  void keyboard_idle() override {
    while (!steps_.empty()) {
      Step& s = steps_.front();
      switch (s.kind) {
        case Kind::check: {
          auto fn = std::move(s.fn);
          steps_.pop_front();
          if (fn) fn();
          continue;
        }
        case Kind::key:
          pc::keyboard_push(s.character, s.scan);
          steps_.pop_front();
          return;
        case Kind::idle:
          if (s.fn) s.fn();
          if (--s.count <= 0) steps_.pop_front();
          pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
          return;
      }
    }
    throw pc::HostStop{steps_used_up, "test steps used up"};
  }
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint) override {}

 private:
  enum class Kind { key, check, idle };
  struct Step {
    Kind kind;
    std::uint8_t character, scan;
    int count;
    std::function<void()> fn;
  };
  std::deque<Step> steps_;
};

// The 80x25 text screen of the visible page: character | attribute << 8 per cell.
struct TextScreen {
  std::array<std::uint16_t, 80 * 25> cells{};

  static TextScreen filled(std::uint8_t attribute) {
    TextScreen s;
    s.cells.fill(static_cast<std::uint16_t>(' ' | attribute << 8));
    return s;
  }
  static TextScreen read() {
    TextScreen s;
    const std::uint8_t page = pc::video_visible_page();
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) s.cells[static_cast<std::size_t>(r * 80 + c)] = pc::text_read_cell(page, r, c);
    return s;
  }
  // Writes `text` from (row, column), both from 1, in `attribute`.
  TextScreen& paint(int row, int column, std::string_view text, std::uint8_t attribute) {
    int at = (row - 1) * 80 + column - 1;
    for (const char ch : text) cells[static_cast<std::size_t>(at++)] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(ch) | attribute << 8);
    return *this;
  }
  std::uint16_t at(int row, int column) const { return cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)]; }
  std::string row_text(int row) const {
    std::string s;
    for (int c = 1; c <= 80; ++c) s.push_back(static_cast<char>(at(row, c) & 0xFF));
    return s;
  }
  bool operator==(const TextScreen&) const = default;
};

// The rows where two screens differ, with both versions (characters and attributes in hex).
std::string screen_difference(const TextScreen& expected, const TextScreen& actual);

// A machine as the host would power it on, with `environment` as its DOS environment.
pc::MachineConfig machine_with(std::vector<std::string> environment = {});

}  // namespace vornake::test
