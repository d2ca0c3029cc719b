// SPDX-License-Identifier: GPL-2.0-or-later
// What the model asks of the front end that shows it. The model calls these at the few points
// where a real PC would spend time the program does not control; the host decides what that
// time is (the real clock in a window, modelled amounts on the headless host).
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/platform/machine.h"

namespace vornake::pc {

// Points where a host may show the screen and pace the drawing.
enum class PacePoint {
  area_fill,       // a rectangle is about to be filled (the wipe between animation frames)
  line_drawn,      // one line segment has been drawn
  palette_loaded,  // all palette registers were loaded at once
  text_written,    // characters were written
  mode_set,        // a video mode was set
  batch_line,      // the command interpreter ran one line of a batch file
  file_block,      // one block of a file copy was written
};

// Thrown by a host to end the program from outside (window closed, signal, script used up).
// The program frame catches it, gives back what start-up took and returns `status`.
struct HostStop {
  int status;
  std::string message;
};

// Which file of the host a name or an open file is: two are one file when both numbers agree.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long number = 0;  // the file's number on its device
  bool operator==(const FileIdentity&) const = default;
};

// What a host path names, links followed, in one look: whether it is a plain file (no folder,
// pipe or device), its size and its modification time.
struct FileStatus {
  bool regular = false;
  std::uintmax_t size = 0;
  // Since the epoch of the standard library's file clock, that of std::filesystem's file times.
  std::chrono::nanoseconds modified{};
};

// One entry of a host folder as a host lists it. For a link, `directory` and `regular` tell
// what it leads to.
struct HostFolderEntry {
  std::string_view name;
  bool directory = false;  // a folder
  bool regular = false;    // a plain file (no folder, pipe or device)
  bool link = false;       // a symbolic link
};
// Called once for each entry of a listing, with the context the caller gave.
using HostFolderVisit = void (*)(void* context, const HostFolderEntry& entry);

// A program of the host started in place of the DOS command interpreter.
struct HostProgramRun {
  bool started = false;  // false: it could not be started, and `failure` says why
  int status = 0;        // its exit status (128 + the signal number when a signal ended it)
  std::string failure;
};

class HostPort {
 public:
  virtual ~HostPort() = default;
  // The program asked the keyboard BIOS for a key and the buffer was empty. The host may put
  // keys into the buffer, advance machine time and show the screen.
  virtual void keyboard_idle() = 0;
  // The services wait for an interrupt (a clock tick, a free tone slot). The host must advance
  // machine time to `until` (it may let the real clock get there first).
  virtual void wait_until(MachineTime until) = 0;
  // A point where the host may show the screen or slow the drawing down.
  virtual void pace(PacePoint point) = 0;
  // DOS program execution of a host program (an absolute host path): runs `path` with
  // `arguments` (no shell in between), the DOS environment and `directory` as its working
  // directory, and waits for it. Hosts that cannot start programs keep this default.
  virtual HostProgramRun run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment,
                                          const std::string& directory) {
    (void)path, (void)arguments, (void)environment, (void)directory;
    return {false, 0, "this host cannot start programs"};
  }
  // Temporary files carry the number of the process that made them, so that a later run can
  // tell those left behind by a run that was killed from those of a run still going. Hosts
  // that know no processes keep these defaults: number 0, and every owner counts as running.
  virtual unsigned long process_number() const { return 0; }
  virtual bool process_running(unsigned long number) const {
    (void)number;
    return true;
  }
  // A copy to a name that is not there yet is written under that name at once, and a copy
  // that fails or is stopped takes its file away again only while the name still holds the
  // very file it made. Hosts that can tell files apart say so here and give each file's
  // identity: of an open file, and of what a host path names (a link itself, not followed).
  // Hosts that cannot keep these defaults, and every copy then goes through a temporary file
  // of its own that takes the target's place when complete.
  virtual bool tells_file_identities() const { return false; }
  virtual std::optional<FileIdentity> file_identity(std::FILE* open) const {
    (void)open;
    return std::nullopt;
  }
  virtual std::optional<FileIdentity> file_identity(const std::string& host_path) const {
    (void)host_path;
    return std::nullopt;
  }
  // A copy looks at each source once: whether it may be opened, how long it is, and the time
  // the copy keeps. Hosts that cannot tell all three in one look keep this default, and the
  // standard library asks for them one by one.
  virtual std::optional<FileStatus> file_status(const std::string& host_path) const {
    (void)host_path;
    return std::nullopt;
  }
  // A folder's listing, as the model takes it for every name it looks up: `visit` is called for
  // each entry but "." and "..", and for no link that leads nowhere (nor an entry whose kind
  // cannot be told). True when the folder was listed, false when it cannot be (it is not there,
  // or no folder). Hosts that cannot list a folder in fewer calls than the standard library's
  // directory iterator keep this default (nothing), and the model uses that iterator.
  virtual std::optional<bool> list_folder(const std::string& host_folder, HostFolderVisit visit, void* context) const {
    (void)host_folder, (void)visit, (void)context;
    return std::nullopt;
  }
  // A copy keeps its source's time (`modified` as in FileStatus): set on the open file, all of
  // it written, when the host can (true), else by the file's name.
  virtual bool set_file_time(std::FILE* open, std::chrono::nanoseconds modified) const {
    (void)open, (void)modified;
    return false;
  }
};

}  // namespace vornake::pc

namespace vornake::pc {
// Gives the host a pacing point (nothing happens without a host).
void host_pace(PacePoint point);
}  // namespace vornake::pc
