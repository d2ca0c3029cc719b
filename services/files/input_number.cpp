// SPDX-License-Identifier: GPL-2.0-or-later
// Reading one number: the field is collected from the block buffer, finished, and converted.
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <string_view>

#include "services/files/files.h"
#include "services/files/number_syntax.h"
#include "services/files/open_file.h"
#include "services/frame/frame.h"

namespace vornake {
namespace {

using files::OpenFile;

constexpr int no_more_bytes = -1;
constexpr std::size_t field_capacity = 255;

constexpr std::uint8_t tab = 9, line_feed = 10, carriage_return = 13, end_of_file_mark = 26;
constexpr std::uint8_t blank = 32, double_quote = 34, comma = 44;

// The work area of the one read in progress.
std::array<char, field_capacity> field_text;

// The file's block buffer read from local copies of its position and count, so the scan runs
// through the block without going back to the record for every byte; the record learns the
// position again before a refill and when the read is done. A read that ends in a run-time
// error leaves the record alone: the error stop has closed the file and its record is gone.
class BlockCursor {
 public:
  explicit BlockCursor(OpenFile& file)
      : file_(file), bytes_(file.buffer.get()), position_(file.position), count_(file.count) {}
  BlockCursor(const BlockCursor&) = delete;
  BlockCursor& operator=(const BlockCursor&) = delete;
  ~BlockCursor() {
    if (std::uncaught_exceptions() == unwinding_at_start_) file_.position = position_;
  }

  // The next byte of the file without consuming it, or no_more_bytes; refills an exhausted
  // buffer.
  int peek() {
    if (position_ == count_ && !next_block()) return no_more_bytes;
    return bytes_[position_];
  }
  void consume() { ++position_; }

  // Field bytes up to the next separator, end-of-file mark or the end of the block, taken
  // in one pass: TAB and LF are passed over, the others go to `text` from `length` on while
  // it has room. The byte that stopped the scan is left unconsumed.
  std::size_t scan_field(char* text, std::size_t length) {
    std::uint16_t at = position_;
    while (at != count_ && length != field_capacity) {
      const std::uint8_t b = bytes_[at];
      if (b == comma || b == blank || b == carriage_return || b == end_of_file_mark) break;
      ++at;
      if (b != tab && b != line_feed) text[length++] = static_cast<char>(b);
    }
    position_ = at;
    return length;
  }

 private:
  bool next_block() {
    file_.position = position_;
    files::refill(file_);
    bytes_ = file_.buffer.get();
    position_ = file_.position;
    count_ = file_.count;
    return count_ != 0;
  }

