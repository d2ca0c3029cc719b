// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/frame/test_support.h"

#include <cstdio>

namespace vornake::test {

std::string screen_difference(const TextScreen& expected, const TextScreen& actual) {
  std::string out;
  auto dump = [](const TextScreen& s, int row) {
    std::string line;
    char buf[8];
    for (int c = 1; c <= 80; ++c) {
      const std::uint16_t cell = s.at(row, c);
      const auto ch = static_cast<unsigned char>(cell & 0xFF);
      std::snprintf(buf, sizeof buf, "%c%02X ", ch >= 32 && ch < 127 ? ch : '?', cell >> 8);
      line += buf;
    }
    return line;
  };
  for (int r = 1; r <= 25; ++r) {
    bool same = true;
    for (int c = 1; c <= 80; ++c) same = same && expected.at(r, c) == actual.at(r, c);
    if (same) continue;
    out += "row " + std::to_string(r) + "\n  expected " + dump(expected, r) + "\n  actual   " + dump(actual, r) + "\n";
  }
  return out;
}

pc::MachineConfig machine_with(std::vector<std::string> environment) {
  pc::MachineConfig config;
  config.environment = std::move(environment);
  return config;
}

}  // namespace vornake::test
