// SPDX-License-Identifier: GPL-2.0-or-later
// Host options are checked before anything runs: every value with its range, every folder
// and every output file; a refusal is one line that names the option, and status 2. An
// output that fails during the run ends it with exit_output_failed and says so.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/host.h"
#include "hosts/common/key_script.h"
#include "hosts/common/option_values.h"
#include "hosts/common/path_checks.h"
#include "services/platform/machine.h"
#include "services/platform/clock.h"
#include "tests/support/file_size_limit.h"
#include "title/title.h"

namespace vornake::host {
namespace {

namespace fs = std::filesystem;

const ProgramDescription title_program{"title", "VORNAKE title presenter", &title::requirements, &title::title_main};

struct Parsed {
  std::optional<int> status;
  std::string err;
  HostOptions options;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "title");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  Parsed p;
  std::ostringstream out, err;
  p.status = parse_host_options(static_cast<int>(argv.size()), argv.data(), title_program, p.options, out, err);
  p.err = err.str();
  return p;
}

class OptionChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this test process: ctest runs the cases of this suite side by side.
    dir_ = fs::temp_directory_path() / ("vornake_option_checks_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home" / "disk");
    fs::create_directories(dir_ / "not-writable");
    fs::permissions(dir_ / "not-writable", fs::perms::owner_read | fs::perms::owner_exec);
    if (const char* home = std::getenv("HOME")) saved_home_ = home;
    setenv("HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", saved_home_.c_str(), 1);
    fs::permissions(dir_ / "not-writable", fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  std::string in_dir(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
  std::string saved_home_;
};

TEST_F(OptionChecks, BadValuesFoldersAndOutputsAreRefusedNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // a piece of the one line on standard error
  };
  const Case cases[] = {
      {{"--idle-limit=-5"}, "--idle-limit (machine milliseconds) is 0-86400000, not '-5'"},
      {{"--idle-limit=86400001"}, "--idle-limit"},
      {{"--idle-limit=18446744073709551616"}, "--idle-limit"},
      {{"--speed=fast"}, "--speed is a factor from 0.01 to 1000 (1 = normal) or max, not 'fast'"},
      {{"--speed=0"}, "--speed"},
      {{"--speed=-2"}, "--speed"},
      {{"--speed=1e3"}, "--speed"},
      {{"--speed=inf"}, "--speed"},
      {{"--machine=dos=256"}, "--machine dos is 1-9, not '256'"},
      {{"--machine=dos=99999999999"}, "--machine dos is 1-9"},
      {{"--machine=dos=4294967301"}, "--machine dos is 1-9"},
      {{"--machine=dos=-1"}, "--machine dos is 1-9, not '-1'"},
      {{"--machine=dos="}, "--machine dos is 1-9, not ''"},
      {{"--machine=memory=4294967296"}, "--machine memory (KB) is 0-640, not '4294967296'"},
      {{"--machine=memory=4294967936"}, "--machine memory (KB) is 0-640"},
      {{"--machine=memory=-1"}, "--machine memory (KB) is 0-640, not '-1'"},
      {{"--machine=memory=+5"}, "--machine memory (KB) is 0-640"},
      {{"--machine=memory= 5"}, "--machine memory (KB) is 0-640"},
      {{"--machine=cpu=486"}, "--machine cpu is 8086, 8088, 286 or 386, not '486'"},
      {{"--machine=display-memory=96"}, "--machine display-memory (KB) is 64, 128, 192 or 256"},
      {{"--machine=start-mode=4"}, "--machine start-mode is 0, 1, 2, 3 or 7"},
      {{"--machine=sound=yes"}, "--machine has no key 'sound'; the keys are dos, cpu"},
      {{"--machine=dos"}, "--machine wants KEY=VALUE, not 'dos'"},
      {{"--display=tv"}, "--display"},
      {{"--terminal-captions=maybe"}, "--terminal-captions is on (the same as no value), off or auto, not 'maybe'"},
      {{"--dos-dir=", "--display=none"}, "--dos-dir needs a value after the '='"},
      {{"--dos-dir", ""}, "--dos-dir needs a path"},
      {{"--record-audio", ""}, "--record-audio needs a path"},
      {{"--dos-dir=/no/such/folder"}, "--dos-dir: /no/such/folder: no such folder"},
      {{"--dos-dir=~/missing"}, "/home/missing: no such folder"},
      {{"--dos-dir=/etc/passwd"}, "--dos-dir: /etc/passwd: not a folder"},
      {{"--drive=C:/missing"}, "--drive C: /missing: no such folder"},
      {{"--drive=C:"}, "--drive is X:PATH"},
      {{"--drive=1:/tmp"}, "--drive is X:PATH"},
      {{"--record-audio=/no/such/dir/a.wav"}, "--record-audio: /no/such/dir/a.wav: no folder /no/such/dir"},
      {{"--record-audio=/etc/passwd/a.wav"}, "--record-audio: /etc/passwd/a.wav: no folder /etc/passwd"},
      {{"--record-audio=/tmp"}, "--record-audio: /tmp: a folder, not a file"},
      {{"--record-audio=/proc/a.wav"}, "--record-audio: /proc/a.wav: cannot be written"},
      {{"--record-keys", ""}, "--record-keys needs a path"},
      {{"--record-keys=/no/such/dir/k.keys"}, "--record-keys: /no/such/dir/k.keys: no folder /no/such/dir"},
      {{"--record-keys=/tmp"}, "--record-keys: /tmp: a folder, not a file"},
      {{"--keys=@/no/such/run.keys"}, "--keys @/no/such/run.keys: no such file"},
      {{"--keys=@/tmp"}, "--keys @/tmp: a folder, not a key script"},
      {{"--keys=@/dev/null"}, "--keys @/dev/null: not a regular file"},
      {{"--keys=x at:1x"}, "--keys at:1x: an instant (machine time in timer input-clock units"},
      {{"--keys=snap:/no/such/dir/a.png"}, "--keys snap: /no/such/dir/a.png: no folder /no/such/dir"},
      {{"--keys=x snap:x.jpg"}, "--keys snap:x.jpg: a snapshot is FILE.png (the screen) or FILE.txt (the text grid)"},
      {{"--keys=Enterr"}, "--keys has no key 'Enterr'; a key is one character"},
      {{"--keys=wait:15460126010709"}, "--keys wait:15460126010709: a wait (machine milliseconds) is 0-86400000"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"extra"}, "extra"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.status, std::optional<int>(exit_usage)) << c.args[0];
    EXPECT_NE(p.err.find(c.message), std::string::npos) << c.args[0] << " said: " << p.err;
    // One line (CLI11's own refusals add a hint to --help).
    EXPECT_LE(std::count(p.err.begin(), p.err.end(), '\n'), 2) << p.err;
  }
}

