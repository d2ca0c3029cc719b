// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "hosts/common/host.h"
#include "hosts/common/key_script.h"
#include "hosts/common/option_values.h"
#include "hosts/common/path_checks.h"
#include "hosts/common/run_hints.h"
#include "hosts/common/stop_once.h"
#include "hosts/common/stop_signals.h"
#include "hosts/common/video_output.h"

extern char** environ;

namespace vornake::host {
namespace {

bool terminal_at_hand() { return isatty(STDOUT_FILENO) && isatty(STDIN_FILENO); }

std::string choose_display(const std::string& wanted) {
  if (wanted != "auto") return wanted;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (wl && *wl)) return "window";
  if (terminal_at_hand()) return "terminal";
  return "none";
}

// "--dos-dir=" with nothing after the "=" would make the parser take the next argument as
// the value; it is refused instead.
void refuse_empty_values(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.back() == '=' && arg.find('=') == arg.size() - 1)
      throw std::invalid_argument(arg.substr(0, arg.size() - 1) + " needs a value after the '='");
  }
}

// --drive=X:PATH: the letter, and the folder with a leading ~/ expanded.
std::string checked_drive(const std::string& d) {
  const bool letter = !d.empty() && ((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z'));
  if (d.size() < 3 || !letter || d[1] != ':')
    throw std::invalid_argument("--drive is X:PATH (a drive letter, a colon and a folder), not '" + d + "'");
  const std::string folder = expand_home(d.substr(2));
  check_folder(std::string("--drive ") + d.substr(0, 1), folder);
  return d.substr(0, 2) + folder;
}

// Every value, folder and output the options name, before the program starts.
void check_options(HostOptions& options, const std::string& speed_text, const std::string& idle_text,
                   const std::string& machine_text) {
  bool known_display = false;
  for (const char* d : {"auto", "window", "terminal", "none"})
    if (same_letters(options.display, d)) options.display = d, known_display = true;
  if (!known_display)
    throw std::invalid_argument("--display is auto, window, terminal or none, not '" + options.display + "'");
  bool known_graphics = false;
  for (const char* m : {"auto", "kitty", "sixel", "iterm", "symbols", "halfblocks"})
    if (same_letters(options.terminal_graphics, m)) options.terminal_graphics = m, known_graphics = true;
  if (!known_graphics)
    throw std::invalid_argument("--terminal-graphics is auto, kitty, sixel, iterm, symbols or halfblocks, not '" +
                                options.terminal_graphics + "'");
  // A bare --terminal-captions arrives as "true".
  bool known_captions = false;
  for (const auto& [given, meant] : {std::pair{"auto", "auto"}, {"on", "on"}, {"true", "on"}, {"off", "off"}})
    if (same_letters(options.terminal_captions, given)) options.terminal_captions = meant, known_captions = true;
  if (!known_captions)
    throw std::invalid_argument("--terminal-captions is on (the same as no value), off or auto, not '" +
                                options.terminal_captions + "'");
  options.speed = parse_speed(speed_text);
  options.idle_limit_ms = parse_idle_limit(idle_text);
  parse_machine_option(machine_text, options.machine);
  for (std::string& d : options.drives) d = checked_drive(d);
  if (!options.dos_directory.empty()) {
    options.dos_directory = expand_home(options.dos_directory);
    check_folder("--dos-dir", options.dos_directory);
  }
  if (!options.record_audio.empty()) {
    options.record_audio = expand_home(options.record_audio);
    check_output_file("--record-audio", options.record_audio);
  }
  if (!options.record_video.empty()) {
    options.record_video = expand_home(options.record_video);
    if (!video_format(options.record_video))
      throw std::invalid_argument("--record-video: " + options.record_video + ": a recording is FILE" +
                                  supported_video_endings);
    check_output_file("--record-video", options.record_video);
    std::string why;
    if (!video_module_available(why)) throw std::invalid_argument("--record-video: no video recorder here (" + why + ")");
  }
  if (!options.record_keys.empty()) {
    options.record_keys = expand_home(options.record_keys);
    check_output_file("--record-keys", options.record_keys);
  }
  // --keys=@FILE: the script is the file's, without its comments.
  if (names_key_script_file(options.keys)) options.keys = read_key_script_file(expand_home(options.keys.substr(1)));
  // A bad script is a usage error here, not a stop in the middle of the run.
  for (const KeyToken& t : parse_key_script(options.keys)) {
    if (t.kind == KeyToken::Kind::snap) check_output_file("--keys snap", t.path);
    if ((t.kind == KeyToken::Kind::rec_start || t.kind == KeyToken::Kind::rec_stop) && options.record_video.empty())
      throw std::invalid_argument("--keys rec:start and rec:stop need --record-video=FILE");
  }
}

// --help in 100 columns: each description broken at blanks to fit beside the option names.
class WrappingFormatter : public CLI::Formatter {
 public:
  static constexpr std::size_t names_width = 34, line_width = 100;
  WrappingFormatter() { column_width(names_width); }
  std::string make_option_desc(const CLI::Option* option) const override {
    const std::string text = CLI::Formatter::make_option_desc(option);
    std::string wrapped;
    std::size_t line = 0;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
      if (line > 0 && line + 1 + word.size() > line_width - names_width) wrapped += '\n', line = 0;
      else if (line > 0) wrapped += ' ', ++line;
      wrapped += word;
      line += word.size();
    }
    return wrapped;
  }
};

// A window asked for by name and none to be had: the run ends before the program starts,
// rather than going on somewhere the user did not ask for.
int no_window(const ProgramDescription& program, const std::string& why) {
  std::cerr << program.name << ": --display=window: no window can be opened here (" << why
            << "); --display=auto runs in the terminal or headless instead\n";
  return exit_no_window;
}

}  // namespace

