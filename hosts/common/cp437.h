// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437 and Unicode: the glyph each byte shows, and the byte a typed character is.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vornake::host {

// The Unicode code point shown for a CP437 byte (0 shows as a blank, 7 as a bullet ...).
char32_t cp437_to_unicode(std::uint8_t byte);
// The CP437 byte of a Unicode code point, if code page 437 has it.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);
// UTF-8 encoding of one code point.
std::string utf8_encode(char32_t code_point);
// Decodes the first code point of `text`; `length` gets the bytes it took (0 when invalid).
char32_t utf8_decode(const std::string& text, std::size_t at, std::size_t& length);

}  // namespace vornake::host
