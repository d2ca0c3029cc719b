// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/option_values.h"

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "hosts/common/host.h"

namespace vornake::host {
namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// One word of a fixed list, without regard to case; throws naming `what` and the list.
template <class T, std::size_t N>
T pick(const std::string& what, std::string_view value, const std::pair<std::string_view, T> (&words)[N],
       std::string_view accepted) {
  for (const auto& [word, result] : words)
    if (same_letters(word, value)) return result;
  throw std::invalid_argument(what + " is " + std::string(accepted) + ", not " + quoted(value));
}

}  // namespace

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::uint64_t parse_bounded(std::string_view what, std::string_view text, std::uint64_t low, std::uint64_t high) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no sign, blank or prefix, and reports a value past 64 bits as out of range.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value < low || value > high)
    throw std::invalid_argument(std::string(what) + " is " + std::to_string(low) + "-" + std::to_string(high) +
                                ", not " + quoted(text));
  return value;
}

double parse_speed(const std::string& text) {
  if (same_letters(text, "max")) return 0;
  // strtod rather than from_chars: the browser build's library has no floating from_chars.
  const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
  char* stop = nullptr;
  const double factor = plain ? std::strtod(text.c_str(), &stop) : 0;
  if (!plain || stop != text.c_str() + text.size() || !(factor >= slowest_speed && factor <= fastest_speed)) {
    std::ostringstream message;
    message << "--speed is a factor from " << slowest_speed << " to " << fastest_speed << " (1 = normal) or max, not "
            << quoted(text);
    throw std::invalid_argument(message.str());
  }
  return factor;
}

std::uint64_t parse_idle_limit(const std::string& text) {
  return parse_bounded("--idle-limit (machine milliseconds)", text, 0, longest_wait_ms);
}

std::string expand_home(const std::string& path) {
  if (path != "~" && path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  if (!home || !*home) return path;
  return std::string(home) + path.substr(1);
}

void parse_machine_option(const std::string& text, pc::MachineConfig& config) {
  std::istringstream in(text);
  std::string item;
  bool start_mode_given = false;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const auto eq = item.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("--machine wants KEY=VALUE, not " + quoted(item));
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    const std::string what = "--machine " + key;
    if (same_letters(key, "dos")) {
      // The DOS major version as function 30h reports it; 1 stands for DOS 1.x (which reports 0).
      config.dos_major = static_cast<int>(parse_bounded(what, value, 1, 9));
    } else if (same_letters(key, "cpu")) {
      // The 8088 is the 8086 with an 8-bit bus: the same processor class to a program, which
      // the model, keeping no bus timing, runs alike.
      static constexpr std::pair<std::string_view, pc::Cpu> cpus[] = {
          {"8086", pc::Cpu::i8086}, {"8088", pc::Cpu::i8086}, {"286", pc::Cpu::i286}, {"386", pc::Cpu::i386}};
      config.cpu = pick(what, value, cpus, "8086, 8088, 286 or 386");
    } else if (same_letters(key, "memory")) {
      // Conventional memory in KB: a PC has at most 640 of it.
      config.memory_kb = static_cast<unsigned>(parse_bounded(what + " (KB)", value, 0, 640));
    } else if (same_letters(key, "fpu")) {
      static constexpr std::pair<std::string_view, bool> answers[] = {{"yes", true}, {"no", false}};
      config.fpu = pick(what, value, answers, "yes or no");
    } else if (same_letters(key, "adapter")) {
      static constexpr std::pair<std::string_view, pc::Adapter> adapters[] = {
          {"vga", pc::Adapter::vga}, {"ega", pc::Adapter::ega}, {"ega-mono", pc::Adapter::ega_mono},
          {"cga", pc::Adapter::cga}, {"mda", pc::Adapter::mda}, {"hercules", pc::Adapter::hercules}};
      config.adapter = pick(what, value, adapters, "vga, ega, ega-mono, cga, mda or hercules");
    } else if (same_letters(key, "display-memory")) {
      static constexpr std::pair<std::string_view, unsigned> sizes[] = {
          {"64", 64}, {"128", 128}, {"192", 192}, {"256", 256}};
      config.display_memory_kb = pick(what + " (KB)", value, sizes, "64, 128, 192 or 256");
    } else if (same_letters(key, "start-mode")) {
      static constexpr std::pair<std::string_view, std::uint8_t> modes[] = {
          {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 7}};
      config.start_mode = pick(what, value, modes, "0, 1, 2, 3 or 7");
      start_mode_given = true;
    } else if (same_letters(key, "comspec")) {
      static constexpr std::pair<std::string_view, bool> choices[] = {{"default", true}, {"none", false}};
      config.default_comspec = pick(what, value, choices, "default or none");
    } else {
      throw std::invalid_argument("--machine has no key " + quoted(key) +
                                  "; the keys are dos, cpu, memory, fpu, adapter, display-memory, start-mode and comspec");
    }
  }
  // A start mode the card cannot be in is refused rather than quietly changed: a colour EGA or
  // a CGA drives a colour monitor and has no mode 7, a monochrome card has only mode 7.
  if (!start_mode_given) return;
  const bool colour_only = config.adapter == pc::Adapter::ega || config.adapter == pc::Adapter::cga;
  const bool mono_only = config.adapter == pc::Adapter::mda || config.adapter == pc::Adapter::hercules;
  const char* card = config.adapter == pc::Adapter::ega   ? "ega"
                     : config.adapter == pc::Adapter::cga ? "cga"
                     : config.adapter == pc::Adapter::mda ? "mda"
                                                          : "hercules";
  if (colour_only && config.start_mode == 7)
    throw std::invalid_argument(std::string("--machine adapter=") + card +
                                " cannot start in start-mode=7, the monochrome text mode (its monitor is a colour "
                                "one); adapter=ega-mono is an EGA with a monochrome monitor, adapter=vga has both");
  if (mono_only && config.start_mode != 7)
    throw std::invalid_argument(std::string("--machine adapter=") + card + " has only the monochrome text mode: "
                                "start-mode=7, not " + std::to_string(config.start_mode));
}

}  // namespace vornake::host
