// SPDX-License-Identifier: GPL-2.0-or-later
// --record-keys and its replay: every key written so that it reads back as itself, and a
// recorded run replayed from its file (twice, and after a hand's edits) gives the same sound,
// the same files and the same status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "hosts/common/key_record.h"
#include "hosts/common/key_script.h"
#include "setup/setup.h"
#include "tests/support/file_size_limit.h"
#include "title/title.h"

namespace vornake::host {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a recorded file that are not comments: what a replay goes by.
std::string script_lines(const fs::path& p) {
  std::istringstream in(file_bytes(p));
  std::string lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind('#', 0) != 0) lines += line.substr(0, line.find(" #")) + "\n";
  return lines;
}

// A listing of a folder tree with every file's bytes, for comparing two C: drives.
std::string tree(const fs::path& root) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root))
    entries.push_back(fs::relative(e.path(), root).string() + (e.is_regular_file() ? "=" + file_bytes(e.path()) : "/"));
  std::sort(entries.begin(), entries.end());
  std::string all;
  for (const auto& e : entries) all += e + "\n";
  return all;
}

TEST(KeyRecord, EveryBiosKeyWordReadsBackAsItself) {
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    const BiosKey key{static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
    const std::string token = key_token(key);
    // In a file, where # begins a comment, too.
    const auto tokens = parse_key_script(strip_key_script_comments("at:1 " + token + " # the key"));
    ASSERT_EQ(tokens.size(), 2u) << token;
    ASSERT_EQ(tokens[1].kind, KeyToken::Kind::key) << token;
    EXPECT_EQ(tokens[1].key.character, key.character) << token;
    ASSERT_EQ(tokens[1].key.scan, key.scan) << token;
  }
  struct Case {
    BiosKey key;
    const char* token;
  };
  const Case readable[] = {{{'x', 0x2D}, "x"},         {{0x0D, 0x1C}, "Enter"}, {{0x20, 0x39}, "Space"},
                           {{0x84, 0x28}, "\xC3\xA4"}, {{0, 0x3B}, "F1"},       {{3, 0x2E}, "Ctrl-C"},
                           {{'#', 0x04}, "bios:0423"}, {{'x', 0x00}, "bios:0078"},
                           {{0x0D, 0xE0}, "bios:E00D"}};  // the keypad's Enter
  for (const Case& c : readable) EXPECT_EQ(key_token(c.key), c.token);
}

struct Program {
  const char* name;
  const ProgramDescription* description;
};
const ProgramDescription title_program{"title", "VORNAKE title presenter", &title::requirements, &title::title_main};
const ProgramDescription setup_program{"setup", "installer", &setup::requirements, &setup::setup_main};

