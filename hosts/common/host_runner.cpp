#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "hosts/common/host.h"
#include "hosts/common/key_script.h"
#include "hosts/common/stop_signals.h"

extern char** environ;

namespace vornake::host {
namespace {

unsigned parse_unsigned(const std::string& key, const std::string& value) {
  std::size_t used = 0;
  unsigned long v = 0;
  try {
    v = std::stoul(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || value.empty()) throw std::invalid_argument("--machine " + key + " wants a number, not '" + value + "'");
  return static_cast<unsigned>(v);
}

std::string choose_display(const std::string& wanted) {
  if (wanted != "auto") return wanted;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (wl && *wl)) return "window";
  if (isatty(STDOUT_FILENO) && isatty(STDIN_FILENO)) return "terminal";
  return "none";
}

}  // namespace

void parse_machine_option(const std::string& text, pc::MachineConfig& config) {
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const auto eq = item.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("--machine wants KEY=VALUE, not '" + item + "'");
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    if (key == "dos") {
      config.dos_major = static_cast<int>(parse_unsigned(key, value));
    } else if (key == "cpu") {
      if (value == "8086" || value == "8088") config.cpu = pc::Cpu::i8086;
      else if (value == "286") config.cpu = pc::Cpu::i286;
      else if (value == "386") config.cpu = pc::Cpu::i386;
      else throw std::invalid_argument("--machine cpu is 8086, 286 or 386");
    } else if (key == "memory") {
      config.memory_kb = parse_unsigned(key, value);
    } else if (key == "fpu") {
      if (value != "yes" && value != "no") throw std::invalid_argument("--machine fpu is yes or no");
      config.fpu = value == "yes";
    } else if (key == "adapter") {
      if (value == "vga") config.adapter = pc::Adapter::vga;
      else if (value == "ega") config.adapter = pc::Adapter::ega;
      else if (value == "ega-mono") config.adapter = pc::Adapter::ega_mono;
      else if (value == "cga") config.adapter = pc::Adapter::cga;
      else if (value == "mda") config.adapter = pc::Adapter::mda;
      else if (value == "hercules") config.adapter = pc::Adapter::hercules;
      else throw std::invalid_argument("--machine adapter is vga, ega, ega-mono, cga, mda or hercules");
    } else if (key == "display-memory") {
      const unsigned kb = parse_unsigned(key, value);
      if (kb != 64 && kb != 128 && kb != 192 && kb != 256)
        throw std::invalid_argument("--machine display-memory is 64, 128, 192 or 256");
      config.display_memory_kb = kb;
    } else if (key == "start-mode") {
      const unsigned m = parse_unsigned(key, value);
      if (m > 3 && m != 7) throw std::invalid_argument("--machine start-mode is 0, 1, 2, 3 or 7");
      config.start_mode = static_cast<std::uint8_t>(m);
    } else if (key == "comspec") {
      if (value != "default" && value != "none") throw std::invalid_argument("--machine comspec is default or none");
      config.default_comspec = value == "default";
    } else {
      throw std::invalid_argument("unknown --machine key '" + key + "'");
    }
  }
}

