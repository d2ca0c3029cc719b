// SPDX-License-Identifier: GPL-2.0-or-later
// Polling the keyboard: the pending-key slot over the BIOS buffer.
#include <gtest/gtest.h>

#include "services/keyboard_strings/keyboard.h"
#include "services/platform/clock.h"
#include "services/platform/keyboard_bios.h"
#include "tests/support/fixture.h"

namespace vornake {
namespace {

TEST(Keyboard, KeyWaitingLeavesTheKeyPendingUntilInkeyTakesIt) {
  test::QuietHost host;
  test::boot({}, &host);
  EXPECT_EQ(key_waiting(), 0);
  EXPECT_TRUE(inkey().empty());
  pc::keyboard_push('j', 0x24);
  EXPECT_EQ(key_waiting(), -1);
  EXPECT_EQ(key_waiting(), -1);
  const ByteString key = inkey();
  ASSERT_EQ(key.size(), 1u);
  EXPECT_EQ(key[0], 'j');
  EXPECT_EQ(key_waiting(), 0);
}

TEST(Keyboard, ExtendedKeysAndCtrlBreakComeAsTwoBytes) {
  test::QuietHost host;
  test::boot({}, &host);
  pc::keyboard_push(0, 72);  // cursor up
  pc::keyboard_push(0, 0);   // Ctrl-Break as the BIOS delivers it
  pc::keyboard_push(3, 0x2E);
  const ByteString up = inkey();
  ASSERT_EQ(up.size(), 2u);
  EXPECT_EQ(up[0], 0);
  EXPECT_EQ(up[1], 72);
  EXPECT_EQ(inkey().view(), std::string_view("\0\0", 2));
  EXPECT_EQ(inkey().view(), "\x03");
}

TEST(Keyboard, AnEmptyPollCostsOneModelledMillisecond) {
  test::QuietHost host;
  test::boot({}, &host);
  const pc::MachineTime before = pc::machine_now();
  EXPECT_EQ(key_waiting(), 0);
  EXPECT_EQ(pc::machine_now() - before, pc::timer_input_hz / 1000);
  pc::keyboard_push('a', 0x1E);
  const pc::MachineTime with_key = pc::machine_now();
  key_waiting();
  key_waiting();
  EXPECT_EQ(pc::machine_now(), with_key);  // a pending key needs no BIOS query
}

}  // namespace
}  // namespace vornake
