// SPDX-License-Identifier: GPL-2.0-or-later
// Text output and the text cursor: the same grid, wrap and scroll rules in the text mode and
// in both graphics modes; only how a cell is written and how the window scrolls differ.
#pragma once
#include <cstdint>
#include <string_view>

#include "services/display/display.h"

namespace vornake {

class ByteString;

void locate(Arg16 row, Arg16 column = omitted);
void print_string(const ByteString& s);
void end_line();
void print_line(const ByteString& s);

// Writes one byte at the cursor by the wrap and scroll rules; `last` says whether it is the
// last byte of its string (only then may the scroll be put off as wrap pending).
void write_text_byte(std::uint8_t b, bool last);
// Writes bytes one after another by write_text_byte, without print_string's fit test, and
// stores the final position (the error stop writes its message this way).
void write_text_bytes(std::string_view bytes);

// Cursor bookkeeping for the display and the frame.
void init_text_cursor();        // program start: read the BIOS cursor, remember its shape
void store_cursor();            // text cursor into the BIOS cursor word of the active page
void hide_hardware_cursor();
void restore_hardware_cursor();  // BIOS cursor to the text cursor, start-up shape back
// As restore_hardware_cursor, with the cursor-off bit cleared (before the interpreter starts).
void show_hardware_cursor();

}  // namespace vornake