TEST_F(OptionChecks, AFolderThatCannotBeWrittenIsRefusedForOutputs) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const Parsed p = parse({"--record-audio=" + in_dir("not-writable/a.wav")});
  EXPECT_EQ(p.status, std::optional<int>(exit_usage));
  EXPECT_NE(p.err.find("--record-audio: " + in_dir("not-writable/a.wav") + ": cannot be written"), std::string::npos)
      << p.err;
  // A file that can be written in a folder that takes no new file: the finished output could
  // not take its name.
  fs::permissions(dir_ / "not-writable", fs::perms::owner_all);
  std::ofstream(in_dir("not-writable/b.wav")) << "earlier";
  fs::permissions(dir_ / "not-writable", fs::perms::owner_read | fs::perms::owner_exec);
  const Parsed q = parse({"--record-audio=" + in_dir("not-writable/b.wav")});
  EXPECT_EQ(q.status, std::optional<int>(exit_usage));
  EXPECT_NE(q.err.find("--record-audio: " + in_dir("not-writable/b.wav") + ": cannot be replaced: the folder " +
                       in_dir("not-writable") + " takes no new file"),
            std::string::npos)
      << q.err;
}

TEST_F(OptionChecks, GoodValuesAreTakenAndHomeIsExpanded) {
  const Parsed p = parse({"--dos-dir=/tmp", "--dos-dir=~/disk", "--drive=c:~/disk", "--drive=D:" + in_dir("home"),
                          "--record-audio=~/a.wav", "--keys=space ENTER ctrl-c ALT-f1 f12 WAIT:5 Snap:~/s.TXT",
                          "--speed=0.5", "--idle-limit=0", "--machine=DOS=2,memory=640,cpu=8088,adapter=EGA", "--no-audio"});
  ASSERT_EQ(p.status, std::nullopt) << p.err;
  EXPECT_EQ(p.options.dos_directory, in_dir("home/disk"));  // the later --dos-dir wins
  EXPECT_EQ(p.options.drives, (std::vector<std::string>{"c:" + in_dir("home/disk"), "D:" + in_dir("home")}));
  EXPECT_EQ(p.options.record_audio, in_dir("home/a.wav"));
  EXPECT_FALSE(fs::exists(in_dir("home/a.wav")));  // the check leaves no file behind
  EXPECT_EQ(p.options.speed, 0.5);
  EXPECT_EQ(p.options.idle_limit_ms, 0u);
  EXPECT_EQ(p.options.machine.dos_major, 2);
  EXPECT_EQ(p.options.machine.cpu, pc::Cpu::i8086);
  EXPECT_EQ(p.options.machine.adapter, pc::Adapter::ega);
  EXPECT_FALSE(p.options.audio);
  const auto tokens = parse_key_script(p.options.keys);
  ASSERT_EQ(tokens.size(), 7u);
  EXPECT_EQ(tokens[5].wait_ms, 5u);
  EXPECT_EQ(tokens[6].path, in_dir("home/s.TXT"));
  EXPECT_EQ(parse({"--speed=MAX"}).options.speed, 0);
  // --terminal-captions alone forces the captions, =off refuses them, and without it they
  // come where the picture is too coarse.
  for (const auto& [given, meant] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "auto"},
           {{"--terminal-captions"}, "on"},
           {{"--terminal-captions=on"}, "on"},
           {{"--terminal-captions=OFF"}, "off"},
           {{"--terminal-captions=auto"}, "auto"},
           {{"--terminal-captions", "--terminal-captions=off"}, "off"}}) {
    const Parsed c = parse(given);
    ASSERT_EQ(c.status, std::nullopt) << c.err;
    EXPECT_EQ(c.options.terminal_captions, meant) << (given.empty() ? "none" : given.back());
  }
}