int run_host(int argc, char** argv, const ProgramDescription& program) {
  HostOptions options;
  std::string machine_text, speed_text = "1";
  CLI::App app{std::string(program.summary) +
               "\n\nThe program itself reads no arguments; these options set up the machine it runs on."};
  app.set_version_flag("--version", std::string(program.name) + " 1.0.0");
  app.footer("In the window, Alt-Enter switches full screen on and off and Pause ends the run; the program\n"
             "gets every other key (Ctrl-Pause is Ctrl-Break). In the terminal, Ctrl-] ends the run.");
  app.add_option("--display", options.display, "Where to show the screen: window, terminal, none or auto")
      ->check(CLI::IsMember({"auto", "window", "terminal", "none"}));
  app.add_option("--keys", options.keys,
                 "Key script: keys (a, Enter, F1, Ctrl-C, ...), wait:MS, snap:FILE.png, snap:FILE.txt");
  app.add_option("--speed", speed_text, "Window and terminal pacing: a factor (1 = normal, 2 = twice as fast) or max for none");
  app.add_option("--machine", machine_text,
                 "The modelled PC: dos=N, cpu=8086|286|386, memory=KB, fpu=yes|no, adapter=vga|ega|ega-mono|cga|mda|"
                 "hercules, display-memory=64|128|192|256, start-mode=0-3|7, comspec=default|none");
  app.add_option("--record-audio", options.record_audio, "Write everything the speaker plays to a WAV file");
  app.add_flag("!--no-audio", options.audio, "Do not open the audio device");
  app.add_flag("--speaker-filter", options.speaker_filter, "Make the sound like a small speaker in a case");
  app.add_option("--drive", options.drives, "X:PATH: the host folder a DOS drive letter stands for (repeatable; default A: and B: the DOS "
                 "current directory, C: $XDG_DATA_HOME/vornake/C or ~/.local/share/vornake/C)");
  app.add_option("--dos-dir", options.dos_directory, "The DOS current directory (default: the working directory)");
  app.add_flag("--square-pixels", options.square_pixels, "Window: square pixels at an integer scale, not 4:3");
  app.add_flag("--fullscreen", options.fullscreen, "Window: start in full screen");
  app.add_option("--idle-limit", options.idle_limit_ms,
                 "Headless: machine milliseconds without input after the key script before the run is ended");
  try {
    app.parse(argc, argv);
    if (speed_text == "max") {
      options.speed = 0;
    } else {
      std::size_t used = 0;
      options.speed = std::stod(speed_text, &used);
      if (used != speed_text.size() || !(options.speed > 0)) throw CLI::ValidationError("--speed", "a positive factor or max");
    }
    parse_machine_option(machine_text, options.machine);
    parse_key_script(options.keys);  // a bad script is a usage error here, not a crash in a host
    for (const std::string& d : options.drives) {
      const bool letter = !d.empty() && ((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z'));
      if (d.size() < 3 || !letter || d[1] != ':') throw std::invalid_argument("--drive wants X:PATH, not '" + d + "'");
    }
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : exit_usage;
  } catch (const std::exception& e) {
    std::cerr << program.name << ": " << e.what() << "\n";
    return exit_usage;
  }
  for (char** env = environ; env && *env; ++env) options.machine.environment.emplace_back(*env);
  options.machine.current_directory = options.dos_directory;
  options.machine.drives = options.drives;

  const StopSignals stop_signals;  // from here on SIGTERM, SIGINT and SIGHUP end the run cleanly
  const std::string display = choose_display(options.display);
  std::unique_ptr<Host> host;
  std::string why;
  if (display == "window") {
    host = make_window_host(options, why);
    if (!host) std::cerr << program.name << ": no window available here (" << why << "); running headless\n";
  } else if (display == "terminal") {
    host = make_terminal_host(options, why);
    if (!host) std::cerr << program.name << ": no terminal display here (" << why << "); running headless\n";
  }
  if (!host && display == "none" && options.display == "auto")
    std::cerr << program.name << ": no window system or terminal here; running headless\n";
  if (!host) host = make_headless_host(options);
  try {
    host->open();
  } catch (const std::exception& e) {
    std::cerr << program.name << ": " << e.what() << "; running headless\n";
    host = make_headless_host(options);
    host->open();
  }
  pc::power_on(options.machine, host.get());
  ProgramOutcome outcome;
  try {
    outcome = run_program(*program.requirements, program.main);
  } catch (const std::exception& e) {
    outcome = {exit_host_stopped, std::string("host failure: ") + e.what(), true};
  }
  host->close(outcome);
  if (!outcome.message.empty() && (outcome.host_stop || !host->leaves_message_on_terminal())) std::cerr << outcome.message << "\n";
  return outcome.status;
}

}  // namespace vornake::host
