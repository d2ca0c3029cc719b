// String values of the programs: counted byte sequences in code page 437 with value
// semantics. Every non-empty value is counted against the string storage's limits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vornake {

inline constexpr std::size_t max_string_length = 32750;
inline constexpr std::size_t max_string_values = 30719;

class ByteString {
 public:
  ByteString() = default;
  // A literal used as a value: a fresh copy of its bytes (errors 7, 14, 15 as any new value).
  static ByteString literal(std::string_view bytes);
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
  explicit ByteString(std::string bytes);
  friend ByteString make_string_value(std::string bytes);
  std::string bytes_;
};

// Makes a new value from `bytes` (its length already checked against the limit).
ByteString make_string_value(std::string bytes);

// The string storage's bookkeeping.
struct StringStorage {
  std::size_t live_values = 0;  // non-empty values that exist now
};
extern StringStorage string_storage;
void reset_string_storage();

ByteString chr(std::int16_t code);
ByteString repeat_string(std::int16_t count, const ByteString& s);
ByteString upper_case(const ByteString& s);
ByteString concatenate(const ByteString& a, const ByteString& b);
// Less, equal or greater as -1, 0, 1 (the sign of a - b), bytes compared unsigned.
int compare_strings(const ByteString& a, const ByteString& b);

}  // namespace vornake
