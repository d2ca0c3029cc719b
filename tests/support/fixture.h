// SPDX-License-Identifier: GPL-2.0-or-later
// Test support: the PC model powered on and the display taken over as start-up does, or a
// whole main routine run under the program frame.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "services/frame/frame.h"
#include "services/platform/host_port.h"
#include "services/platform/machine.h"

namespace vornake::test {

inline const ProgramRequirements test_program{
    .name = "test", .needs_coprocessor = false, .needs_286 = true, .memory_needed = 65536,
    .uses_floating_point = true, .uses_files = true, .note_queue_size = 32};

// Powers the model on and does start-up's survey and display take-over, without a program.
void boot(const pc::MachineConfig& config = {}, pc::HostPort* host = nullptr);
// Runs `body` as a main routine: start_program, the body, end_program.
ProgramOutcome run(const std::function<void()>& body, const pc::MachineConfig& config = {},
                   pc::HostPort* host = nullptr);
// The error number `call` raised, or 0 when it returned.
unsigned error_of(const std::function<void()>& call);

// The text grid row as bytes (1-based row), and the attribute of a cell.
std::string text_row(int row);
std::uint8_t text_attribute_at(int row, int column);

// A host that does nothing: keys come only from what a test pushes; empty polls cost 1 ms.
class QuietHost : public pc::HostPort {
 public:
  void keyboard_idle() override;
  void wait_until(pc::MachineTime until) override;
  void pace(pc::PacePoint) override {}
};

}  // namespace vornake::test
