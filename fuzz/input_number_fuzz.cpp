// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as the file TITEL.DAT, served from memory: open it with a block size taken
// from the first byte, read numbers until the program stops (error 62 at the latest) and
// store each into a 32-bit element. The field text on its own goes through the conversion.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/files/files.h"
#include "services/files/number_store.h"
#include "services/files/number_syntax.h"
#include "services/frame/frame.h"
#include "services/platform/dos_files.h"
#include "services/platform/machine.h"

namespace {

const vornake::ProgramRequirements reader{
    .name = "fuzz", .needs_coprocessor = false, .needs_286 = true, .memory_needed = 65536,
    .uses_floating_point = true, .uses_files = true, .note_queue_size = 32};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool powered = [] {
    vornake::pc::power_on({}, nullptr);
    return true;
  }();
  (void)powered;

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)vornake::convert_number_field(bytes.substr(0, 255));

  const std::int16_t block_size = size > 0 ? static_cast<std::int16_t>(data[0] % 131 + 1) : 128;
  const vornake::ProgramOutcome outcome = vornake::run_program(reader, [&] {
    vornake::start_program();
    vornake::pc::dos_put_memory_file("TITEL.DAT", std::string(bytes));
    vornake::open_input(vornake::ByteString::literal("Titel.dat"), 1, block_size);
    // Every read that returns consumes at least one byte, so this bound is never reached.
    for (std::size_t i = 0; i <= size + 1; ++i) (void)vornake::store_rounded_int32(vornake::input_number(1));
    __builtin_trap();
  });
  // Only the end of the file (or a stored value out of range) stops the reading.
  if (outcome.status != 62 && outcome.status != 6) __builtin_trap();
  return 0;
}
