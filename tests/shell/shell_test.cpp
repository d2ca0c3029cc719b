// SPDX-License-Identifier: GPL-2.0-or-later
// The hand-off to the command interpreter: COMSPEC's lookup, the command tail, the clean-up
// before the interpreter starts, and the exit code it leaves the process with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "hosts/common/host.h"
#include "services/frame/frame.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/platform/clock.h"
#include "services/platform/dos_exec.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "services/shell/shell.h"
#include "services/sound/sound.h"
#include "services/text/text.h"
#include "tests/interpreter/dos_fixture.h"

namespace vornake {
namespace {

using test::DosTestHost;
using test::FolderTree;
using Strings = std::vector<std::string>;

const ProgramRequirements program{.name = "shell test", .needs_coprocessor = false, .needs_286 = true,
                                  .memory_needed = 65536, .uses_floating_point = false, .uses_files = false,
                                  .note_queue_size = 32};

// Runs a main routine that calls shell with `command` after `before`.
ProgramOutcome run_shell(const pc::MachineConfig& config, pc::HostPort* host, std::string_view command,
                         const std::function<void()>& before = {}) {
  pc::power_on(config, host);
  return run_program(program, [&] {
    start_program();
    if (before) before();
    statement(77);
    shell(ByteString::literal(command));
  });
}

pc::MachineConfig with_comspec(std::string comspec) {
  pc::MachineConfig config;
  config.default_comspec = false;
  config.environment = {"PATH=C:\\DOS", std::move(comspec)};
  return config;
}

TEST(ShellTail, CountSlashCBlankCommandReturn) {
  EXPECT_EQ(shell_command_tail("-.BAT A C"), std::string("\x0C/C -.BAT A C\r"));
  EXPECT_EQ(shell_command_tail("-.BAT 1 2"), std::string("\x0C/C -.BAT 1 2\r"));
  EXPECT_EQ(shell_command_tail(""), std::string("\0\r", 2));
  const std::string longest(124, 'x');
  EXPECT_EQ(shell_command_tail(longest), "\x7F/C " + longest + "\r");
  for (const std::size_t n : {125u, 256u, 1000u}) {
    const std::string tail = shell_command_tail(std::string(n, 'y'));
    EXPECT_EQ(tail, "\x7F/C " + std::string(124, 'y') + "\r") << n;
  }
}

TEST(ShellComspec, LookupRule) {
  struct Case {
    Strings environment;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {{"COMSPEC=C:\\COMMAND.COM"}, "C:\\COMMAND.COM"},
      {{"COMSPEC=   /bin/cmd  "}, "/bin/cmd  "},  // blanks after "=" skipped, trailing ones kept
      {{"COMSPEC /bin/cmd"}, "/bin/cmd"},
      {{"COMSPEC= =x"}, "=x"},
      {{"COMSPEC"}, ""},
      {{"COMSPEC="}, ""},
      {{"COMSPECX=/a", "comspec=/b", "Comspec=/c"}, std::nullopt},  // byte for byte, whole name
      {{"A=1", "COMSPEC=/first", "COMSPEC=/second"}, "/first"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(comspec_path(c.environment), c.path) << testing::PrintToString(c.environment);
}

// A host program named by COMSPEC gets "/C" and the command as two arguments, the DOS
// environment and the DOS current directory; its status is the process's exit code.
TEST(Shell, HostInterpreterGetsSlashCAndTheCommandAndItsStatusEndsTheProcess) {
  struct Case {
    std::string command;
    Strings arguments;
    std::string tail;
  };
  const Case cases[] = {
      {"-.BAT A C", {"/C", "-.BAT A C"}, std::string("\x0C/C -.BAT A C\r")},
      {"-.BAT 1 2", {"/C", "-.BAT 1 2"}, std::string("\x0C/C -.BAT 1 2\r")},
      {"-.BAT ; $(rm -rf x) C", {"/C", "-.BAT ; $(rm -rf x) C"}, std::string("\x18/C -.BAT ; $(rm -rf x) C\r")},
      {std::string(130, 'z'), {"/C", std::string(124, 'z')}, "\x7F/C " + std::string(124, 'z') + "\r"},
      {"", {}, std::string("\0\r", 2)},
  };
  for (const Case& c : cases) {
    FolderTree tree("shell");
    DosTestHost host;
    host.answer = {true, 42, {}};
    pc::MachineConfig config = with_comspec("COMSPEC=  /opt/vornake/cmd");
    config.current_directory = tree.root().string();
    const ProgramOutcome outcome = run_shell(config, &host, c.command);
    EXPECT_EQ(outcome.status, 42) << c.command;
    EXPECT_EQ(outcome.message, "");
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].path, "/opt/vornake/cmd");
    EXPECT_EQ(host.starts[0].arguments, c.arguments);
    EXPECT_EQ(host.starts[0].environment, (Strings{"PATH=C:\\DOS", "COMSPEC=  /opt/vornake/cmd"}));
    EXPECT_EQ(host.starts[0].directory, tree.root().string());
    EXPECT_EQ(pc::machine.dos.last_exec.tail, c.tail);
  }
}

TEST(Shell, MissingComspecIsError5) {
  for (const Strings& environment : {Strings{}, Strings{"comspec=/bin/cmd", "COMSPECS=/bin/cmd"}}) {
    DosTestHost host;
    pc::MachineConfig config;
    config.default_comspec = false;
    config.environment = environment;
    const ProgramOutcome outcome = run_shell(config, &host, "-.BAT A C");
    EXPECT_EQ(outcome.status, error_exit_status(5));
    EXPECT_EQ(outcome.message, "Error 5 at pgm-ctr: 77");
    EXPECT_TRUE(host.starts.empty());
    EXPECT_FALSE(pc::machine.dos.last_exec.done);
  }
}

// Mended: an interpreter that cannot start is named on standard error and the process ends
// with status 127, instead of ending silently with whatever code was left.
TEST(Shell, AnInterpreterThatCannotStartIsReportedWith127) {
  struct Case {
    std::string comspec;
    std::string why;
  };
  const Case cases[] = {
      {"COMSPEC=C:\\COMMAND.COM ", "no such file"},  // the path is used exactly, blank and all
      {"COMSPEC=A:\\SPIEL.EXE", "DOS programs other than the command interpreter cannot run here"},
      {"COMSPEC=/nowhere/cmd", "not there"},
      {"COMSPEC=", "no such file"},
  };
  for (const Case& c : cases) {
    FolderTree tree("shell");
    tree.add("SPIEL.EXE", "MZ");
    DosTestHost host;
    host.answer = {false, 0, "not there"};
    pc::MachineConfig config = with_comspec(c.comspec);
    config.current_directory = tree.root().string();
    const ProgramOutcome outcome = run_shell(config, &host, "-.BAT A C");
    EXPECT_EQ(outcome.status, 127) << c.comspec;
    EXPECT_EQ(outcome.status, host::exit_interpreter_failed);
    const std::string path = *comspec_path({c.comspec});
    EXPECT_EQ(outcome.message, "cannot start the command interpreter \"" + path + "\": " + c.why);
  }
}

// The real host start: no shell reads the arguments, the environment and directory are the
// DOS ones, and the status comes back; a file that is not executable does not start.
TEST(HostProcess, RunsTheProgramDirectly) {
  FolderTree tree("process");
  const std::string script = (tree / "cmd").string();
  tree.add("cmd", "#!/bin/sh\nprintf '%s|%s|%s|' \"$#\" \"$1\" \"$2\" > \"$OUT\"\npwd >> \"$OUT\"\nexit 7\n");
  ::chmod(script.c_str(), 0755);
  tree.add("plain", "not a program");
  tree.add("work/");
  const std::string out = (tree / "out").string();
  const pc::HostProgramRun run = host::run_host_process(script, {"/C", "-.BAT A;$(touch pwned) `id` C"},
                                                        {"OUT=" + out}, (tree / "work").string());
  EXPECT_TRUE(run.started) << run.failure;
  EXPECT_EQ(run.status, 7);
  EXPECT_EQ(tree.read("out"), "2|/C|-.BAT A;$(touch pwned) `id` C|" + (tree / "work").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(tree / "work" / "pwned"));

  const pc::HostProgramRun plain = host::run_host_process((tree / "plain").string(), {}, {}, {});
  EXPECT_FALSE(plain.started);
  EXPECT_EQ(plain.failure, "not an executable file");
  EXPECT_FALSE(host::run_host_process((tree / "missing").string(), {}, {}, {}).started);
}

// The model's own interpreter (the default COMSPEC) runs the batch file; its exit code ends
// the process, and it writes from the text cursor on with the hardware cursor shown.
TEST(Shell, TheModelsInterpreterRunsTheBatchAndPassesItsExitCode) {
  FolderTree tree("shell");
  tree.add("-.BAT", "@ECHO %2 %1\r\n@EXIT 3\r\n");
  DosTestHost host;
  pc::MachineConfig config;
  config.current_directory = tree.root().string();
  std::uint16_t shape_at_start = 0;
  const ProgramOutcome outcome = run_shell(config, &host, "-.BAT A C", [&] {
    shape_at_start = pc::video_cursor_shape();
    locate(5, 10);
  });
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(pc::machine.dos.last_exec.program, "C:\\COMMAND.COM");
  EXPECT_EQ(test::screen_lines(), (Strings{"", "", "", "", "         C A"}));
  EXPECT_EQ(pc::video_cursor_shape(), shape_at_start & ~0x2000);
  EXPECT_TRUE(host.starts.empty());
}

TEST(Shell, TheHardwareCursorIsShownAtTheTextCursorWhenTheInterpreterStarts) {
  DosTestHost host;
  std::uint16_t position = 0, shape = 0;
  host.on_start = [&] {
    position = pc::video_cursor_position(0);
    shape = pc::video_cursor_shape();
  };
  run_shell(with_comspec("COMSPEC=/bin/cmd"), &host, "x", [] {
    locate(12, 40);
    hide_hardware_cursor();
  });
  EXPECT_EQ(position, 11 << 8 | 39);
  EXPECT_EQ(shape & 0x2000, 0);
}

// Tones still queued play to their end, and the speaker is off, before the interpreter runs.
TEST(Shell, QueuedSoundFinishesFirst) {
  DosTestHost host;
  pc::MachineTime started_at = 0;
  std::uint8_t speaker = 0xFF;
  host.on_start = [&] {
    started_at = pc::machine_now();
    speaker = pc::port61_read() & 3;
  };
  pc::MachineTime queued_at = 0;
  run_shell(with_comspec("COMSPEC=/bin/cmd"), &host, "x", [&] {
    queued_at = pc::machine_now();
    sound(440, 18.2);  // about a second
    sound(880, 18.2);
  });
  if (pc::machine.timer.speaker_timeline.empty()) GTEST_SKIP() << "the note queue plays no tones yet";
  ASSERT_EQ(host.starts.size(), 1u);
  EXPECT_GE(started_at - queued_at, pc::machine_time_from_ms(1900));
  EXPECT_EQ(speaker, 0);
}

}  // namespace
}  // namespace vornake
