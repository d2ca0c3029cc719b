// SPDX-License-Identifier: GPL-2.0-or-later
// Arbitrary bytes as a batch file, A:\F.BAT, whose lines are each run once through the model's
// command interpreter in a folder of its own that stands for drives A: and C: (a GOTO moves
// nothing). The first line gives the batch parameters. A line may run F.BAT itself, also
// through a redirection or a pipe ("F.BAT > NUL", "ECHO x | F.BAT"), write a batch file of its
// own and run it (ECHO ... > X.BAT, CALL X), and that one may loop: a host bounds every input
// to a number of batch lines and of bytes in the folder, and gives no keys. It also bounds the
// stack: the interpreter nests at most 32 levels, and a run that goes deeper than those can
// take is a fault (a recursion the interpreter does not count), reported before the stack
// overflows.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "services/platform/clock.h"
#include "services/platform/host_port.h"
#include "services/platform/interpreter/parser.h"
#include "services/platform/interpreter/session.h"
#include "services/platform/machine.h"

namespace fs = std::filesystem;
using namespace vornake::pc::interpreter;

namespace {

class BoundedHost : public vornake::pc::HostPort {
 public:
  explicit BoundedHost(fs::path folder) : folder_(std::move(folder)) {}
  void keyboard_idle() override { throw vornake::pc::HostStop{1, "no keys"}; }
  void wait_until(vornake::pc::MachineTime until) override { vornake::pc::advance_clock_to(until); }
  void pace(vornake::pc::PacePoint) override {
    check_stack();
    constexpr unsigned most_paces = 2000;
    constexpr std::uintmax_t most_bytes = 4u << 20;
    if (++paces_ > most_paces) throw vornake::pc::HostStop{2, "too many lines"};
    if (paces_ % 8 == 0 && bytes_in_folder() > most_bytes) throw vornake::pc::HostStop{3, "too many bytes"};
  }

  // Where the input started on the stack.
  static inline const char* stack_base = nullptr;

 private:
  // 32 levels of batch files inside redirections, pipes, CALL and COMMAND take about 100 KB of
  // stack (the address sanitizer's frames take more); a recursion that no level counts passes
  // this long before the bound of lines ends the input.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr std::size_t most_stack = 4u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  static constexpr std::size_t most_stack = 4u << 20;
#else
  static constexpr std::size_t most_stack = 512u << 10;
#endif
#else
  static constexpr std::size_t most_stack = 512u << 10;
#endif
  void check_stack() const {
    // Frame addresses: the address sanitizer may keep locals on a stack of its own.
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (!stack_base || here > stack_base) return;
    const std::size_t used = static_cast<std::size_t>(stack_base - here);
    if (used > most_stack) {
      std::fprintf(stderr, "batch_lines_fuzz: %zu bytes of stack: the interpreter nests without bound\n", used);
      std::abort();
    }
  }
  std::uintmax_t bytes_in_folder() const {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code size_ec;
      if (it->is_regular_file(size_ec)) total += it->file_size(size_ec);
    }
    return total;
  }
  fs::path folder_;
  unsigned paces_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path sandbox = fs::temp_directory_path() / ("vornake-batch-fuzz-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(sandbox, ec);
  fs::create_directories(sandbox / "A" / "SUB", ec);
  fs::create_directories(sandbox / "C", ec);
  vornake::pc::MachineConfig config;
  config.current_directory = (sandbox / "A").string();
  config.drives = {"C:" + (sandbox / "C").string()};
  config.environment = {"WERT=x"};
  config.dos_major = 6;  // with CHOICE
  BoundedHost host(sandbox);
  vornake::pc::power_on(config, &host);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path batch = sandbox / "A" / "F.BAT";
  std::ofstream(batch, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<std::string> lines;
  std::vector<std::uint64_t> after;  // the offset after each line
  for (std::size_t from = 0; from <= bytes.size() && lines.size() < 64;) {
    const std::size_t to = std::min(bytes.find('\n', from), bytes.size());
    // As the batch file is read: carriage returns are no part of a line.
    std::string line(bytes.substr(from, to - from));
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    lines.push_back(std::move(line));
    after.push_back(to + 1);
    from = to + 1;
  }
  BoundedHost::stack_base = static_cast<const char*>(__builtin_frame_address(0));
  Session s;
  s.environment = vornake::pc::DosEnvironment(config.environment);
  const std::vector<std::string> parameters = split_words(lines.front());
  try {
    for (std::size_t i = 1; i < lines.size() && !s.leaving; ++i) {
      start_batch(s, "F.BAT", batch, parameters);
      s.batch->next = after[i];
      run_command(s, substitute_parameters(s, lines[i]));
    }
  } catch (const vornake::pc::HostStop&) {
    // the bound was reached
  }
  vornake::pc::power_on(config, nullptr);  // the host goes out of scope
  fs::remove_all(sandbox, ec);
  return 0;
}
