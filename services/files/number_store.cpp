// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/files/number_store.h"

#include <limits>

#include "services/frame/frame.h"

namespace vornake {

std::int32_t store_rounded_int32_extended(Extended value) {
  // Nearest integer, ties to even, whatever the host's rounding mode. Beyond 2^32 (or not a
  // number) nothing can round into the range; inside, value - floor(value) is exact.
  if (!(value > -4294967296.0 && value < 4294967296.0)) {
    set_pending_numeric_error(6);
    return std::numeric_limits<std::int32_t>::min();
  }
  auto rounded = static_cast<std::int64_t>(value);  // towards zero
  if (static_cast<Extended>(rounded) > value) --rounded;
  const Extended fraction = value - static_cast<Extended>(rounded);
  if (fraction > 0.5 || (fraction == 0.5 && (rounded & 1) != 0)) ++rounded;
  if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max()) {
    set_pending_numeric_error(6);
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace vornake
