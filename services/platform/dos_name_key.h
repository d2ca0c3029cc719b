// SPDX-License-Identifier: GPL-2.0-or-later
// DOS compares names (environment variables, batch labels) without regard to the case of the
// letters a-z. These let a hash map keyed by names be searched with a name in any case,
// without making an upper-case copy of it first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vornake::pc {

constexpr char dos_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

struct DosNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    std::uint64_t h = 0xcbf29ce484222325u;  // FNV-1a: names are short
    for (const char c : name) h = (h ^ static_cast<unsigned char>(dos_upper(c))) * 0x100000001b3u;
    return static_cast<std::size_t>(h);
  }
};

struct DosNameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (dos_upper(a[i]) != dos_upper(b[i])) return false;
    return true;
  }
};

}  // namespace vornake::pc
