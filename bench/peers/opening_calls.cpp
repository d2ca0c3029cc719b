// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/peers/opening_calls.h"

namespace vornake::bench {
namespace {

// The loops of the title's opening, in the single-precision values it counts with.
OpeningCalls build() {
  OpeningCalls o;
  auto add = [&](DrawCall c) { o.calls.push_back(c); };
  add({DrawCall::clear, 0, 0, 0, 0, 0});
  add({DrawCall::clip, 0, 0, 639, 349, 0});
  add({DrawCall::box, 0, 0, 639, 349, 2});
  add({DrawCall::box, 1, 1, 638, 348, 10});
  add({DrawCall::box, 2, 2, 637, 347, 3});
  o.outlines = 3;
  add({DrawCall::clip, 3, 3, 636, 346, 0});
  auto pair = [&](float x) {
    const int X = static_cast<int>(x);
    add({DrawCall::line, X, 0, 639, X, 9});
    add({DrawCall::line, 0, X, X, 199, 10});
    o.lines += 2;
  };
  auto frame = [&](float step) {
    for (float x = 0; step >= 0 ? x <= 639 : x >= 639; x += step) pair(x);
    add({DrawCall::filled_box, 0, 0, 640, 480, 0});
    ++o.wipes;
  };
  for (float y = 10; y <= 100; y += 1) frame(y);
  for (float y = 100; y >= 10; y -= 1) frame(y);
  for (float x = 0; x <= 639; x += 1) pair(x);
  return o;
}

}  // namespace

const OpeningCalls& opening_calls() {
  static const OpeningCalls calls = build();
  return calls;
}

}  // namespace vornake::bench
