#include "services/files/number_store.h"

#include <cmath>
#include <limits>

#include "services/frame/frame.h"

namespace vornake {

std::int32_t store_rounded_int32(long double value) {
  // Nearest integer, ties to even, whatever the host's rounding mode: value - floor(value) is
  // exact in extended precision.
  long double rounded = std::floor(value);
  const long double fraction = value - rounded;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(rounded, 2.0L) != 0)) rounded += 1;
  if (!(rounded >= -2147483648.0L && rounded <= 2147483647.0L)) {
    set_pending_numeric_error(6);
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace vornake
