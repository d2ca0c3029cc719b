// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/keyboard_strings/byte_string.h"

#include <algorithm>
#include <array>
#include <utility>

#include "services/frame/frame.h"
#include "services/frame/memory.h"

namespace vornake {

StringStorage string_storage;

namespace {

constexpr std::uint32_t block_room = string_block_bytes - string_block_overhead;

// The block that takes a string of `bytes` (its overhead added): the first with room, else a
// new block from free memory. Error 7 when neither exists.
std::uint16_t place_string(std::uint32_t bytes) {
  auto& blocks = string_storage.block_used;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (block_room - blocks[i] >= bytes) return static_cast<std::uint16_t>(i);
  }
  if (blocks.size() >= 0xFFFF || !take_service_memory(string_block_bytes)) raise_error(7);
  blocks.push_back(0);
  return static_cast<std::uint16_t>(blocks.size() - 1);
}

// Code page 437 upper case: a-z and the seven accented lower-case letters that have an
// upper-case form in the code page; every other byte maps to itself.
constexpr std::array<std::uint8_t, 256> upper_case_table = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  t[132] = 142;  // a umlaut
  t[148] = 153;  // o umlaut
  t[129] = 154;  // u umlaut
  t[130] = 144;  // e acute
  t[164] = 165;  // n tilde
  t[134] = 143;  // a ring
  t[135] = 128;  // c cedilla
  return t;
}();

}  // namespace

void reset_string_storage() {
  ++string_storage.generation;
  string_storage.live_values = 0;
  std::fill(string_storage.block_used.begin(), string_storage.block_used.end(), 0u);
}

void discard_string_storage() {
  ++string_storage.generation;
  string_storage.live_values = 0;
  string_storage.block_used.clear();
}

std::uint32_t string_storage_in_use() {
  std::uint32_t total = 0;
  for (const std::uint32_t used : string_storage.block_used) total += used;
  return total;
}

ByteString make_string_value(std::string bytes) {
  if (bytes.size() > max_string_length) raise_error(15);
  ByteString value;
  if (bytes.empty()) return value;
  if (string_storage.live_values >= max_string_values) raise_error(14);
  const auto taken = static_cast<std::uint32_t>(bytes.size()) + string_overhead;
  const std::uint16_t block = place_string(taken);
  string_storage.block_used[block] += taken;
  ++string_storage.live_values;
  value.bytes_ = std::move(bytes);
  value.generation_ = string_storage.generation;
  value.block_ = block;
  return value;
}

void ByteString::release() noexcept {
  if (!bytes_.empty() && generation_ == string_storage.generation) {
    --string_storage.live_values;
    string_storage.block_used[block_] -= static_cast<std::uint32_t>(bytes_.size()) + string_overhead;
  }
  bytes_.clear();
  generation_ = 0;
}

ByteString ByteString::literal(std::string_view bytes) { return make_string_value(std::string(bytes)); }

ByteString::ByteString(const ByteString& other) : ByteString(make_string_value(other.bytes_)) {}

ByteString::ByteString(ByteString&& other) noexcept
    : bytes_(std::move(other.bytes_)), generation_(other.generation_), block_(other.block_) {
  other.bytes_.clear();
  other.generation_ = 0;
}

ByteString& ByteString::operator=(const ByteString& other) {
  if (this != &other) *this = ByteString(other);
  return *this;
}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
  if (this != &other) {
    release();
    bytes_ = std::move(other.bytes_);
    generation_ = other.generation_;
    block_ = other.block_;
    other.bytes_.clear();
    other.generation_ = 0;
  }
  return *this;
}

ByteString::~ByteString() { release(); }

void release_temporary(ByteString& s) noexcept { s.release(); }

ByteString chr(std::int16_t code) {
  if (code < 0 || code > 255) raise_error(5);
  return make_string_value(std::string(1, static_cast<char>(code)));
}

ByteString repeat_string(std::int16_t count, const ByteString& s) {
  if (count < 0) raise_error(5);
  if (s.empty()) raise_error(5);
  if (static_cast<std::size_t>(count) > max_string_length) raise_error(15);
  return make_string_value(std::string(static_cast<std::size_t>(count), static_cast<char>(s[0])));
}

ByteString repeat_string(std::int16_t count, ByteString&& s) {
  ByteString result = repeat_string(count, static_cast<const ByteString&>(s));
  release_temporary(s);
  return result;
}

ByteString upper_case(const ByteString& s) {
  std::string out(s.view());
  for (char& ch : out) ch = static_cast<char>(upper_case_table[static_cast<std::uint8_t>(ch)]);
  return make_string_value(std::move(out));
}

ByteString upper_case(ByteString&& s) {
  ByteString result = upper_case(static_cast<const ByteString&>(s));
  release_temporary(s);
  return result;
}

ByteString concatenate(const ByteString& a, const ByteString& b) {
  if (a.size() + b.size() > max_string_length) raise_error(15);
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a.view());
  out.append(b.view());
  return make_string_value(std::move(out));
}

ByteString concatenate(ByteString&& a, const ByteString& b) {
  ByteString result = concatenate(static_cast<const ByteString&>(a), b);
  release_temporary(a);
  return result;
}

ByteString concatenate(const ByteString& a, ByteString&& b) {
  ByteString result = concatenate(a, static_cast<const ByteString&>(b));
  release_temporary(b);
  return result;
}

ByteString concatenate(ByteString&& a, ByteString&& b) {
  ByteString result = concatenate(static_cast<const ByteString&>(a), static_cast<const ByteString&>(b));
  release_temporary(a);
  release_temporary(b);
  return result;
}

int compare_strings(const ByteString& a, const ByteString& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace vornake
