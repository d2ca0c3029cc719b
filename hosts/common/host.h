// SPDX-License-Identifier: GPL-2.0-or-later
// What every front end has in common: the options, the host object behind the PC model's
// HostPort, and the exit statuses the hosts add to the programs' own.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/frame/frame.h"
#include "services/platform/host_port.h"
#include "services/platform/machine.h"

namespace vornake::host {

inline constexpr int exit_usage = 2;             // bad host options
inline constexpr int exit_no_window = 119;       // --display=window, and no window can be opened
inline constexpr int exit_host_stopped = 120;    // window closed, host stop key, signal
inline constexpr int exit_display_lost = 121;    // the window's display went away
inline constexpr int exit_output_failed = 122;   // a snapshot or the recording could not be written
inline constexpr int exit_host_failure = 123;    // the host itself failed (an exception from the model or a library)
inline constexpr int exit_script_used_up = 124;  // headless: the key script ran out
inline constexpr int exit_time_limit = 125;      // headless: a batch file ran on without reading a key
inline constexpr int exit_interpreter_failed = 127;

struct HostOptions {
  std::string display = "auto";  // window, terminal, none or auto
  std::string keys;              // key script
  double speed = 1.0;            // pacing factor of the window; 0 = no pacing ("max")
  pc::MachineConfig machine;
  std::string record_audio;      // WAV file of everything the speaker played
  std::string record_video;      // the screen at every refresh and the sound (video_capture.h)
  std::string record_keys;       // the keys the program took, as a key script (key_record.h)
  bool keep_recorded_keys = false;  // the page: the recorded keys kept in memory only
  bool audio = true;             // play through the audio device (window and terminal)
  bool speaker_filter = false;   // colour the sound like a small speaker in a case
  std::vector<std::string> drives;  // X:PATH
  std::string dos_directory;        // the DOS current directory (default: working directory)
  bool square_pixels = false;       // window: integer scale instead of 4:3
  bool fullscreen = false;
  // Headless: machine time without input after the script, and machine time a batch file may
  // run without reading a key.
  std::uint64_t idle_limit_ms = 60000;
  bool quiet = false;         // headless: the last text screen is not written to standard output
  bool gentle_flash = false;  // full-screen flashes shown at most 3 a second, at lower contrast
  // Terminal: how graphics modes are shown (auto, kitty, sixel, iterm, symbols, halfblocks),
  // and whether character pictures carry the text the program wrote as text over them: auto
  // (where the picture's cells are too coarse for its glyphs), on or off.
  std::string terminal_graphics = "auto";
  std::string terminal_captions = "auto";
};

// A front end. The PC model calls its HostPort methods; the runner opens and closes it.
// After a host has thrown pc::HostStop once it should not throw again (cleanup still runs);
// the runner puts a StopOnce (stop_once.h) in front of it, so the model never sees a second.
class Host : public pc::HostPort {
 public:
  virtual void open() {}
  // The program has ended: show the outcome (the run-time error line, a refusal) and let go
  // of the screen, the terminal and the audio device.
  virtual void close(const ProgramOutcome& outcome) { (void)outcome; }
  // True when the program's last screen stays visible on the terminal that standard error
  // goes to, so the outcome's message is already there and is not echoed again.
  virtual bool leaves_message_on_terminal() const { return false; }
  // Starts a host program for the DOS model (host_process.cpp).
  pc::HostProgramRun run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment,
                                      const std::string& directory) override;
  unsigned long process_number() const override;
  bool process_running(unsigned long number) const override;
  // File identities and status from the host's file system (host_files.cpp).
  bool tells_file_identities() const override;
  std::optional<pc::FileIdentity> file_identity(std::FILE* open) const override;
  std::optional<pc::FileIdentity> file_identity(const std::string& host_path) const override;
  std::optional<pc::FileStatus> file_status(const std::string& host_path) const override;
  bool set_file_time(std::FILE* open, std::chrono::nanoseconds modified) const override;
  // A folder listed in one open, its entries read in one call or few, one close (host_files.cpp).
  std::optional<bool> list_folder(const std::string& host_folder, pc::HostFolderVisit visit,
                                  void* context) const override;
};

// Whether a process of this number may still be running; a number that names no process of
// this system counts as running, so that nothing of it is removed.
bool host_process_running(unsigned long number);

// Runs a host program directly (no shell), in `directory`, with `environment`, and waits.
pc::HostProgramRun run_host_process(const std::string& path, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment, const std::string& directory);

std::unique_ptr<Host> make_headless_host(const HostOptions& options);
// The window and the terminal host, from their modules (host_modules.h); nullptr, with a
// one-line reason in `why`, when the module is not there or cannot be loaded.
std::unique_ptr<Host> make_window_host(const HostOptions& options, std::string& why);
std::unique_ptr<Host> make_terminal_host(const HostOptions& options, std::string& why);

struct ProgramDescription {
  const char* name;
  const char* summary;
  const ProgramRequirements* requirements;
  MainRoutine main;
  // The file of the disk the program cannot do its work without, looked for in the DOS current
  // directory ("Titel.dat", "-.BAT"): a run that ends for want of it gets a hint (run_hints.h).
  const char* disk_file = nullptr;
};

// Parses the host options, powers the PC model on, runs the program and returns the status.
int run_host(int argc, char** argv, const ProgramDescription& program);

// Reads the command line into `options` and checks every value, folder and output file
// before anything runs. Returns the status to end with at once (0 after --help or
// --version, exit_usage after a refusal, whose one line went to `err`), or nothing to run.
std::optional<int> parse_host_options(int argc, const char* const* argv, const ProgramDescription& program,
                                      HostOptions& options, std::ostream& out, std::ostream& err);

// Parses --machine=KEY=VALUE,...; throws std::invalid_argument with a message.
void parse_machine_option(const std::string& text, pc::MachineConfig& config);

}  // namespace vornake::host
