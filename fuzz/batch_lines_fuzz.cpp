// Arbitrary bytes as the lines of a batch file, each run once through the model's command
// interpreter in a folder of its own that stands for drives A: and C: (a GOTO moves nothing,
// so no input can loop). The first line gives the batch parameters.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "services/platform/interpreter/parser.h"
#include "services/platform/interpreter/session.h"
#include "services/platform/machine.h"

namespace fs = std::filesystem;
using namespace vornake::pc::interpreter;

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
  vornake::pc::power_on(config, nullptr);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t from = 0; from <= bytes.size() && lines.size() < 64;) {
    const std::size_t to = std::min(bytes.find('\n', from), bytes.size());
    lines.emplace_back(bytes.substr(from, to - from));
    from = to + 1;
  }
  Session s;
  s.environment = config.environment;
  const std::vector<std::string> parameters = split_words(lines.front());
  for (std::size_t i = 1; i < lines.size() && !s.leaving; ++i) {
    start_batch(s, "F.BAT", lines, parameters);
    s.batch->next = i + 1;
    run_command(s, substitute_parameters(s, lines[i]));
  }
  fs::remove_all(sandbox, ec);
  return 0;
}
