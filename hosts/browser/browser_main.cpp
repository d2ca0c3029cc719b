// The module's entry points for the page: run one of the programs with the page's settings,
// map a key event, and render the speaker's whole run as the WAV file --record-audio writes.
//
// Drives: A: and B: are the distribution disk built into the module (/disk); C: is /C, which
// the page keeps in the browser's IndexedDB. The installed title runs in C:\VORNAKE.
#include <emscripten.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "hosts/browser/browser_host.h"
#include "hosts/browser/browser_keys.h"
#include "hosts/common/audio_output.h"
#include "hosts/common/key_script.h"
#include "hosts/common/option_values.h"
#include "services/platform/clock.h"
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

}  // namespace

extern "C" {

// Runs `program` (title, setup or installed) to its end and returns its exit status; the
// message line of the outcome is vornake_message(). `environment` holds NAME=VALUE lines.
EMSCRIPTEN_KEEPALIVE int vornake_run(const char* program, const char* keys, const char* speed, const char* machine,
                                     const char* environment, int modelled_clock, int speaker_filter) {
  last_message.clear();
  const PageProgram* chosen = find_program(program);
  if (!chosen) return refuse(std::string("unknown program '") + program + "': title, setup or installed");
  host::HostOptions options;
  options.display = "browser";
  options.keys = keys;
  options.speaker_filter = speaker_filter != 0;
  try {
    options.speed = host::parse_speed(speed);
    host::parse_machine_option(machine, options.machine);
    host::parse_key_script(options.keys);
  } catch (const std::exception& e) {
    return refuse(e.what());
  }
  std::istringstream lines{std::string(environment)};
  for (std::string line; std::getline(lines, line);)
    if (line.find('=') != std::string::npos) options.machine.environment.push_back(line);
  options.machine.drives = {"A:/disk", "B:/disk", "C:/C"};
  options.machine.current_directory = chosen->directory;

  auto page = host::make_browser_host(options, modelled_clock ? host::PageClock::modelled : host::PageClock::real);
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
