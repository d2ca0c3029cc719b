// SPDX-License-Identifier: GPL-2.0-or-later
// PATH and PROMPT, and the prompt that PROMPT describes.
#include <cstdio>
#include <ctime>

#include "services/platform/dos.h"
#include "services/platform/dos_paths.h"
#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace {

// The prompt when no PROMPT is set: the drive letter and ">" ("A>").
constexpr std::string_view default_prompt = "$N$G";

// A setting's text: the blanks around it and one "=" before it (PATH=C:\DOS) are no part of it.
std::string_view setting_text(std::string_view rest, bool& given) {
  rest = trim_blanks(rest);
  given = !rest.empty();
  if (!rest.empty() && rest.front() == '=') rest = trim_blanks(rest.substr(1));
  return rest;
}

void set_variable(Session& s, std::string_view name, std::string_view value) {
  if (!s.environment.set(name, value)) write_line(text::environment_full);
}

// The time and date as DOS 5 shows them with the German country settings.
std::string clock_text(char code) {
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  if (!t) return {};
  char out[32];
  if (code == 'T') {
    std::snprintf(out, sizeof out, "%2d:%02d:%02d,00", t->tm_hour, t->tm_min, t->tm_sec);
  } else {
    static constexpr const char* days[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    std::snprintf(out, sizeof out, "%s %02d.%02d.%04d", days[t->tm_wday % 7], t->tm_mday, t->tm_mon + 1,
                  t->tm_year + 1900);
  }
  return out;
}

}  // namespace

// PATH shows the search path ("Kein Pfad" when there is none); PATH=X or PATH X sets it, in
// upper case as DOS keeps it; PATH ; clears it.
void command_path(Session& s, std::string_view rest) {
  bool given = false;
  const std::string_view value = setting_text(rest, given);
  if (!given) {
    const auto path = environment_value(s, "PATH");
    write_line(path && !path->empty() ? "PATH=" + *path : std::string(text::no_path));
    return;
  }
  set_variable(s, "PATH", value == ";" ? std::string() : upper(value));
}

// PROMPT text sets the prompt; PROMPT alone brings back DOS's own ("A>").
void command_prompt(Session& s, std::string_view rest) {
  bool given = false;
  const std::string_view value = setting_text(rest, given);
  set_variable(s, "PROMPT", value);
}

std::string prompt(const Session& s) {
  const auto set = environment_value(s, "PROMPT");
  const std::string form = set && !set->empty() ? *set : std::string(default_prompt);
  const int drive = dos_current_drive();
  std::string out;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] != '$') {
      out += form[i];
      continue;
    }
    if (++i >= form.size()) break;
    switch (dos_upper(form[i])) {
      case 'P': out += dos_path_text(DosPath{drive, dos_drive_directory(drive)}); break;
      case 'N': out += static_cast<char>('A' + drive); break;
      case 'G': out += '>'; break;
      case 'L': out += '<'; break;
      case 'B': out += '|'; break;
      case 'Q': out += '='; break;
      case '$': out += '$'; break;
      case 'H': out += '\b'; break;
      case 'E': out += '\x1B'; break;
      case '_': out += "\r\n"; break;
      case 'V': out += std::string(text::version) + std::to_string(dos_major_version()) + ".00"; break;
      case 'T': out += clock_text('T'); break;
      case 'D': out += clock_text('D'); break;
      default: break;  // any other character after "$" shows nothing
    }
  }
  return out;
}

}  // namespace vornake::pc::interpreter