std::optional<int> parse_host_options(int argc, const char* const* argv, const ProgramDescription& program,
                                      HostOptions& options, std::ostream& out, std::ostream& err) {
  std::string machine_text, speed_text = "1", idle_text = std::to_string(options.idle_limit_ms);
  bool no_audio = false;
  CLI::App app{std::string(program.summary) +
               "\n\nThe program itself reads no arguments; these options set up the machine it runs on."};
  app.name(program.name);
  app.formatter(std::make_shared<WrappingFormatter>());
  // A later value of an option replaces an earlier one, so a launcher's defaults can be overridden.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_version_flag("--version", std::string(program.name) + " 1.0.0");
  app.footer("Key names, wait: and snap: are matched without regard to case. In the window, Alt-Enter\n"
             "switches full screen on and off and Pause ends the run; the program gets every other key\n"
             "(Ctrl-Pause is Ctrl-Break). In the terminal, Ctrl-] ends the run. A leading ~/ in a path\n"
             "is the home folder.");
  app.add_option("--display", options.display, "Where to show the screen; auto: a window when there is a display, "
                                                "else the terminal, else none")
      ->type_name("auto|window|terminal|none");
  app.add_option("--keys", options.keys,
                 "Key script: keys (a, Enter, F1, Ctrl-C, bios:SSCC, ...), wait:MS (at most 86400000), at:N (machine "
                 "time in clock units), snap:FILE.png, snap:FILE.txt, rec:start and rec:stop (record only from here "
                 "to there), clock:paced; @FILE reads the script from a file (with # comments)")
      ->type_name("SCRIPT|@FILE");
  app.add_option("--record-keys", options.record_keys,
                 "Write the keys the program takes, each with the machine time it took it, as a key script that "
                 "replays the run exactly on any host (--keys=@FILE); a window or a terminal paces machine time for it")
      ->type_name("FILE");
  app.add_option("--speed", speed_text, "Window and terminal pacing: 1 is normal, 2 twice as fast (0.01 to 1000), "
                                        "max for no pacing")
      ->type_name("FACTOR|max");
  app.add_option("--machine", machine_text,
                 "The modelled PC: dos=1-9, cpu=8086|8088|286|386, memory=0-640 (KB), fpu=yes|no, "
                 "adapter=vga|ega|ega-mono|cga|mda|hercules, display-memory=64|128|192|256, start-mode=0-3|7, "
                 "comspec=default|none")
      ->type_name("KEY=VALUE,...");
  app.add_option("--record-audio", options.record_audio, "Write everything the speaker plays to a WAV file")
      ->type_name("FILE.wav");
  app.add_option("--record-video", options.record_video,
                 std::string("Record the screen at every display refresh and the sound as a video: ") +
                     supported_video_endings + "; headless in machine time, faster than real time")
      ->type_name("FILE.mkv");
  app.add_flag("--no-audio", no_audio, "Do not open the audio device");
  app.add_flag("--speaker-filter", options.speaker_filter, "Make the sound like a small speaker in a case");
  app.add_option("--drive", options.drives,
                 "The host folder a DOS drive letter stands for (repeatable; default A: and B: the DOS current "
                 "directory, C: $XDG_DATA_HOME/vornake/C or ~/.local/share/vornake/C)")
      ->type_name("X:PATH")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--dos-dir", options.dos_directory, "The DOS current directory (default: the working directory)")
      ->type_name("PATH");
  app.add_flag("--square-pixels", options.square_pixels, "Window: square pixels at an integer scale, not 4:3");
  app.add_flag("--fullscreen", options.fullscreen, "Window: start in full screen");
  app.add_option("--terminal-graphics", options.terminal_graphics,
                 "Terminal: how graphics screens are shown; auto: the best the terminal supports (kitty or "
                 "sixel images, iTerm2 inline images, else symbols in 256 or 24-bit colour, else half blocks)")
      ->type_name("auto|kitty|sixel|iterm|symbols|halfblocks");
  app.add_flag("--terminal-captions", options.terminal_captions,
               "Terminal, symbols and half blocks: the text the program wrote on a graphics screen drawn as text "
               "over the picture (a view for reading, not the screen itself); by default wherever the picture's "
               "cells are too coarse for its glyphs (always at 80x24), =off never")
      ->type_name("[=on|off]");
  app.add_option("--idle-limit", idle_text,
                 "Headless: machine milliseconds without input after the key script, or in a batch file that "
                 "reads no key, before the run is ended (0 to 86400000, default 60000)")
      ->type_name("MS");
  app.add_flag("--quiet", options.quiet,
               "Headless: do not write the program's last text screen (setup's report, an error) to standard output");
  app.add_flag("--gentle-flash", options.gentle_flash,
               "Show full-screen flashes at most 3 times a second and at lower contrast (for people sensitive to "
               "flashing); the program runs exactly as without it");
  try {
    refuse_empty_values(argc, argv);
    app.parse(argc, argv);
    options.audio = !no_audio;
    // An empty path given on purpose ("--dos-dir ''") is a mistake, not the default.
    for (const char* path_option : {"--dos-dir", "--record-audio", "--record-video", "--record-keys"})
      if (app.count(path_option) > 0 && app[path_option]->as<std::string>().empty())
        throw std::invalid_argument(std::string(path_option) + " needs a path");
    check_options(options, speed_text, idle_text, machine_text);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, out, err);
    return status == 0 ? 0 : exit_usage;
  } catch (const std::exception& e) {
    err << program.name << ": " << e.what() << "\n";
    return exit_usage;
  }
  return std::nullopt;
}

