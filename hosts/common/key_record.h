// SPDX-License-Identifier: GPL-2.0-or-later
// --record-keys: the keys of a run as the program took them, written as a key script that
// replays the run exactly on any host.
//
// Every key is written with the machine time of the keyboard poll that took it, `at:N KEY`:
// the replay delivers it at the poll at that very instant. That is enough when machine time
// itself is the same in both runs up to there, which the paced clock makes so: on the live
// host it advances by modelled amounts only (each hold of the screen its display refreshes,
// each poll that finds nothing a millisecond, each wait to its end), and the window or the
// terminal waits for the real clock to catch up instead of following it. A key typed there
// waits for the program's next poll. So a live run recorded with --record-keys starts its
// file with clock:paced, and a headless run records the clock its own script asked for.
//
// The file is written beside its name and takes it when the run has ended (output_file.h), with
// a last comment saying how the run ended. Lines look like
//     at:3855210 x        # 3.231 s
// and may be edited like any script (key_script.h): a comment, a line break, a wait.
#pragma once
#include <memory>
#include <string>

#include "hosts/common/bios_keys.h"
#include "services/platform/machine.h"

namespace vornake::host {

class KeyScript;
class OutputFile;
struct HostOptions;

// The token that gives exactly this key back: its character, its name, else bios:SSCC.
std::string key_token(BiosKey key);

class KeyRecorder {
 public:
  // `path` empty: the script is only kept in text() (the page saves it from there). `host`
  // names where the keys were typed ("a window"), for the file's first comment.
  KeyRecorder(std::string path, const std::string& host, bool paced);
  ~KeyRecorder();
  // A key the program took at a keyboard poll at machine time `at`. A file that cannot be
  // written is an output failure that ends the run: pc::HostStop with exit_output_failed, once.
  void key(BiosKey key, pc::MachineTime at);
  // The run was stopped from outside (the window closed, a signal) at a host turn at `at`
  // after `turns_before` others at that instant: `at:N stop:K`, so that the replay ends alike.
  void stopped(pc::MachineTime at, std::uint64_t turns_before);
  // At the end of the run: a last comment with the machine time and the status, and the file
  // takes its name. A failure is reported as an output failure (nothing takes the name).
  // Throws nothing.
  void finish(pc::MachineTime end, int status);
  const std::string& text() const { return text_; }

 private:
  void write(const std::string& line);

  std::string path_;
  std::unique_ptr<OutputFile> file_;
  std::string text_;
  bool failed_ = false;
  bool finished_ = false;
  bool stopped_ = false;
};

// The recorder --record-keys asks for, attached to the host's script; nullptr without it.
std::unique_ptr<KeyRecorder> start_key_recording(const HostOptions& options, KeyScript& script, bool paced,
                                                 const std::string& host);

}  // namespace vornake::host
