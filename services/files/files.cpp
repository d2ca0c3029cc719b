// Placeholder until file input exists.
#include "services/files/files.h"

#include "services/frame/frame.h"

namespace vornake {
void open_input(const ByteString&, std::int16_t, std::int16_t) { raise_error(53); }
long double input_number(std::int16_t) { raise_error(52); }
void close_file(std::int16_t) {}
void close_all_files() {}
void reset_files() {}
}  // namespace vornake
