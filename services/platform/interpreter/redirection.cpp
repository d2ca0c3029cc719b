// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/interpreter/redirection.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "services/platform/dos_paths.h"
#include "services/platform/host_port.h"
#include "services/platform/machine.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace fs = std::filesystem;

namespace {

constexpr Device devices[] = {
    {DeviceKind::nul, "NUL"},     {DeviceKind::con, "CON"},     {DeviceKind::printer, "PRN"},
    {DeviceKind::printer, "LPT1"}, {DeviceKind::printer, "LPT2"}, {DeviceKind::printer, "LPT3"},
    {DeviceKind::port, "AUX"},    {DeviceKind::port, "COM1"},   {DeviceKind::port, "COM2"},
    {DeviceKind::port, "COM3"},   {DeviceKind::port, "COM4"},   {DeviceKind::nul, "CLOCK$"},
};

}  // namespace

std::optional<Device> device_named(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  const std::string base = upper(name.substr(0, name.find('.')));
  for (const Device& d : devices)
    if (base == d.name) return d;
  return std::nullopt;
}

std::string_view without_device_colon(std::string_view name) {
  if (name.size() < 2 || name.back() != ':') return name;
  const std::string_view bare = name.substr(0, name.size() - 1);
  const std::size_t cut = bare.find_last_of("\\:");
  const std::string_view last = cut == std::string_view::npos ? bare : bare.substr(cut + 1);
  return !last.empty() && device_named(last) ? bare : name;
}

std::string absent_device_text(const Device& device) {
  return std::string(device.kind == DeviceKind::printer ? text::no_printer : text::no_port) + std::string(device.name) +
         std::string(text::cannot_output);
}

std::optional<Device> device_at(std::string_view name) {
  const ParsedPath parsed = dos_parse_path(without_device_colon(name));
  if (parsed.error != DosError::none || parsed.trailing_backslash || parsed.path.components.empty()) return std::nullopt;
  const auto device = device_named(parsed.path.components.back());
  if (!device) return std::nullopt;
  DosPath folder = parsed.path;
  folder.components.pop_back();
  const ResolvedPath at = dos_resolve(folder);
  std::error_code ec;
  if (at.error != DosError::none || !fs::is_directory(at.host_path, ec)) return std::nullopt;
  return device;
}

namespace {

constexpr char end_of_file = '\x1A';

// What a redirected name stands for: a device (whose folder must be there, as for any file)
// or a host file; nothing when the name leads nowhere.
struct Target {
  bool found = false;
  std::optional<Device> device;
  fs::path file;
};

Target target_of(std::string_view name, bool for_output) {
  Target t;
  const ParsedPath parsed = dos_parse_path(without_device_colon(name));
  if (parsed.error != DosError::none || parsed.trailing_backslash || parsed.path.components.empty() ||
      dos_has_wildcards(parsed.path.components.back()))
    return t;
  std::error_code ec;
  if (device_named(parsed.path.components.back())) {
    t.device = device_at(name);
    t.found = t.device.has_value();
    return t;
  }
  const ResolvedPath at = for_output ? dos_resolve_for_create(parsed.path) : dos_resolve(parsed.path);
  if (at.error != DosError::none || fs::is_directory(at.host_path, ec)) return t;
  if (!for_output && !fs::is_regular_file(at.host_path, ec)) return t;
  // Output goes into a new or a regular file only: the open of a pipe waits for a reader.
  if (for_output && fs::exists(fs::symlink_status(at.host_path, ec)) && !fs::is_regular_file(at.host_path, ec))
    return t;
  t.file = at.host_path;
  t.found = true;
  return t;
}

// ">>" goes on after the file's last byte, or over its end-of-file byte when it ends in one.
void drop_end_of_file_byte(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size == 0) return;
  char last = 0;
  {
    std::ifstream probe(file, std::ios::binary);
    probe.seekg(static_cast<std::streamoff>(size - 1));
    if (!probe.get(last)) return;
  }
  if (last == end_of_file) fs::resize_file(file, size - 1, ec);
}

