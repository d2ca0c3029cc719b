// Arbitrary bytes as the lines of a batch file, each run once through the model's command
// interpreter in a folder of its own that stands for drives A: and C: (a GOTO moves nothing).
// The first line gives the batch parameters. A line may write a batch file of its own and run
// it (ECHO ... > X.BAT, CALL X), and that one may loop: a host bounds every input to a number
// of batch lines and of bytes in the folder, and gives no keys.
#include <unistd.h>

#include <cstddef>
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
    constexpr unsigned most_paces = 2000;
    constexpr std::uintmax_t most_bytes = 4u << 20;
    if (++paces_ > most_paces) throw vornake::pc::HostStop{2, "too many lines"};
    if (paces_ % 8 == 0 && bytes_in_folder() > most_bytes) throw vornake::pc::HostStop{3, "too many bytes"};
  }

 private:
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
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= bytes.size() && lines.size() < 64;) {
    const std::size_t to = std::min(bytes.find('\n', from), bytes.size());
    lines.emplace_back(bytes.substr(from, to - from));
    from = to + 1;
  }
  Session s;
  s.environment = vornake::pc::DosEnvironment(config.environment);
  const std::vector<std::string> parameters = split_words(lines.front());
  try {
    for (std::size_t i = 1; i < lines.size() && !s.leaving; ++i) {
      start_batch(s, "F.BAT", lines, parameters);
      s.batch->next = i + 1;
      run_command(s, substitute_parameters(s, lines[i]));
    }
  } catch (const vornake::pc::HostStop&) {
    // the bound was reached
  }
  vornake::pc::power_on(config, nullptr);  // the host goes out of scope
  fs::remove_all(sandbox, ec);
  return 0;
}
