#include "hosts/common/key_script.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "hosts/common/cp437.h"
#include "hosts/common/host.h"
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

}  // namespace

std::vector<KeyToken> parse_key_script(const std::string& script) {
  std::vector<KeyToken> tokens;
  std::istringstream in(script);
  std::string word;
  while (in >> word) {
    KeyToken t{KeyToken::Kind::key, {}, 0, {}};
    if (has_prefix(word, "wait:")) {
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
                                    "; wait:MS, snap:FILE.png or snap:FILE.txt, rec:start and rec:stop do the rest");
      t.key = key_for_character(*byte);
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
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
        if (now < wait_until_) return Turn::waiting;
        wait_started_ = false;
        ++next_;
        break;
      case KeyToken::Kind::key:
        ++next_;
        pc::keyboard_push(t.key.character, t.key.scan);
        return Turn::delivered;
    }
  }
  return Turn::exhausted;
}

}  // namespace vornake::host
