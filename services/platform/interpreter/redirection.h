// Pipes and redirections of a command line, and the device names DOS knows in every folder.
#pragma once
#include <optional>
#include <string_view>

#include "services/platform/interpreter/session.h"

namespace vornake::pc::interpreter {

// NUL swallows what is written and gives nothing to read; CON is the screen and keyboard;
// PRN is the printer, which this machine does not have.
enum class Device { nul, con, prn };
// The device a file name stands for ("NUL", "nul.txt": the extension does not count).
std::optional<Device> device_named(std::string_view name);
// The device a DOS path stands for: a device name in a folder that is there ("C:\VORNAKE\NUL");
// nothing for any other path.
std::optional<Device> device_at(std::string_view path);

// Runs a command line with "> NAME", ">> NAME", "< NAME" and "A | B": each command of a
// pipeline writes into a temporary file on the current drive that the next one reads, and
// the file is removed afterwards. A batch file run this way runs to its end inside the
// redirection. When a file cannot be made or read, the command is not run.
void run_with_redirections(Session& s, std::string_view line);

}  // namespace vornake::pc::interpreter