// A start mode the card cannot be in is refused, in either order of the keys, before the run;
// one the card has is taken as given, and a card named alone starts in its own mode.
TEST_F(OptionChecks, AStartModeTheAdapterCannotBeInIsRefused) {
  struct Refused {
    const char* machine;
    const char* message;
  };
  const Refused refused[] = {
      {"adapter=ega,start-mode=7", "--machine adapter=ega cannot start in start-mode=7, the monochrome text mode"},
      {"start-mode=7,adapter=EGA", "--machine adapter=ega cannot start in start-mode=7"},
      {"adapter=cga,start-mode=7", "--machine adapter=cga cannot start in start-mode=7"},
      {"adapter=mda,start-mode=3", "--machine adapter=mda has only the monochrome text mode: start-mode=7, not 3"},
      {"start-mode=0,adapter=hercules", "--machine adapter=hercules has only the monochrome text mode"},
  };
  for (const Refused& r : refused) {
    const Parsed p = parse({std::string("--machine=") + r.machine});
    EXPECT_EQ(p.status, std::optional<int>(exit_usage)) << r.machine;
    EXPECT_NE(p.err.find(r.message), std::string::npos) << r.machine << " said: " << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
  struct Taken {
    const char* machine;
    pc::Adapter adapter;
    std::uint8_t start_mode;
  };
  const Taken taken[] = {
      {"adapter=vga,start-mode=7", pc::Adapter::vga, 7},
      {"start-mode=7", pc::Adapter::vga, 7},
      {"adapter=ega-mono,start-mode=7", pc::Adapter::ega_mono, 7},
      {"adapter=mda,start-mode=7", pc::Adapter::mda, 7},
      {"adapter=ega,start-mode=1", pc::Adapter::ega, 1},
      {"adapter=cga,start-mode=2", pc::Adapter::cga, 2},
  };
  for (const Taken& t : taken) {
    const Parsed p = parse({std::string("--machine=") + t.machine});
    ASSERT_EQ(p.status, std::nullopt) << t.machine << ": " << p.err;
    EXPECT_EQ(p.options.machine.adapter, t.adapter) << t.machine;
    EXPECT_EQ(p.options.machine.start_mode, t.start_mode) << t.machine;
  }
}

TEST_F(OptionChecks, HelpReadsCleanly) {
  std::vector<const char*> argv = {"title", "--help"};
  HostOptions options;
  std::ostringstream out, err;
  EXPECT_EQ(parse_host_options(2, argv.data(), title_program, options, out, err), std::optional<int>(0));
  const std::string help = out.str();
  EXPECT_NE(help.find("--no-audio "), std::string::npos) << help;
  EXPECT_EQ(help.find('{'), std::string::npos) << help;  // no "{false}" or member lists in braces
  EXPECT_NE(help.find("--speed FACTOR|max"), std::string::npos) << help;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
}

// An output is a regular file or a new name: a named pipe would hold the run in open() until
// something read it (a stop then had nothing to end), a device would take the bytes
// elsewhere, and neither can take a finished file's place.
TEST_F(OptionChecks, OutputsAreFilesOrNewNames) {
  ASSERT_EQ(mkfifo(in_dir("pipe.png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(in_dir("pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(in_dir("pipe.wav").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(in_dir("pipe.mkv").c_str(), 0600), 0);
  fs::create_symlink(in_dir("nowhere/x.png"), dir_ / "dangling.png");
  fs::create_symlink("/dev/null", dir_ / "null.wav");
  { std::ofstream(in_dir("old.png")) << "old"; }
  fs::create_symlink(in_dir("old.png"), dir_ / "link.png");
  struct Case {
    std::string option;
    std::string message;  // empty: taken
  };
  const Case cases[] = {
      {"--keys=snap:" + in_dir("pipe.png"), "--keys snap: " + in_dir("pipe.png") + ": a named pipe, not a file"},
      {"--keys=snap:" + in_dir("pipe.txt"), "--keys snap: " + in_dir("pipe.txt") + ": a named pipe, not a file"},
      {"--record-audio=" + in_dir("pipe.wav"), "--record-audio: " + in_dir("pipe.wav") + ": a named pipe, not a file"},
      {"--record-video=" + in_dir("pipe.mkv"), "--record-video: " + in_dir("pipe.mkv") + ": a named pipe, not a file"},
      {"--record-keys=" + in_dir("pipe.wav"), "--record-keys: " + in_dir("pipe.wav") + ": a named pipe, not a file"},
      {"--record-keys=/dev/null", "--record-keys: /dev/null: a device, not a file"},
      {"--record-audio=/dev/null", "--record-audio: /dev/null: a device, not a file"},
      {"--record-audio=" + in_dir("null.wav"), "--record-audio: " + in_dir("null.wav") + ": a device, not a file"},
      {"--keys=snap:" + in_dir("dangling.png"), "--keys snap: " + in_dir("dangling.png") + ": a link that leads nowhere"},
      {"--keys=snap:" + in_dir("link.png"), ""},
      {"--keys=snap:" + in_dir("new.png"), ""},
  };
  for (const Case& c : cases) {
    const Parsed p = parse({c.option});
    if (c.message.empty()) {
      EXPECT_EQ(p.status, std::nullopt) << c.option << ": " << p.err;
      continue;
    }
    EXPECT_EQ(p.status, std::optional<int>(exit_usage)) << c.option;
    EXPECT_EQ(p.err, "title: " + c.message + "\n");
  }
  EXPECT_FALSE(fs::exists(in_dir("new.png")));
  EXPECT_TRUE(fs::is_fifo(in_dir("pipe.png")));
}

// A snapshot or a recording that fails once the run is under way (a full disk): the run ends
// with exit_output_failed, the message names the output, and the output's name holds what it
// held before the run (nothing, or the earlier file): no 0-byte snapshot, no WAV whose header
// promises more than it holds, no unfinished part left beside it.
TEST_F(OptionChecks, AnOutputThatFailsDuringTheRunEndsItAndLeavesItsNameAsItWas) {
  struct Case {
    std::string name;
    bool earlier;  // a file of that name was there before the run
    std::string message;
  };
  const std::string removed = "; the incomplete recording was removed";
  const Case cases[] = {
      {"full.png", false, "title: --keys snap: cannot write " + in_dir("full.png") + ": Write Error (File too large)"},
      {"full.txt", true, "title: --keys snap: cannot write " + in_dir("full.txt") + ": File too large"},
      {"full.wav", false, "title: --record-audio: cannot write " + in_dir("full.wav") + ": File too large" + removed},
      {"earlier.wav", true, "title: --record-audio: cannot write " + in_dir("earlier.wav") + ": File too large" + removed},
  };
  for (const Case& c : cases) {
    const std::string file = in_dir(c.name);
    if (c.earlier) std::ofstream(file) << "earlier";
    const bool snapshot = c.name.find(".wav") == std::string::npos;
    std::vector<std::string> args = {"title", "--display=none", "--quiet", "--dos-dir=" VORNAKE_SOURCE_DIR "/disk",
                                     snapshot ? "--keys=snap:" + file + " x q" : "--keys=x q"};
    if (!snapshot) args.push_back("--record-audio=" + file);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    int status = 0;
    testing::internal::CaptureStderr();
    {
      const test::FileSizeLimit full(1024);  // above the messages, below every output
      status = run_host(static_cast<int>(argv.size()), argv.data(), title_program);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, exit_output_failed) << c.name << ": " << err;
    EXPECT_NE(err.find(c.message + "\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("libpng"), std::string::npos) << err;
    if (c.earlier) {
      std::ifstream in(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier") << c.name;
    } else {
      EXPECT_FALSE(fs::exists(file)) << c.name;
    }
  }
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().rfind(".vornake-part-", 0), std::string::npos) << entry.path();
}

TEST(KeyScriptOutput, AFailedSnapshotStopsTheRunOnceAndDropsTheRestOfTheScript) {
  pc::power_on({}, nullptr);
  KeyScript script(parse_key_script("x snap:/no/such/dir/a.png y"));
  EXPECT_EQ(script.feed(pc::machine_now()), KeyScript::Turn::delivered);
  try {
    script.feed(pc::machine_now());
    ADD_FAILURE() << "no stop";
  } catch (const pc::HostStop& stop) {
    EXPECT_EQ(stop.status, exit_output_failed);
  }
  const auto failures = take_output_failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("--keys snap: cannot write /no/such/dir/a.png"), std::string::npos) << failures[0];
  EXPECT_EQ(script.feed(pc::machine_now()), KeyScript::Turn::exhausted);
}

}  // namespace
}  // namespace vornake::host
