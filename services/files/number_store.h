// Storing a value read from a file into a signed 32-bit integer target.
#pragma once
#include <cstdint>

namespace vornake {

// Rounds to the nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
// A rounded value outside -2147483648 ... 2147483647 (or not a number) records the deferred
// numeric error 6, which the statement's check_pending_error raises; the result is then the
// integer indefinite -2147483648.
std::int32_t store_rounded_int32(long double value);

}  // namespace vornake
