// SPDX-License-Identifier: GPL-2.0-or-later
// The --keys script: blank-separated tokens consumed whenever the program polls the keyboard
// and the BIOS buffer is empty. Tokens up to and including the next key are processed at that
// poll, so the key is seen by that very poll.
//
//   x          one character: its CP437 code with its key's scan code (UTF-8 letters like ä)
//   Enter ...  named keys (see bios_keys.h)
//   wait:MS    nothing is delivered until MS milliseconds of machine time have passed (at
//              most a day: longest_wait_ms)
//   snap:F.png the visible screen as shown; snap:F.txt the text grid as UTF-8 (text modes);
//              other endings are refused, a leading ~/ is the home folder
//   rec:start  --record-video keeps the frames and the sound from here on (a script with a
//   rec:stop   rec:start records nothing before it); rec:stop leaves them out from here on
//   at:N       nothing is delivered before machine time N (timer input-clock units since the
//              machine was powered on); a poll that finds nothing while it is pending moves
//              the clock on no further than N, so the key after it comes at the poll at N
//   bios:SSCC  the key whose BIOS word is SSCC in hexadecimal (scan code, character): any key
//              a keyboard can give, including those without a name
//   stop       the run is stopped there as from outside (exit_host_stopped): at the first host
//   stop:K     turn (a poll, a wait, a drawing step) from the instant of an at: before it on,
//              or at the turn after K others at that very instant; a recorded run that was
//              stopped (the window closed) ends so
//   clock:paced  machine time runs as the window paces the program, on every host: each hold
//              of the screen takes its display refreshes of the modelled adapter, a poll that
//              finds nothing one millisecond; a window or a terminal then lets the real clock
//              follow machine time instead of the other way round (key_record.h)
// Names, the prefixes and the words after them are matched without regard to case.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "hosts/common/bios_keys.h"
#include "services/platform/machine.h"

namespace vornake::host {

class FlashFilter;
class KeyRecorder;

struct KeyToken {
  enum class Kind { key, wait, at, snap, rec_start, rec_stop, paced_clock, stop } kind;
  BiosKey key{};
  std::uint64_t wait_ms = 0;
  pc::MachineTime at = 0;
  std::uint64_t turns = 0;  // stop:K
  std::string path;
};

// Parses a script; throws std::invalid_argument naming the first bad token.
std::vector<KeyToken> parse_key_script(const std::string& script);

// The latest machine time an at: token may name: a day.
inline constexpr pc::MachineTime latest_at = pc::machine_time_from_ms(86'400'000);

// --keys=@FILE: the script in a file, which may run over many lines and hold comments: a
// token that begins with # starts a comment that runs to the end of its line (the key # is
// written bios:0423 there). Returns the script without its comments; throws
// std::invalid_argument "--keys @FILE: why" when the file cannot be read (a missing file, a
// folder, a pipe or a device, more than a megabyte).
std::string read_key_script_file(const std::string& path);
// The same for a script's text already read (the page's).
std::string strip_key_script_comments(const std::string& text);
// The value of --keys as given: "@FILE" is read from the file, anything else is the script.
bool names_key_script_file(const std::string& value);

class KeyScript {
 public:
  KeyScript() = default;
  explicit KeyScript(std::vector<KeyToken> tokens) : tokens_(std::move(tokens)) {}
  enum class Turn { delivered, waiting, exhausted };
  // Processes tokens at a poll at machine time `now`: snapshots are written, a key is put
  // into the BIOS buffer (delivered), or a wait is still running (waiting). A snapshot that
  // cannot be written is reported as an output failure (path_checks.h) and ends the run:
  // pc::HostStop with exit_output_failed, once.
  Turn feed(pc::MachineTime now);
  bool exhausted() const { return next_ >= tokens_.size() && typed_.empty(); }
  // A key typed on a live host whose clock is paced: it waits here and is delivered at the
  // next keyboard poll, after the script's key when both are due, so that the poll that took
  // it is a point of machine time a replay comes to as well.
  void type(BiosKey key) { typed_.push_back(key); }
  // Every key delivered is handed to `recorder` with the machine time of its poll.
  void record_to(KeyRecorder* recorder) { recorder_ = recorder; }
  // Where a poll at `now` that found nothing moves machine time to: `now + cost`, but no
  // further than a pending at: token's instant.
  pc::MachineTime poll_end(pc::MachineTime now, pc::MachineTime cost) const;
  // True when the script asks for the paced clock (clock:paced).
  bool paced_clock() const;
  // Every host turn (keyboard poll, wait, pacing point) starts with this: the turns at one
  // instant are counted, for stop:K and for the recorder.
  void host_turn(pc::MachineTime now) {
    turns_at_instant_ = counted_instant_ == now ? turns_at_instant_ + 1 : 0;
    counted_instant_ = now;
  }
  // How many turns came before this one at its instant.
  std::uint64_t turns_before() const { return turns_at_instant_; }
  // True when the script's stop is due at the host turn at `now`; the host then stops the
  // run with stop_message.
  bool stop_due(pc::MachineTime now) const;
  static constexpr const char* stop_message = "stopped where the key script says stop";
  // Snapshots show the colours of the host's flash filter.
  void show_through(FlashFilter* filter) { filter_ = filter; }
  // rec:start (true) and rec:stop (false) are handed to `recording`.
  void switch_recording_with(std::function<void(bool)> recording) { recording_ = std::move(recording); }
  // True when the script has a rec:start: a recording then begins switched off.
  bool starts_recording_later() const;

 private:
  Turn deliver(BiosKey key, pc::MachineTime now);
  Turn typed_key(pc::MachineTime now);  // a typed key if one waits, else waiting

  std::vector<KeyToken> tokens_;
  std::size_t next_ = 0;
  std::deque<BiosKey> typed_;
  KeyRecorder* recorder_ = nullptr;
  pc::MachineTime counted_instant_ = ~pc::MachineTime{0};
  std::uint64_t turns_at_instant_ = 0;
  bool wait_started_ = false;
  pc::MachineTime wait_until_ = 0;
  FlashFilter* filter_ = nullptr;
  std::function<void(bool)> recording_;
};

}  // namespace vornake::host