  OpenFile& file_;
  const std::uint8_t* bytes_;
  std::uint16_t position_, count_;
  int unwinding_at_start_ = std::uncaught_exceptions();
};

// After a field that ended at a separator: a double quote (only met after a field cut at
// 255 bytes), blanks, TABs and LFs are passed over, then one CR with the LF after it, or one
// comma. Anything else begins the next field.
void finish_field(BlockCursor& in) {
  int b = in.peek();
  if (b == double_quote) {
    in.consume();
    b = in.peek();
  }
  while (b == blank || b == tab || b == line_feed) {
    in.consume();
    b = in.peek();
  }
  if (b == carriage_return) {
    in.consume();
    if (in.peek() == line_feed) in.consume();
  } else if (b == comma) {
    in.consume();
  }
}

// What the reading of a plain integer line from the block came to.
enum class PlainLine {
  read,     // the value is read and the position is past its line
  other,    // not such a line: nothing consumed
  crosses,  // blanks, then sign and digits up to the block's end: the field goes on in the next
};

// Up to eight digit values (0-9), one a byte, the first in the lowest byte: their number.
// The word is moved up so that the last digit is in the highest byte and the bytes after the
// digits fall out; then neighbouring digits are joined into pairs, pairs into fours, and the
// two fours into the number.
constexpr std::uint64_t digits_value(std::uint64_t digit_bytes, unsigned digits) {
  std::uint64_t v = digit_bytes << ((64 - 8 * digits) & 63);
  v = v * 10 + (v >> 8);
  constexpr std::uint64_t pairs = 0x000000FF000000FF;
  constexpr std::uint64_t first = 100 + (std::uint64_t{1000000} << 32), second = 1 + (std::uint64_t{10000} << 32);
  v = ((v & pairs) * first + ((v >> 16) & pairs) * second) >> 32;
  return digits == 0 ? 0 : v;
}

constexpr std::uint64_t bytes_of(unsigned char b) { return b * std::uint64_t{0x0101010101010101}; }

// The number of leading bytes of a little-endian word that are digit values 0-9: a byte
// from 10 on (its low seven bits plus 118 reach 128, which stays inside the byte) or from
// 128 on has its top bit set, and the lowest such byte ends the digits.
unsigned leading_digits(std::uint64_t values) {
  const std::uint64_t stop = (((values & bytes_of(0x7F)) + bytes_of(0x76)) | values) & bytes_of(0x80);
  return static_cast<unsigned>(std::countr_zero(stop)) / 8;  // 8 when all are digits
}

constexpr std::array<std::uint64_t, 9> powers_of_ten = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A plain integer line of up to 16 digits, read without a branch on its length: the lines
// of a number file are one digit long here and eleven there, and a loop that stops at the
// line's end would guess wrong at every change. An optional sign, the 16 bytes after it
// looked at as two words, the digits counted and converted at once; then the line's end.
// The words are loaded both at the line's start and one byte on, and the sign picks one
// pair: the loads need not wait for the sign, and the digits are counted sooner (the count
// decides where the next line starts, which the next read waits for). False (nothing
// consumed) for every other line, and for one that does not end inside the block: those are
// left to the byte-by-byte reading. The position must lie inside the block, so that all four
// words lie inside the buffer and its slack.
[[gnu::always_inline]] inline bool short_integer_line(OpenFile& file, std::int64_t& value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const std::uint8_t* bytes = file.buffer.get();
  const std::size_t at = file.position;
  std::uint64_t unsigned_low = 0, unsigned_high = 0, signed_low = 0, signed_high = 0;
  std::memcpy(&unsigned_low, bytes + at, 8);
  std::memcpy(&unsigned_high, bytes + at + 8, 8);
  std::memcpy(&signed_low, bytes + at + 1, 8);
  std::memcpy(&signed_high, bytes + at + 9, 8);
  const auto lead = static_cast<std::uint8_t>(unsigned_low);
  const bool negative = lead == '-';
  const bool sign = negative || lead == '+';
  const std::size_t first = at + static_cast<std::size_t>(sign);
  const std::uint64_t low = (sign ? signed_low : unsigned_low) ^ bytes_of('0');
  const std::uint64_t high = (sign ? signed_high : unsigned_high) ^ bytes_of('0');
  const unsigned low_digits = leading_digits(low);
  if (low_digits == 0) return false;
  const unsigned high_digits = low_digits == 8 ? leading_digits(high) : 0;
  const std::size_t end = first + low_digits + high_digits;
  std::size_t next;
  if (end + 1 < file.count && bytes[end] == carriage_return && bytes[end + 1] == line_feed) {
    next = end + 2;
  } else if (end < file.count && bytes[end] == comma) {
    next = end + 1;
  } else {
    return false;
  }
  const std::uint64_t m = digits_value(low, low_digits) * powers_of_ten[high_digits] + digits_value(high, high_digits);
  const auto magnitude = static_cast<std::int64_t>(m);
  value = negative ? -magnitude : magnitude;
  file.position = static_cast<std::uint16_t>(next);
  return true;
}

// The commonest line of all, one digit and CR LF: its three bytes tested at once.
[[gnu::always_inline]] inline bool one_digit_line(OpenFile& file, std::int64_t& value) {
  const std::uint8_t* bytes = file.buffer.get();
  const std::size_t at = file.position;
  if (at + 3 > file.count) return false;
  const auto digit = static_cast<unsigned>(bytes[at] - '0');
  if (digit > 9 || bytes[at + 1] != carriage_return || bytes[at + 2] != line_feed) return false;
  file.position = static_cast<std::uint16_t>(at + 3);
  value = digit;
  return true;
}

// One digit and CR LF, or a short integer line: the lines a number file mostly holds. The
// position must lie inside the block.
[[gnu::always_inline]] inline bool short_line(OpenFile& file, std::int64_t& value) {
  return one_digit_line(file, value) || short_integer_line(file, value);
}

// The line number files mostly hold, read straight from the block: blanks, a plain integer
// of up to 18 digits with an optional sign, then CR LF or a comma. That is what the field
// rules read for it (the field ends at the CR or comma, which the finish passes over with
// the LF), so the position moves past it and the value is the integer. A CR that is the
// block's last byte is passed over as the finish does it: the next block is read, and its
// first byte is passed over if it is the LF. Digits that run to the block's end are left
// to the field rules, from `field_start` (after the blanks) on. `short_line_tried`: the
// position has not moved since short_line found no such line there.
PlainLine plain_integer_line(OpenFile& file, std::int64_t& value, std::size_t& field_start, bool short_line_tried) {
  if (!short_line_tried && short_line(file, value)) return PlainLine::read;
  const std::uint8_t* bytes = file.buffer.get();
  const std::size_t count = file.count;
  std::size_t at = file.position;
  while (at < count && bytes[at] == blank) ++at;
  field_start = at;
  const bool negative = at < count && bytes[at] == '-';
  if (at < count && (bytes[at] == '+' || bytes[at] == '-')) ++at;
  const std::size_t first = at;
  std::int64_t m = 0;
  while (at < count && at - first < 18) {
    const auto d = static_cast<unsigned>(bytes[at] - '0');
    if (d > 9) break;
    m = m * 10 + static_cast<std::int64_t>(d);
    ++at;
  }
  if (at == first) return PlainLine::other;
  if (at >= count) return PlainLine::crosses;
  if (bytes[at] == carriage_return) {
    if (at + 1 == count) {
      file.position = static_cast<std::uint16_t>(count);
      files::refill(file);
      if (file.count != 0 && file.buffer[0] == line_feed) file.position = 1;
      value = negative ? -m : m;
      return PlainLine::read;
    }
    if (bytes[at + 1] != line_feed) return PlainLine::other;
    at += 2;
  } else if (bytes[at] == comma) {
    at += 1;
  } else {
    return PlainLine::other;
  }
  file.position = static_cast<std::uint16_t>(at);
  value = negative ? -m : m;
  return PlainLine::read;
}

[[gnu::noinline]] ReadNumber read_by_field_rules(OpenFile& file, bool crossing, std::size_t field_start);

}  // namespace

namespace {

// The reading after the checks of a number that is not open or not for input, after a block
// used up, and of every line short_line does not read.
[[gnu::noinline]] ReadNumber read_number_in_general(std::int16_t file_number, bool short_line_tried) {
  OpenFile* found = files::find_open_file(file_number);
  if (!found) raise_error(52);
  OpenFile& file = *found;
  if (file.mode != files::FileMode::input) raise_error(54);
  // A block used up: the next one is read here, as the field rules' first look would read
  // it; when there is none, that look finds no bytes left.
  if (file.position == file.count) {
    files::refill(file);
    if (file.count == 0) raise_error(62);
    short_line_tried = false;
  }
  std::int64_t integer = 0;
  std::size_t field_start = 0;
  const PlainLine line = plain_integer_line(file, integer, field_start, short_line_tried);
  if (line == PlainLine::read) return ReadNumber::of_integer(integer);
  return read_by_field_rules(file, line == PlainLine::crosses, field_start);
}

}  // namespace

namespace {

// A line of more than one digit, or any other, of the file read last (its position inside
// the block).
[[gnu::noinline]] ReadNumber read_longer_line(OpenFile& file, std::int16_t file_number) {
  std::int64_t value = 0;
  if (short_integer_line(file, value)) return ReadNumber::of_integer(value);
  return read_number_in_general(file_number, true);
}

}  // namespace

ReadNumber read_number(std::int16_t file_number) {
  // A line of one digit, the commonest of all, is read here, in a call that saves no
  // registers and hands the number back in two; every other line in a call of its own.
  OpenFile* const file = files::file_table.last_found;
  if (file->number == file_number && file->mode == files::FileMode::input) [[likely]] {
    std::int64_t digit = 0;
    if (one_digit_line(*file, digit)) return ReadNumber::of_integer(digit);
    if (file->position < file->count) return read_longer_line(*file, file_number);
  }
  return read_number_in_general(file_number, false);
}

namespace {

// The general reading: the field gathered by the rules, then converted. With `crossing`, the
// field began at `field_start` and runs to the block's end.
ReadNumber read_by_field_rules(OpenFile& file, bool crossing, std::size_t field_start) {
  std::int64_t integer = 0;
  std::size_t length = 0;
  bool finish = true, nothing_left = false, gathered = false;
  if (crossing) {
    // The field rules take over at the block's end with the field as they would have
    // gathered it (no TAB or LF among sign and digits). Their first look past the block's
    // end reads the next block: that is done here, and when it holds the rest of the field
    // as digits and CR LF, the field is complete without the rules' scan (which would take
    // those digits and end at the CR, passing over it and the LF).
    length = file.count - field_start;
    std::memcpy(field_text.data(), file.buffer.get() + field_start, length);
    file.position = file.count;
    files::refill(file);
    const std::uint8_t* bytes = file.buffer.get();
    std::size_t at = 0;
    while (at < file.count && static_cast<unsigned>(bytes[at] - '0') <= 9 && length + at < field_capacity) ++at;
    if (file.count == 0) {
      finish = false;  // the field ends with the file
      gathered = true;
    } else if (at + 1 < file.count && bytes[at] == carriage_return && bytes[at + 1] == line_feed) {
      std::memcpy(field_text.data() + length, bytes, at);
      length += at;
      file.position = static_cast<std::uint16_t>(at + 2);
      gathered = true;
    }
  }

  if (!gathered) {
    BlockCursor in(file);
    int b = 0;
    if (length == 0) {
      b = in.peek();
      while (b == blank) {
        in.consume();
        b = in.peek();
      }
      nothing_left = b == no_more_bytes || b == end_of_file_mark;
    }
    for (; !nothing_left;) {
      length = in.scan_field(field_text.data(), length);
      if (length == field_capacity) break;
      b = in.peek();  // the byte that stopped the scan, or the next block's first
      if (b == comma || b == blank || b == carriage_return) break;
      if (b == end_of_file_mark || b == no_more_bytes) {
        finish = false;
        break;
      }
    }
    if (finish && !nothing_left) finish_field(in);
  }
  if (nothing_left) raise_error(62);  // the record holds the position of the blanks passed

  const std::string_view field(field_text.data(), length);
  if (!field.empty() && field[0] != '&' && plain_integer_field(field, integer)) return ReadNumber::of_integer(integer);
  const FieldNumber number = convert_number_field(field);
  if (number.overflow) set_pending_numeric_error(6);
  return ReadNumber::of_extended(number.value);
}

}  // namespace

Extended input_number(std::int16_t file_number) { return read_number(file_number).value(); }

}  // namespace vornake
