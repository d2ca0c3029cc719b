// Sequential input of numbers from text files, by file number.
#pragma once
#include <cstdint>

#include "services/keyboard_strings/byte_string.h"

namespace vornake {

void open_input(const ByteString& name, std::int16_t file_number, std::int16_t block_size);
long double input_number(std::int16_t file_number);
void close_file(std::int16_t file_number);
// The end of the program closes every file still open.
void close_all_files();
void reset_files();

}  // namespace vornake
