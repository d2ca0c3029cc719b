// SPDX-License-Identifier: GPL-2.0-or-later
// Sequential input of numbers from text files, by file number: a file is opened for input
// under a 16-bit file number, read one number at a time through its block buffer, and closed.
#pragma once
#include <cstdint>

#include "services/keyboard_strings/byte_string.h"
#include "services/numeric/extended.h"

namespace vornake {

// Opens an existing file for reading under `file_number`, with a buffer of `block_size`
// bytes, and reads the first block. Errors: 64 (empty name, "*" or "?"), 5 (block size
// below 1), 55 (number already open), 7 (no memory), else the DOS failure's number.
void open_input(const ByteString& name, std::int16_t file_number, std::int16_t block_size);
// A number as read. The plain integers number files mostly hold are handed on as integers
// (exactly the value the decimal form gives them), so that storing one into an integer
// needs no extended arithmetic; every other form as its extended value. Sixteen bytes of
// plain words, so that a read hands its number back in registers: the integer, or the
// extended value's significand, and a word that is 0 for the integer form and otherwise
// holds the extended value's sign and exponent.
class ReadNumber {
 public:
  static ReadNumber of_integer(std::int64_t value) { return ReadNumber(static_cast<std::uint64_t>(value), 0); }
  static ReadNumber of_extended(Extended value) {
    const ExtendedBits b = extended_bits(value);
    return ReadNumber(b.significand, extended_form | b.sign_exponent);
  }
  bool integer_form() const { return form_ == 0; }
  std::int64_t integer() const { return static_cast<std::int64_t>(bits_); }  // in the integer form
  Extended value() const {
    if (integer_form()) return static_cast<Extended>(integer());
    return extended_of_bits(ExtendedBits{static_cast<std::uint16_t>(form_), bits_});
  }

 private:
  static constexpr std::uint32_t extended_form = 0x10000;
  ReadNumber(std::uint64_t bits, std::uint32_t form) : bits_(bits), form_(form) {}
  std::uint64_t bits_;
  std::uint32_t form_;
};
// The next number of the file. Errors: 52 (not open), 62 (no bytes left, or the end-of-file
// mark 26 next), or a DOS failure's number while refilling.
ReadNumber read_number(std::int16_t file_number);
// The same number in extended precision.
Extended input_number(std::int16_t file_number);
// Closes the file number; a number that is not open is left alone.
void close_file(std::int16_t file_number);
// The end of the program closes every file still open (DOS failures are not reported then).
void close_all_files();
// A fresh run: no file open.
void reset_files();

}  // namespace vornake
