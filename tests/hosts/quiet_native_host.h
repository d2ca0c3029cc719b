// SPDX-License-Identifier: GPL-2.0-or-later
// A native host with nothing to show and no keys: what the model asks of the host's files and
// folders goes to the real native code, and waits only move the modelled clock.
#pragma once
#include "hosts/common/host.h"
#include "services/platform/clock.h"

namespace vornake::host {

class QuietHost final : public Host {
 public:
  void keyboard_idle() override {}
  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint) override {}
};

}  // namespace vornake::host