int run_host(int argc, char** argv, const ProgramDescription& program) {
  HostOptions options;
  if (const auto status = parse_host_options(argc, argv, program, options, std::cout, std::cerr)) return *status;
  for (char** env = environ; env && *env; ++env) options.machine.environment.emplace_back(*env);
  options.machine.current_directory = options.dos_directory;
  options.machine.drives = options.drives;

  const StopSignals stop_signals;  // from here on SIGTERM, SIGINT and SIGHUP end the run cleanly
  const std::string display = choose_display(options.display);
  std::unique_ptr<Host> host;
  std::string why;
  if (display == "window") {
    host = make_window_host(options, why);
    if (!host && options.display == "window") return no_window(program, why);
    // Chosen by itself, the window gives way to the terminal when there is one.
    if (!host && options.display == "auto" && terminal_at_hand()) {
      std::cerr << program.name << ": no window available here (" << why << "); using the terminal\n";
      host = make_terminal_host(options, why);
      if (!host) std::cerr << program.name << ": no terminal display either (" << why << "); running headless\n";
    } else if (!host) {
      std::cerr << program.name << ": no window available here (" << why << "); running headless\n";
    }
  } else if (display == "terminal") {
    if (options.display == "auto") std::cerr << program.name << ": no window system here; using the terminal\n";
    host = make_terminal_host(options, why);
    if (!host) std::cerr << program.name << ": no terminal display here (" << why << "); running headless\n";
  }
  if (!host && display == "none" && options.display == "auto")
    std::cerr << program.name << ": no window system or terminal here; running headless\n";
  if (!host) host = make_headless_host(options);
  bool opened = false;
  try {
    host->open();
    opened = true;
  } catch (const pc::HostStop& stop) {  // the display went away while the window opened
    host->close({stop.status, stop.message, true});
    std::cerr << stop.message << "\n";
    return stop.status;
  } catch (const std::exception& e) {
    if (options.display == "window") return no_window(program, e.what());
    // A window that cannot open gives way to the terminal when it was chosen by itself.
    if (display == "window" && options.display == "auto" && terminal_at_hand()) {
      std::cerr << program.name << ": " << e.what() << "; using the terminal\n";
      if ((host = make_terminal_host(options, why))) {
        try {
          host->open();
          opened = true;
        } catch (const std::exception& again) {
          std::cerr << program.name << ": " << again.what() << "; running headless\n";
        }
      } else {
        std::cerr << program.name << ": no terminal display either (" << why << "); running headless\n";
      }
    } else {
      std::cerr << program.name << ": " << e.what() << "; running headless\n";
    }
  }
  if (!opened) {
    host = make_headless_host(options);
    host->open();
  }
  StopOnce port(*host);  // the model sees one stop, however many reasons come (stop_once.h)
  pc::power_on(options.machine, &port);
  ProgramOutcome outcome;
  try {
    outcome = run_program(*program.requirements, program.main);
  } catch (const std::exception& e) {
    // Not a stop from outside: something the run needed failed in the model or a library.
    outcome = {exit_host_failure, std::string("host failure: ") + e.what(), true};
  }
  host->close(outcome);
  if (!outcome.message.empty() && (outcome.host_stop || !host->leaves_message_on_terminal())) std::cerr << outcome.message << "\n";
  if (const auto hint = missing_disk_file_hint(program, outcome)) std::cerr << *hint << "\n";
  // An output that was asked for and could not be written outweighs how the program ended:
  // a script must not take a run whose recording is lost for a good one.
  const auto failures = take_output_failures();
  for (const std::string& f : failures) std::cerr << program.name << ": " << f << "\n";
  return failures.empty() ? outcome.status : exit_output_failed;
}

}  // namespace vornake::host
