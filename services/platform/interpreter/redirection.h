// SPDX-License-Identifier: GPL-2.0-or-later
// Pipes and redirections of a command line, and the device names DOS knows in every folder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "services/platform/interpreter/session.h"

namespace vornake::pc::interpreter {

// The character devices DOS knows by name. NUL (and CLOCK$, whose binary date nobody here
// writes) swallows what is written and gives nothing to read; CON is the screen and keyboard;
// PRN and LPT1-LPT3 are printers and AUX and COM1-COM4 serial ports, none of which this
// machine has: writing to them is refused with a message and reading gives nothing.
enum class DeviceKind { nul, con, printer, port };
struct Device {
  DeviceKind kind;
  std::string_view name;  // as DOS names it: "LPT1"
  bool operator==(DeviceKind k) const { return kind == k; }
  bool absent() const { return kind == DeviceKind::printer || kind == DeviceKind::port; }
};
// The device a file name stands for, in any case and with any extension ("NUL", "nul.txt",
// "LPT1.DAT"), or with a colon after it ("NUL:").
std::optional<Device> device_named(std::string_view name);
// The device a DOS path stands for: a device name in a folder that is there ("C:\VORNAKE\NUL",
// "NUL:", "SUB\LPT1.TXT"); nothing for any other path.
std::optional<Device> device_at(std::string_view path);
// A name with the colon after a device name taken off ("NUL:" -> "NUL"); any other name as it is.
std::string_view without_device_colon(std::string_view name);
// What is said when a command would write to, or read from, a device that is not attached.
std::string absent_device_text(const Device& device);

// Runs a command line with "> NAME", ">> NAME", "< NAME" and "A | B": each command of a
// pipeline writes into a temporary file of the host (on no drive, without a name while it is
// used) that the next one reads. A batch file run this way runs to its end inside the
// redirection, a nesting level deeper. When a file cannot be made or read, the command is not run.
void run_with_redirections(Session& s, std::string_view line);

}  // namespace vornake::pc::interpreter