int run(const ProgramDescription& program, std::vector<std::string> args) {
  args.insert(args.begin(), {program.name, "--display=none", "--quiet", "--dos-dir=" VORNAKE_SOURCE_DIR "/disk"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return run_host(static_cast<int>(argv.size()), argv.data(), program);
}

// One run recorded, its file replayed and the replay's file replayed again; then the file as
// a hand would edit it (comments, the keys on lines of their own, a line break inside).
TEST(KeyRecord, ARecordedRunReplaysTheSameTwiceAndAfterEditing) {
  struct Case {
    const char* what;
    const ProgramDescription* program;
    const char* keys;
    int status;
  };
  const Case cases[] = {
      {"title", &title_program, "x wait:3200 q", 0},
      {"title on the paced clock", &title_program, "clock:paced wait:700 x wait:1500 q", 0},
      {"setup's install", &setup_program, "1 a c j", 0},
      {"setup left at a prompt", &setup_program, "1 wait:40 a", exit_script_used_up},
      {"setup stopped at a prompt", &setup_program, "1 a wait:25 stop", exit_host_stopped},
  };
  const fs::path base = fs::temp_directory_path() / ("vornake_key_replay_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base);
    fs::create_directories(base);
    auto at = [&](const std::string& name) { return (base / name).string(); };
    auto run_from = [&](const std::string& keys, const std::string& name) {
      fs::create_directories(base / ("C" + name));
      return run(*c.program, {"--keys=" + keys, "--idle-limit=300", "--record-keys=" + at(name + ".keys"),
                              "--record-audio=" + at(name + ".wav"), "--drive=C:" + at("C" + name)});
    };
    ASSERT_EQ(run_from(c.keys, "live"), c.status);
    ASSERT_EQ(run_from("@" + at("live.keys"), "replay"), c.status);
    ASSERT_EQ(run_from("@" + at("replay.keys"), "again"), c.status);

    std::istringstream recorded(file_bytes(at("live.keys")));
    std::ofstream edited(at("edited.keys"));
    edited << "# edited by hand\n\n";
    for (std::string line; std::getline(recorded, line);) {
      if (line.rfind("at:", 0) == 0) {
        const auto blank = line.find(' ');
        edited << "   " << line.substr(0, blank) << "  # the instant\n\t" << line.substr(blank + 1) << "\r\n";
      } else {
        edited << line << "\n";
      }
    }
    edited.close();
    ASSERT_EQ(run_from("@" + at("edited.keys"), "edited"), c.status);

    const std::string keys = script_lines(at("live.keys"));
    EXPECT_NE(keys.find("at:"), std::string::npos);
    EXPECT_EQ(keys.find(" stop") != std::string::npos, c.status == exit_host_stopped) << keys;
    const std::string sound = file_bytes(at("live.wav")), drive = tree(at("Clive"));
    for (const char* name : {"replay", "again", "edited"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(script_lines(at(std::string(name) + ".keys")), keys);
      EXPECT_TRUE(file_bytes(at(std::string(name) + ".wav")) == sound) << "the sound differs";
      EXPECT_EQ(tree(at(std::string("C") + name)), drive);
    }
    // The last comment says when and how the run ended; a replay ends alike.
    const std::string live = file_bytes(at("live.keys")), replay = file_bytes(at("replay.keys"));
    EXPECT_EQ(live.substr(live.rfind("# the run ended")), replay.substr(replay.rfind("# the run ended")));
  }
  fs::remove_all(base);
}

// The paced clock holds the drawing without a recording as a --record-video recording does:
// the same keys at the same instants, the same sound, the same end.
TEST(KeyRecord, ThePacedClockTakesTheSamePathWithAndWithoutAVideo) {
  const fs::path base = fs::temp_directory_path() / ("vornake_paced_video_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  auto at = [&](const std::string& name) { return (base / name).string(); };
  const std::string keys = "--keys=clock:paced x wait:900 q";
  ASSERT_EQ(run(title_program, {keys, "--record-keys=" + at("plain.keys"), "--record-audio=" + at("plain.wav")}), 0);
  ASSERT_EQ(run(title_program, {keys, "--record-keys=" + at("video.keys"), "--record-audio=" + at("video.wav"),
                                "--record-video=" + at("video.mkv")}),
            0);
  EXPECT_EQ(file_bytes(at("plain.keys")), file_bytes(at("video.keys")));
  EXPECT_TRUE(file_bytes(at("plain.wav")) == file_bytes(at("video.wav")));
  // The opening alone takes its seconds of machine time, as in a window.
  const auto tokens = parse_key_script(read_key_script_file(at("plain.keys")));
  ASSERT_GE(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].kind, KeyToken::Kind::at);
  EXPECT_GT(tokens[1].at, 2 * pc::timer_input_hz);
  fs::remove_all(base);
}

// A record that the disk cannot take (here: more keys than the file may grow by) ends the run
// with exit_output_failed; the name keeps what it held, and a record that fits takes it also
// when the run is stopped from outside.
TEST(KeyRecord, ARecordThatCannotBeWrittenEndsTheRunAndLeavesItsName) {
  const fs::path base = fs::temp_directory_path() / ("vornake_key_full_" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  const std::string file = (base / "run.keys").string();
  { std::ofstream(file) << "earlier"; }
  std::string swallowed;  // keys the menu swallows
  for (int i = 0; i < 60; ++i) swallowed += "x ";
  int status = 0;
  testing::internal::CaptureStderr();
  {
    const test::FileSizeLimit full(1024);
    status = run(setup_program, {"--keys=" + swallowed + "2", "--record-keys=" + file});
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, exit_output_failed) << err;
  EXPECT_NE(err.find("setup: --record-keys: cannot write " + file + ": File too large\n"), std::string::npos) << err;
  EXPECT_EQ(file_bytes(file), "earlier");
  for (const auto& entry : fs::directory_iterator(base)) EXPECT_EQ(entry.path().string(), file);
  // Stopped at the prompt when the script is used up: the keys taken are there.
  EXPECT_EQ(run(setup_program, {"--keys=1", "--idle-limit=50", "--record-keys=" + file}), exit_script_used_up);
  EXPECT_NE(file_bytes(file).find(" 1 "), std::string::npos) << file_bytes(file);
  EXPECT_NE(file_bytes(file).find("with status 124"), std::string::npos) << file_bytes(file);
  fs::remove_all(base);
}

}  // namespace
}  // namespace vornake::host
