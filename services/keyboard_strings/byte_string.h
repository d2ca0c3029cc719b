// SPDX-License-Identifier: GPL-2.0-or-later
// String values of the programs: counted byte sequences in code page 437 with value
// semantics. Every non-empty value holds one string handle and lies inside one block of the
// string storage; the empty string holds neither.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vornake {

inline constexpr std::size_t max_string_length = 32750;
inline constexpr std::size_t max_string_values = 30719;

// The string storage's blocks, taken from the services' free memory as needed.
inline constexpr std::uint32_t string_block_bytes = 32768;
// Bytes of each block kept for its own bookkeeping, and taken by each string beside its bytes
// (its back pointer to the handle and its length): a block holds one string of at most
// 32768 - 14 - 4 = 32750 bytes.
inline constexpr std::uint32_t string_block_overhead = 14;
inline constexpr std::uint32_t string_overhead = 4;

class ByteString {
 public:
  ByteString() = default;
  // A literal used as a value: a fresh copy of its bytes (errors 7, 14, 15 as any new value).
  static ByteString literal(std::string_view bytes);
  // Assignment from a variable copies its value; a temporary is taken over without copying.
  // Either way the previous value is released.
  ByteString(const ByteString& other);
  ByteString(ByteString&& other) noexcept;
  ByteString& operator=(const ByteString& other);
  ByteString& operator=(ByteString&& other) noexcept;
  ~ByteString();

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::string_view view() const { return bytes_; }
  std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }

 private:
  friend ByteString make_string_value(std::string bytes);
  friend void release_temporary(ByteString& s) noexcept;
  void release() noexcept;
  std::string bytes_;
  std::uint32_t generation_ = 0;  // storage generation the value was counted in
  std::uint16_t block_ = 0;       // storage block that holds it
};

// Makes a new value from `bytes`, built at its exact length: error 15 above 32,750 bytes,
// 14 when every handle is in use, 7 when no block has room and no new block can be had.
ByteString make_string_value(std::string bytes);

// Releases a temporary operand at the end of the operation that consumed it.
void release_temporary(ByteString& s) noexcept;

// The string storage's bookkeeping.
struct StringStorage {
  std::size_t live_values = 0;              // non-empty values that exist now (handles in use)
  std::vector<std::uint32_t> block_used;    // per block: bytes its strings take, overhead included
  std::uint32_t generation = 1;             // values of an older generation are not counted
};
extern StringStorage string_storage;
// A fresh run (start_program): no values; the blocks taken so far stay, empty.
void reset_string_storage();
// Program start-up: no values and no blocks (the services' free memory was set up anew).
void discard_string_storage();
// Bytes taken by live strings in all blocks, their own overhead included.
std::uint32_t string_storage_in_use();

// The operations below make their result as a new temporary. An operand that is itself a
// temporary (an rvalue) is released as soon as the operation has made its result; a
// variable's value is only read.
ByteString chr(std::int16_t code);
ByteString repeat_string(std::int16_t count, const ByteString& s);
ByteString repeat_string(std::int16_t count, ByteString&& s);
ByteString upper_case(const ByteString& s);
ByteString upper_case(ByteString&& s);
ByteString concatenate(const ByteString& a, const ByteString& b);
ByteString concatenate(ByteString&& a, const ByteString& b);
ByteString concatenate(const ByteString& a, ByteString&& b);
ByteString concatenate(ByteString&& a, ByteString&& b);
// Less, equal or greater as -1, 0, 1 (the sign of a - b), bytes compared unsigned.
int compare_strings(const ByteString& a, const ByteString& b);

}  // namespace vornake
