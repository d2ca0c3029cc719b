#include "hosts/common/key_script.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "hosts/common/cp437.h"
#include "hosts/common/snapshot.h"
#include "services/platform/keyboard_bios.h"

namespace vornake::host {

std::vector<KeyToken> parse_key_script(const std::string& script) {
  std::vector<KeyToken> tokens;
  std::istringstream in(script);
  std::string word;
  while (in >> word) {
    KeyToken t{KeyToken::Kind::key, {}, 0, {}};
    if (word.rfind("wait:", 0) == 0) {
      t.kind = KeyToken::Kind::wait;
      const std::string digits = word.substr(5);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), t.wait_ms);
      if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
        throw std::invalid_argument("bad wait in key script: " + word);
    } else if (word.rfind("snap:", 0) == 0) {
      t.kind = KeyToken::Kind::snap;
      t.path = word.substr(5);
      if (t.path.empty()) throw std::invalid_argument("snap: needs a file name");
    } else if (auto named = key_for_name(word)) {
      t.key = *named;
    } else {
      std::size_t length = 0;
      const char32_t c = utf8_decode(word, 0, length);
      const auto byte = length == word.size() ? unicode_to_cp437(c) : std::nullopt;
      if (!byte) throw std::invalid_argument("unknown key in key script: " + word);
      t.key = key_for_character(*byte);
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

KeyScript::Turn KeyScript::feed(pc::MachineTime now) {
  while (next_ < tokens_.size()) {
    KeyToken& t = tokens_[next_];
    switch (t.kind) {
      case KeyToken::Kind::snap:
        write_snapshot(t.path);
        ++next_;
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
