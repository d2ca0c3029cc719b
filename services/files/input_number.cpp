// Reading one number: the field is collected from the block buffer, finished, and converted.
#include <array>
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

// The next byte of the file without consuming it, or no_more_bytes; refills an exhausted buffer.
int peek(OpenFile& file) {
  if (file.position == file.count) {
    files::refill(file);
    if (file.count == 0) return no_more_bytes;
  }
  return file.buffer[file.position];
}

void consume(OpenFile& file) { ++file.position; }

// After a field that ended at a separator: a double quote (only met after a field cut at
// 255 bytes), blanks, TABs and LFs are passed over, then one CR with the LF after it, or one
// comma. Anything else begins the next field.
void finish_field(OpenFile& file) {
  int b = peek(file);
  if (b == double_quote) {
    consume(file);
    b = peek(file);
  }
  while (b == blank || b == tab || b == line_feed) {
    consume(file);
    b = peek(file);
  }
  if (b == carriage_return) {
    consume(file);
    if (peek(file) == line_feed) consume(file);
  } else if (b == comma) {
    consume(file);
  }
}

}  // namespace

long double input_number(std::int16_t file_number) {
  OpenFile* found = files::find_open_file(file_number);
  if (!found) raise_error(52);
  OpenFile& file = *found;
  if (file.mode != files::FileMode::input) raise_error(54);

  int b = peek(file);
  while (b == blank) {
    consume(file);
    b = peek(file);
  }
  if (b == no_more_bytes || b == end_of_file_mark) raise_error(62);

  std::size_t length = 0;
  bool finish = true;
  for (;;) {
    if (length == field_capacity) break;
    b = peek(file);
    if (b == comma || b == blank || b == carriage_return) break;
    if (b == end_of_file_mark || b == no_more_bytes) {
      finish = false;
      break;
    }
    consume(file);
    if (b == tab || b == line_feed) continue;
    field_text[length++] = static_cast<char>(b);
  }
  if (finish) finish_field(file);

  const FieldNumber number = convert_number_field(std::string_view(field_text.data(), length));
  if (number.overflow) set_pending_numeric_error(6);
  return number.value;
}

}  // namespace vornake
