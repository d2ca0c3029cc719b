// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a --keys script. A script either parses or is refused with
// std::invalid_argument naming the bad token; nothing else may happen (no overflow, no hang).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "hosts/common/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  try {
    (void)vornake::host::parse_key_script(script);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
