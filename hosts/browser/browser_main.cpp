// SPDX-License-Identifier: GPL-2.0-or-later
// The module's entry points for the page: run one of the programs with the page's settings,
// map a key event, and render the speaker's whole run as the WAV file --record-audio writes.
//
// Drives: A: and B: are the distribution disk built into the module (/disk); C: is /C, which
// the page keeps in the browser's IndexedDB. The installed title runs in C:\VORNAKE.
#include <emscripten.h>

#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hosts/browser/browser_host.h"
#include "hosts/browser/browser_keys.h"
#include "hosts/browser/screen_text.h"
#include "hosts/common/audio_output.h"
#include "hosts/common/key_script.h"
#include "hosts/common/option_values.h"
#include "services/platform/clock.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "setup/setup.h"
#include "title/title.h"

namespace {

using namespace vornake;

std::string last_message;

struct PageProgram {
  const char* name;
  const ProgramRequirements* requirements;
  MainRoutine main;
  const char* directory;
};

const PageProgram* find_program(const std::string& name) {
  static const PageProgram programs[] = {
      {"title", &title::requirements, &title::title_main, "/disk"},
      {"setup", &setup::requirements, &setup::setup_main, "/disk"},
      {"installed", &title::requirements, &title::title_main, "/C/VORNAKE"},
  };
  for (const PageProgram& p : programs)
    if (name == p.name) return &p;
  return nullptr;
}

int refuse(const std::string& message) {
  last_message = message;
  return host::exit_usage;
}

// How much of each setting the page takes. A URL can carry far more than a key script or an
// environment needs; the page refuses longer ones with these figures (page.js says the same
// before it starts the module).
constexpr std::size_t longest_keys = 16384;
constexpr std::size_t longest_machine = 512;
constexpr std::size_t longest_speed = 32;
constexpr std::size_t longest_environment_entry = 1024;
constexpr std::size_t most_environment_entries = 32;
// Every picture snapshot is kept by the page (a 640x350 one takes 0.9 MB of its memory).
constexpr std::size_t most_snapshots = 32;

std::string too_long(const char* what, std::size_t length, std::size_t most) {
  return std::string(what) + " is " + std::to_string(length) + " characters long; the page takes at most " +
         std::to_string(most);
}

// The first setting out of bounds, or an empty string.
std::string out_of_bounds(std::string_view keys, std::string_view speed, std::string_view machine,
                          const std::vector<std::string>& environment) {
  if (keys.size() > longest_keys) return too_long("keys", keys.size(), longest_keys);
  if (speed.size() > longest_speed) return too_long("speed", speed.size(), longest_speed);
  if (machine.size() > longest_machine) return too_long("machine", machine.size(), longest_machine);
  if (environment.size() > most_environment_entries)
    return "env is given " + std::to_string(environment.size()) + " times; the page takes at most " +
           std::to_string(most_environment_entries);
  for (const std::string& entry : environment)
    if (entry.size() > longest_environment_entry)
      return too_long("an env value", entry.size(), longest_environment_entry);
  return {};
}

std::size_t distinct_snapshots(const std::vector<host::KeyToken>& tokens) {
  std::set<std::string> names;
  for (const host::KeyToken& t : tokens)
    if (t.kind == host::KeyToken::Kind::snap) names.insert(t.path);
  return names.size();
}

}  // namespace

extern "C" {

// Runs `program` (title, setup or installed) to its end and returns its exit status; the
// message line of the outcome is vornake_message(). `environment` holds NAME=VALUE lines.
// `gentle_flash` shows full-screen flashes as --gentle-flash does. `clock`: 0 the page's
// clock, 1 the modelled one, 2 the paced one (browser_host.h).
EMSCRIPTEN_KEEPALIVE int vornake_run(const char* program, const char* keys, const char* speed, const char* machine,
                                     const char* environment, int clock, int speaker_filter,
                                     int gentle_flash) {
  last_message.clear();
  const PageProgram* chosen = find_program(program);
  if (!chosen) return refuse("unknown program: title, setup or installed");
  std::vector<std::string> entries;
  std::istringstream lines{std::string(environment)};
  for (std::string line; std::getline(lines, line);)
    if (line.find('=') != std::string::npos) entries.push_back(line);
  if (std::string why = out_of_bounds(keys, speed, machine, entries); !why.empty()) return refuse(why);
  host::HostOptions options;
  options.display = "browser";
  options.keys = keys;
  options.speaker_filter = speaker_filter != 0;
  options.gentle_flash = gentle_flash != 0;
  try {
    options.speed = host::parse_speed(speed);
    host::parse_machine_option(machine, options.machine);
    if (const std::size_t n = distinct_snapshots(host::parse_key_script(options.keys)); n > most_snapshots)
      return refuse("keys take " + std::to_string(n) + " differently named snapshots; the page keeps at most " +
                    std::to_string(most_snapshots));
  } catch (const std::exception& e) {
    return refuse(e.what());
  }
  for (std::string& entry : entries) options.machine.environment.push_back(std::move(entry));
  options.machine.drives = {"A:/disk", "B:/disk", "C:/C"};
  options.machine.current_directory = chosen->directory;

  const host::PageClock page_clock =
      clock == 1 ? host::PageClock::modelled : clock == 2 ? host::PageClock::paced : host::PageClock::real;
  auto page = host::make_browser_host(options, page_clock);
  page->open();
  pc::power_on(options.machine, page.get());
  ProgramOutcome outcome;
  try {
    outcome = run_program(*chosen->requirements, chosen->main);
  } catch (const std::exception& e) {
    outcome = {host::exit_host_stopped, std::string("host failure: ") + e.what(), true};
  }
  page->close(outcome);
  last_message = outcome.message;
  return outcome.status;
}

EMSCRIPTEN_KEEPALIVE const char* vornake_message() { return last_message.c_str(); }

// The key script of the run going on, or of the last one: what --record-keys writes, to be
// saved or put in a link (empty for a run on the page's own clock).
EMSCRIPTEN_KEEPALIVE const char* vornake_recorded_keys() { return host::recorded_keys().c_str(); }

// 1 while the visible screen is in a graphics mode, 0 in a text mode.
EMSCRIPTEN_KEEPALIVE int vornake_screen_graphics() { return pc::current_geometry().graphics ? 1 : 0; }

// The screen's readable text (screen_text.h), read again only when the screen has changed.
EMSCRIPTEN_KEEPALIVE const char* vornake_screen_text() {
  static std::string text;
  static std::uint64_t read_at = ~std::uint64_t{0};
  if (pc::machine.video.changes != read_at) {
    text = host::readable_screen_text();
    read_at = pc::machine.video.changes;
  }
  return text.c_str();
}

// A key event as character | scan << 8, or -1 when it gives the program nothing.
EMSCRIPTEN_KEEPALIVE int vornake_key_for_event(const char* code, const char* key, int modifiers) {
  const auto bios = host::bios_key_for_page_event(code, key, static_cast<unsigned>(modifiers));
  return bios ? bios->character | bios->scan << 8 : -1;
}

// Writes everything the speaker played in the last run to `path` (48 kHz, 16-bit, mono), as
// --record-audio does; 0 when written.
EMSCRIPTEN_KEEPALIVE int vornake_write_recording(const char* path, int speaker_filter) {
  try {
    host::write_speaker_wav(path, pc::machine.timer.speaker_timeline, pc::machine_now(), speaker_filter != 0);
    return 0;
  } catch (const std::exception& e) {
    last_message = e.what();
    return 1;
  }
}

}  // extern "C"
