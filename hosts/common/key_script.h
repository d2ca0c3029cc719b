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
// Names, the wait:/snap: prefixes and rec: are matched without regard to case.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/common/bios_keys.h"
#include "services/platform/machine.h"

namespace vornake::host {

class FlashFilter;

struct KeyToken {
  enum class Kind { key, wait, snap, rec_start, rec_stop } kind;
  BiosKey key{};
  std::uint64_t wait_ms = 0;
  std::string path;
};

// Parses a script; throws std::invalid_argument naming the first bad token.
std::vector<KeyToken> parse_key_script(const std::string& script);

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
  bool exhausted() const { return next_ >= tokens_.size(); }
  // Snapshots show the colours of the host's flash filter.
  void show_through(FlashFilter* filter) { filter_ = filter; }
  // rec:start (true) and rec:stop (false) are handed to `recording`.
  void switch_recording_with(std::function<void(bool)> recording) { recording_ = std::move(recording); }
  // True when the script has a rec:start: a recording then begins switched off.
  bool starts_recording_later() const;

 private:
  std::vector<KeyToken> tokens_;
  std::size_t next_ = 0;
  bool wait_started_ = false;
  pc::MachineTime wait_until_ = 0;
  FlashFilter* filter_ = nullptr;
  std::function<void(bool)> recording_;
};

}  // namespace vornake::host
