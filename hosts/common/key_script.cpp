// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/key_script.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "hosts/common/cp437.h"
#include "hosts/common/host.h"
#include "hosts/common/key_record.h"
#include "hosts/common/option_values.h"
#include "hosts/common/path_checks.h"
#include "hosts/common/snapshot.h"
#include "services/platform/keyboard_bios.h"

namespace vornake::host {

namespace {

// "wait:" and "snap:" without regard to case, like the key names.
bool has_prefix(const std::string& word, std::string_view prefix) {
  return word.size() >= prefix.size() && same_letters(std::string_view(word).substr(0, prefix.size()), prefix);
}

// bios:SSCC, four hexadecimal digits.
std::optional<BiosKey> bios_word(std::string_view digits) {
  if (digits.size() != 4) return std::nullopt;
  unsigned word = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), word, 16);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return BiosKey{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

// A script file is read whole; a larger one is no key script.
constexpr std::uintmax_t largest_script_file = 1 << 20;

}  // namespace

bool names_key_script_file(const std::string& value) {
  return value.size() > 1 && value[0] == '@' && value[1] != ' ' && value[1] != '\t' && value[1] != '\n';
}

std::string strip_key_script_comments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool in_comment = false, at_token_start = true;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      in_comment = false;
      at_token_start = true;
      out += c;
      continue;
    }
    if (in_comment) continue;
    if (c == '#' && at_token_start) {
      in_comment = true;
      continue;
    }
    at_token_start = c == ' ' || c == '\t' || c == '\v' || c == '\f';
    out += c;
  }
  return out;
}

std::string read_key_script_file(const std::string& path) {
  const std::string what = "--keys @" + path + ": ";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw std::invalid_argument(what + "no such file");
  if (S_ISDIR(st.st_mode)) throw std::invalid_argument(what + "a folder, not a key script");
  if (!S_ISREG(st.st_mode)) throw std::invalid_argument(what + "not a regular file (a key script is read from a file)");
  if (static_cast<std::uintmax_t>(st.st_size) > largest_script_file)
    throw std::invalid_argument(what + "larger than a megabyte, no key script");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf()) || in.bad()) throw std::invalid_argument(what + "cannot be read");
  std::string script = text.str();
  if (script.rfind("\xEF\xBB\xBF", 0) == 0) script.erase(0, 3);  // a byte order mark an editor put in
  return strip_key_script_comments(script);
}

