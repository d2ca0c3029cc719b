// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/dos_exec.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "services/platform/dos.h"
#include "services/platform/dos_paths.h"
#include "services/platform/host_port.h"
#include "services/platform/interpreter/interpreter.h"
#include "services/platform/machine.h"

namespace vornake::pc {
namespace {

bool same_name_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

bool names_model_interpreter(std::string_view program_path) {
  if (program_path.empty() || program_path.front() == '/') return false;
  const std::size_t cut = program_path.find_last_of("\\/:");
  const std::string_view name = cut == std::string_view::npos ? program_path : program_path.substr(cut + 1);
  return same_name_any_case(name, "COMMAND.COM");
}

std::string_view command_tail_text(std::string_view tail) {
  if (tail.empty()) return {};
  const std::size_t count = static_cast<std::uint8_t>(tail[0]);
  return tail.substr(1, std::min(count, tail.size() - 1));
}

std::vector<std::string> host_arguments_for_tail(std::string_view tail) {
  const std::string_view text = command_tail_text(tail);
  if (text.empty()) return {};
  if (text.size() >= 2 && text[0] == '/' && (text[1] == 'C' || text[1] == 'c')) {
    std::string_view command = text.substr(2);
    if (!command.empty() && command.front() == ' ') command.remove_prefix(1);
    return {"/C", std::string(command)};
  }
  return {std::string(text)};
}

ExecResult dos_exec(std::string_view program_path, std::string_view command_tail) {
  machine.dos.last_exec = ExecRecord{true, std::string(program_path), std::string(command_tail)};
  if (names_model_interpreter(program_path)) return {true, run_command_interpreter(command_tail), {}};
  if (!program_path.empty() && program_path.front() == '/') {
    if (!machine.host) return {false, 0, "no host to start it"};
    const HostProgramRun run = machine.host->run_host_program(
        std::string(program_path), host_arguments_for_tail(command_tail), dos_environment(), dos_current_directory().string());
    return {run.started, run.status, run.failure};
  }
  const ResolvedPath found = program_path.empty() ? ResolvedPath{DosError::file_not_found, {}}
                                                  : dos_resolve_existing(program_path);
  std::error_code ec;
  if (found.error != DosError::none || !std::filesystem::is_regular_file(found.host_path, ec))
    return {false, 0, "no such file"};
  return {false, 0, "DOS programs other than the command interpreter cannot run here"};
}

}  // namespace vornake::pc
