// SPDX-License-Identifier: GPL-2.0-or-later
// The environment block as the command interpreter keeps it: strings of a name, "=" and a
// value, in the order they were set, each ended by a zero byte and the block by one more.
// Names compare in upper case (SET stores them upper-cased; strings from the process may
// have lower-case names and keep them). An index by name makes every lookup and SET take the
// same time however many strings the block holds.
//
// The block has a fixed size, as COMMAND /E gave it: 32 KB, the most DOS allowed, or the
// size of the environment it starts with when that is larger. A SET that would pass it
// changes nothing.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/platform/dos_name_key.h"

namespace vornake::pc {

inline constexpr std::size_t dos_environment_limit = 32768;  // bytes, COMMAND /E:32768

class DosEnvironment {
 public:
  DosEnvironment() = default;
  explicit DosEnvironment(const std::vector<std::string>& strings);

  // The value of the first string of that name.
  std::optional<std::string_view> value(std::string_view name) const;
  // Replaces every string of that name by NAME=value at the end of the block (none when the
  // value is empty). False, and nothing changed, when the block has no room for it.
  bool set(std::string_view name, std::string_view value);
  // The strings in block order.
  std::vector<std::string> strings() const;
  std::size_t bytes() const { return bytes_; }  // the block's bytes in use, the last zero included
  std::size_t limit() const { return limit_; }

 private:
  void add(std::string text);
  void compact();

  std::vector<std::optional<std::string>> slots_;  // block order; an empty slot was removed
  std::size_t removed_ = 0;
  std::unordered_map<std::string, std::vector<std::size_t>, DosNameHash, DosNameEqual> by_name_;  // name -> slots
  std::size_t bytes_ = 1;
  std::size_t limit_ = dos_environment_limit;
};

}  // namespace vornake::pc
