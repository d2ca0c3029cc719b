#include "services/keyboard_strings/byte_string.h"

#include <algorithm>
#include <utility>

#include "services/frame/frame.h"

namespace vornake {

StringStorage string_storage;

void reset_string_storage() { string_storage = StringStorage{}; }

ByteString make_string_value(std::string bytes) {
  if (bytes.size() > max_string_length) raise_error(15);
  if (!bytes.empty()) {
    if (string_storage.live_values >= max_string_values) raise_error(14);
    ++string_storage.live_values;
  }
  return ByteString(std::move(bytes));
}

ByteString::ByteString(std::string bytes) : bytes_(std::move(bytes)) {}

ByteString ByteString::literal(std::string_view bytes) { return make_string_value(std::string(bytes)); }

ByteString::ByteString(const ByteString& other) : ByteString(make_string_value(other.bytes_)) {}

ByteString::ByteString(ByteString&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

ByteString& ByteString::operator=(const ByteString& other) {
  if (this != &other) *this = ByteString(other);
  return *this;
}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
  if (this != &other) {
    if (!bytes_.empty()) --string_storage.live_values;
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

ByteString::~ByteString() {
  if (!bytes_.empty() && string_storage.live_values > 0) --string_storage.live_values;
}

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

ByteString upper_case(const ByteString& s) {
  std::string out(s.view());
  for (char& ch : out) {
    const auto b = static_cast<std::uint8_t>(ch);
    std::uint8_t u = b;
    if (b >= 'a' && b <= 'z') u = static_cast<std::uint8_t>(b - 32);
    switch (b) {
      case 132: u = 142; break;  // ä
      case 148: u = 153; break;  // ö
      case 129: u = 154; break;  // ü
      case 130: u = 144; break;  // é
      case 164: u = 165; break;  // ñ
      case 134: u = 143; break;  // å
      case 135: u = 128; break;  // ç
      default: break;
    }
    ch = static_cast<char>(u);
  }
  return make_string_value(std::move(out));
}

ByteString concatenate(const ByteString& a, const ByteString& b) {
  if (a.size() + b.size() > max_string_length) raise_error(15);
  std::string out;
  out.reserve(a.size() + b.size());
  out.append(a.view());
  out.append(b.view());
  return make_string_value(std::move(out));
}

int compare_strings(const ByteString& a, const ByteString& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace vornake
