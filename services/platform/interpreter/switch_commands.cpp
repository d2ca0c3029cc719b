// SPDX-License-Identifier: GPL-2.0-or-later
// BREAK and VERIFY: DOS's two switches for the whole machine. Alone each shows its state; ON
// or OFF (in any case, after blanks or an "=") sets it; anything else is refused and leaves it.
// Installers set them before they copy ("BREAK ON", "VERIFY ON"), and they say nothing then.
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"
#include "services/platform/machine.h"

namespace vornake::pc::interpreter {
namespace {

void run_switch(std::string_view rest, bool& setting, std::string_view shown_as) {
  rest = trim_blanks(rest);
  if (!rest.empty() && rest.front() == '=') rest = trim_blanks(rest.substr(1));
  if (rest.empty()) {
    write_line(std::string(shown_as) + std::string(setting ? text::switched_on : text::switched_off));
    return;
  }
  const std::string word = upper(rest);
  if (word == "ON") {
    setting = true;
  } else if (word == "OFF") {
    setting = false;
  } else {
    write_line(text::on_or_off);
  }
}

}  // namespace

void command_break(Session&, std::string_view rest) { run_switch(rest, machine.dos.break_at_every_call, text::break_is); }

void command_verify(Session&, std::string_view rest) { run_switch(rest, machine.dos.verify_writes, text::verify_is); }

}  // namespace vornake::pc::interpreter
