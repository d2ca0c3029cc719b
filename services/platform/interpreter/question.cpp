// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/interpreter/question.h"

#include "services/platform/interpreter/console.h"

namespace vornake::pc::interpreter {

char ask(std::string_view question, std::string_view answers) {
  write(question);
  for (;;) {
    const auto key = read_key();
    if (!key) {
      new_line();
      return 0;
    }
    char c = static_cast<char>(*key & 0xFF);
    if (c == ctrl_c) {
      write("^C");
      new_line();
      return ctrl_c;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\0' || answers.find(c) == std::string_view::npos) continue;
    write(std::string_view(&c, 1));
    new_line();
    return c;
  }
}

}  // namespace vornake::pc::interpreter
