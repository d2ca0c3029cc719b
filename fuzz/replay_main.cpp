// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a fuzz target's entry over saved inputs, without the fuzzer: every file named, and every
// file in every folder named. The optimised build replays each target's corpus this way, so a
// regression case is checked (and the target compiled) by every build, not only the
// sanitizer one.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) replay(entry.path()), ++count;
    } else {
      replay(arg), ++count;
    }
  }
  std::printf("%d inputs replayed\n", count);
  return 0;
}