std::vector<KeyToken> parse_key_script(const std::string& script) {
  std::vector<KeyToken> tokens;
  std::istringstream in(script);
  std::string word;
  while (in >> word) {
    KeyToken t{KeyToken::Kind::key, {}, 0, 0, 0, {}};
    if (has_prefix(word, "at:")) {
      t.kind = KeyToken::Kind::at;
      t.at = parse_bounded("--keys " + word + ": an instant (machine time in timer input-clock units, 1193182 a second)",
                           word.substr(3), 0, latest_at);
    } else if (same_letters(word, "stop")) {
      t.kind = KeyToken::Kind::stop;
    } else if (has_prefix(word, "stop:")) {
      t.kind = KeyToken::Kind::stop;
      t.turns = parse_bounded("--keys " + word + ": the turns at the instant before the stop", word.substr(5), 0,
                              std::uint64_t{1} << 32);
    } else if (has_prefix(word, "clock:")) {
      if (!same_letters(word, "clock:paced"))
        throw std::invalid_argument("--keys " + word + ": the clock a script can ask for is clock:paced");
      t.kind = KeyToken::Kind::paced_clock;
    } else if (has_prefix(word, "bios:")) {
      const auto key = bios_word(std::string_view(word).substr(5));
      if (!key)
        throw std::invalid_argument("--keys " + word +
                                    ": a BIOS key word is bios:SSCC, four hexadecimal digits (scan code, character)");
      t.key = *key;
    } else if (has_prefix(word, "wait:")) {
      t.kind = KeyToken::Kind::wait;
      t.wait_ms = parse_bounded("--keys " + word + ": a wait (machine milliseconds)", word.substr(5), 0, longest_wait_ms);
    } else if (has_prefix(word, "snap:")) {
      t.kind = KeyToken::Kind::snap;
      t.path = expand_home(word.substr(5));
      if (t.path.empty()) throw std::invalid_argument("--keys snap: needs a file name (snap:FILE.png or snap:FILE.txt)");
      if (!snapshot_kind(t.path))
        throw std::invalid_argument("--keys " + word + ": a snapshot is FILE.png (the screen) or FILE.txt (the text grid)");
    } else if (same_letters(word, "rec:start") || same_letters(word, "rec:stop")) {
      t.kind = same_letters(word, "rec:start") ? KeyToken::Kind::rec_start : KeyToken::Kind::rec_stop;
    } else if (auto named = key_for_name(word)) {
      t.key = *named;
    } else {
      std::size_t length = 0;
      const char32_t c = utf8_decode(word, 0, length);
      const auto byte = length == word.size() ? unicode_to_cp437(c) : std::nullopt;
      if (!byte)
        throw std::invalid_argument("--keys has no key '" + word + "'; a key is " + key_names() +
                                    "; bios:SSCC, at:N, wait:MS, snap:FILE.png or snap:FILE.txt, rec:start, rec:stop, "
                                    "stop and clock:paced do the rest");
      t.key = key_for_character(*byte);
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

bool KeyScript::paced_clock() const {
  for (const KeyToken& t : tokens_)
    if (t.kind == KeyToken::Kind::paced_clock) return true;
  return false;
}

pc::MachineTime KeyScript::poll_end(pc::MachineTime now, pc::MachineTime cost) const {
  const pc::MachineTime end = now + cost;
  if (next_ < tokens_.size() && tokens_[next_].kind == KeyToken::Kind::at && tokens_[next_].at > now)
    return std::min(end, tokens_[next_].at);
  return end;
}

KeyScript::Turn KeyScript::typed_key(pc::MachineTime now) {
  if (typed_.empty()) return Turn::waiting;
  const BiosKey key = typed_.front();
  typed_.pop_front();
  return deliver(key, now);
}

KeyScript::Turn KeyScript::deliver(BiosKey key, pc::MachineTime now) {
  pc::keyboard_push(key.character, key.scan);
  if (recorder_) recorder_->key(key, now);
  return Turn::delivered;
}

bool KeyScript::stop_due(pc::MachineTime now) const {
  if (next_ >= tokens_.size()) return false;
  const KeyToken& t = tokens_[next_];
  if (t.kind == KeyToken::Kind::stop) return true;
  if (t.kind != KeyToken::Kind::at || now < t.at || next_ + 1 >= tokens_.size()) return false;
  const KeyToken& stop = tokens_[next_ + 1];
  if (stop.kind != KeyToken::Kind::stop) return false;
  return now > t.at || counted_instant_ != now || turns_at_instant_ >= stop.turns;
}

bool KeyScript::starts_recording_later() const {
  for (const KeyToken& t : tokens_)
    if (t.kind == KeyToken::Kind::rec_start) return true;
  return false;
}

KeyScript::Turn KeyScript::feed(pc::MachineTime now) {
  while (next_ < tokens_.size()) {
    KeyToken& t = tokens_[next_];
    switch (t.kind) {
      case KeyToken::Kind::snap:
        ++next_;
        try {
          write_snapshot(t.path, filter_);
        } catch (const std::exception& e) {
          // The run cannot give what was asked of it: it ends here, and the rest of the
          // script is dropped so that the cleanup after the stop finds nothing more to do.
          next_ = tokens_.size();
          report_output_failure(std::string("--keys snap: ") + e.what());
          throw pc::HostStop{exit_output_failed, ""};
        }
        break;
      case KeyToken::Kind::rec_start:
      case KeyToken::Kind::rec_stop:
        ++next_;
        if (recording_) recording_(t.kind == KeyToken::Kind::rec_start);
        break;
      case KeyToken::Kind::wait:
        if (!wait_started_) {
          wait_started_ = true;
          wait_until_ = now + pc::machine_time_from_ms(t.wait_ms);
        }
        if (now < wait_until_) return typed_key(now);
        wait_started_ = false;
        ++next_;
        break;
      case KeyToken::Kind::at:
        if (now < t.at) return typed_key(now);
        ++next_;
        break;
      case KeyToken::Kind::paced_clock:
        ++next_;
        break;
      case KeyToken::Kind::stop:
        return Turn::waiting;  // the host's stop check ends the run here
      case KeyToken::Kind::key:
        ++next_;
        return deliver(t.key, now);
    }
  }
  return typed_.empty() ? Turn::exhausted : typed_key(now);
}

}  // namespace vornake::host