// The file between two commands of a pipeline: a file of the host's temporary folder, never one
// on a drive (a read-only drive, an installed disk, takes pipes too), whose name goes again as
// soon as the file is open, so nothing is left of it however the run ends, a kill included.
class PipeFile {
 public:
  PipeFile() {
    static unsigned serial = 0;
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    if (ec) return;
    const std::string prefix =
        "vornake-pipe-" + std::to_string(machine.host ? machine.host->process_number() : 0) + "-";
    // The exclusive open fails on a name that is taken, whoever took it: the next one is tried.
    for (int tries = 0; tries < 1000; ++tries) {
      const fs::path candidate = folder / (prefix + std::to_string(++serial));
      errno = 0;
      std::FILE* made = std::fopen(candidate.c_str(), "wbx");
      if (!made) {
        if (errno == EEXIST) continue;
        return;
      }
      std::fclose(made);
      file_.open(candidate, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
      fs::remove(candidate, ec);
      return;
    }
  }
  PipeFile(const PipeFile&) = delete;
  PipeFile& operator=(const PipeFile&) = delete;
  bool usable() const { return file_.is_open(); }
  // The command before the "|" writes it from its start; the one after reads it from there.
  std::ostream& writer() { return file_; }
  std::istream& reader() {
    file_.flush();
    file_.clear();
    file_.seekg(0);
    return file_;
  }
  bool all_written() { return static_cast<bool>(file_.flush()); }

 private:
  std::fstream file_;
};

// A line that cannot be set up says why and runs nothing; as with every internal failure,
// the error level stays what the last program left.
void fail(Session&, std::string_view message) { write_line(message); }

// A batch file run inside a redirection runs to its end there, a level deeper, as CALL does:
// one that runs itself that way ("-.BAT > NUL", "ECHO x | -.BAT") ends at the same limit.
void run_batch_inside(Session& s) {
  const NestingLevel level;
  if (level.refused()) {
    s.batch.reset();
    s.echo = true;
    return fail(s, text::out_of_memory);
  }
  run_batches(s);
}

// One command of a line with its own redirections, or the pipe files around it.
void run_redirected(Session& s, const Redirections& r, PipeFile* pipe_in, PipeFile* pipe_out) {
  std::ifstream in_file;
  std::ofstream out_file;
  Channel input, output;
  if (!r.input.empty()) {
    const Target t = target_of(r.input, false);
    if (!t.found) return fail(s, text::file_not_found);
    // CON is the keyboard; every other device gives nothing to read.
    if (t.device && t.device->kind != DeviceKind::con) input.kind = Channel::Kind::nul;
    if (!t.device) {
      in_file.open(t.file, std::ios::binary);
      if (!in_file) return fail(s, text::file_not_found);
      input = {Channel::Kind::stream, nullptr, &in_file};
    }
  } else if (pipe_in) {
    input = {Channel::Kind::stream, nullptr, &pipe_in->reader()};
  }
  if (!r.output.empty()) {
    const Target t = target_of(r.output, true);
    if (!t.found) return fail(s, text::file_creation_error);
    if (t.device && t.device->absent()) return fail(s, absent_device_text(*t.device));
    if (t.device == DeviceKind::nul) output.kind = Channel::Kind::nul;
    if (!t.device) {
      if (r.append) drop_end_of_file_byte(t.file);
      out_file.open(t.file, std::ios::binary | (r.append ? std::ios::app : std::ios::trunc));
      if (!out_file) return fail(s, text::file_creation_error);
      output = {Channel::Kind::stream, &out_file, nullptr};
    }
  } else if (pipe_out) {
    output = {Channel::Kind::stream, &pipe_out->writer(), nullptr};
  }
  {
    const OutputTo to(output);
    const InputFrom from(input);
    const std::size_t before = s.batches_started;
    run_simple_command(s, r.command);
    if (went_on_to_batch(s, before)) run_batch_inside(s);
  }
  // Output that did not all reach its file is not lost without a word.
  if ((out_file.is_open() && !out_file.flush()) || (pipe_out && output.out == &pipe_out->writer() && !pipe_out->all_written()))
    fail(s, text::write_fault);
}

}  // namespace

void run_with_redirections(Session& s, std::string_view line) {
  const std::vector<std::string_view> parts = split_pipeline(line);
  std::vector<Redirections> commands;
  for (const std::string_view part : parts) {
    Redirections r = take_redirections(part);
    if (r.missing_name || (parts.size() > 1 && skip_separators(r.command).empty())) {
      write_line(text::syntax_error);
      return;
    }
    commands.push_back(std::move(r));
  }
  std::vector<std::unique_ptr<PipeFile>> pipes;
  for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
    pipes.push_back(std::make_unique<PipeFile>());
    if (!pipes.back()->usable()) return fail(s, text::pipe_file_error);
  }
  for (std::size_t i = 0; i < commands.size() && !s.leaving; ++i)
    run_redirected(s, commands[i], i > 0 ? pipes[i - 1].get() : nullptr,
                   i + 1 < commands.size() ? pipes[i].get() : nullptr);
}

}  // namespace vornake::pc::interpreter
