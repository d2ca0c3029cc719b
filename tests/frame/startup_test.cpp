// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up: the environment switches, the survey of the machine, the refusals in their order.
#include <gtest/gtest.h>

#include "services/display/display.h"
#include "services/frame/frame.h"
#include "services/frame/memory.h"
#include "services/frame/startup.h"
#include "services/platform/dos.h"
#include "services/platform/machine.h"
#include "services/platform/video_bios.h"
#include "setup/setup.h"
#include "tests/frame/test_support.h"
#include "title/title.h"

namespace vornake {
namespace {

using pc::Adapter;
using pc::Cpu;

struct SwitchCase {
  std::vector<std::string> environment;
  const char* name;
  SwitchValue expected;
};

TEST(EnvironmentSwitch, FirstMatchingStringDecidesByItsFirstValueCharacter) {
  const SwitchCase cases[] = {
      {{"87=yes"}, "87", SwitchValue::yes},
      {{"87=Y"}, "87", SwitchValue::yes},
      {{"87 Y"}, "87", SwitchValue::yes},
      {{"87=true"}, "87", SwitchValue::yes},
      {{"87=no"}, "87", SwitchValue::no},
      {{"87=F"}, "87", SwitchValue::no},
      {{"87="}, "87", SwitchValue::not_given},
      {{"87"}, "87", SwitchValue::not_given},
      {{"87=Q"}, "87", SwitchValue::not_given},
      {{"87= Y"}, "87", SwitchValue::not_given},  // only the first character after "=" counts
      {{"870=Y"}, "87", SwitchValue::not_given},  // the name must end at "=", a blank or the end
      {{"X87=Y"}, "87", SwitchValue::not_given},
      {{"herc=y"}, "HERC", SwitchValue::not_given},  // names compare byte for byte
      {{"HERCULES=Y"}, "HERC", SwitchValue::not_given},
      {{"HERC=y"}, "HERC", SwitchValue::yes},
      {{"PATH=C:\\", "VGA=n", "VGA=y"}, "VGA", SwitchValue::no},
      {{"87=", "87=Y"}, "87", SwitchValue::not_given},  // the first match decides even when empty
      {{"CGASNOWCHK=Nope"}, "CGASNOWCHK", SwitchValue::no},
      {{}, "87", SwitchValue::not_given},
  };
  for (const SwitchCase& c : cases) {
    std::string shown;
    for (const auto& s : c.environment) shown += "[" + s + "]";
    EXPECT_EQ(environment_switch(c.environment, c.name), c.expected) << c.name << " in " << shown;
  }
}

// Survey alone, over a machine powered on with `config`.
MachineProfile survey(const pc::MachineConfig& config) {
  pc::power_on(config, nullptr);
  survey_machine();
  return machine_profile;
}

TEST(Survey, CoprocessorFromTheSwitchElseTheProbeOfTheProcessorClass) {
  struct Case {
    Cpu cpu;
    bool fpu;
    std::vector<std::string> environment;
    bool expected;
  };
  const Case cases[] = {
      {Cpu::i386, true, {}, true},           // equipment word bit 1
      {Cpu::i386, false, {}, false},
      {Cpu::i286, true, {}, true},
      {Cpu::i8086, true, {}, true},          // status word stored over 0FFFFh
      {Cpu::i8086, false, {}, false},
      {Cpu::i386, false, {"87=yes"}, true},  // the switch overrides, no probing
      {Cpu::i386, true, {"87=N"}, false},
      {Cpu::i386, false, {"87="}, false},    // not given: probed
  };
  for (const Case& c : cases) {
    pc::MachineConfig config = test::machine_with(c.environment);
    config.cpu = c.cpu;
    config.fpu = c.fpu;
    const MachineProfile p = survey(config);
    EXPECT_EQ(p.coprocessor, c.expected) << "cpu " << int(c.cpu) << " fpu " << c.fpu;
    EXPECT_EQ(p.cpu_286_or_later, c.cpu != Cpu::i8086);
  }
}

TEST(Survey, DisplayAdapterClassSnowAndMemoryCode) {
  struct Case {
    Adapter adapter;
    std::uint8_t start_mode;
    std::vector<std::string> environment;
    AdapterClass expected;
    bool vga_class;
    bool snow;
  };
  const Case cases[] = {
      {Adapter::vga, 3, {}, AdapterClass::ega_colour, true, false},
      {Adapter::ega, 3, {}, AdapterClass::ega_colour, false, false},
      {Adapter::ega, 3, {"VGA=Y"}, AdapterClass::ega_colour, true, false},
      {Adapter::ega, 3, {"VGA=N"}, AdapterClass::ega_colour, false, false},
      {Adapter::cga, 3, {}, AdapterClass::cga, false, true},  // no signature in the ROM: snow avoided
      {Adapter::cga, 3, {"VGA=Y"}, AdapterClass::cga, false, true},  // "VGA" counts on the EGA path only
      {Adapter::cga, 3, {"CGASNOWCHK=n"}, AdapterClass::cga, false, false},
      {Adapter::vga, 3, {"CGASNOWCHK=N"}, AdapterClass::cga, false, false},  // taken as a plain CGA
      {Adapter::ega, 1, {"CGASNOWCHK=yes"}, AdapterClass::cga, false, true},
      {Adapter::cga, 3, {"HERC=Y"}, AdapterClass::cga, false, true},  // "HERC" counts in mode 7 only
      {Adapter::mda, 7, {}, AdapterClass::monochrome, false, false},
      {Adapter::mda, 7, {"HERC=Y"}, AdapterClass::hercules, false, false},
      {Adapter::mda, 7, {"HERC=N"}, AdapterClass::monochrome, false, false},
      {Adapter::hercules, 7, {}, AdapterClass::hercules, false, false},  // the retrace bit moves
      {Adapter::hercules, 7, {"CGASNOWCHK=Y"}, AdapterClass::hercules, false, false},
      {Adapter::ega_mono, 7, {}, AdapterClass::ega_mono, false, false},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config = test::machine_with(c.environment);
    config.adapter = c.adapter;
    config.start_mode = c.start_mode;
    const MachineProfile p = survey(config);
    const std::string label = "adapter " + std::to_string(int(c.adapter)) + " mode " + std::to_string(c.start_mode) +
                              (c.environment.empty() ? "" : " " + c.environment[0]);
    EXPECT_EQ(p.adapter, c.expected) << label;
    EXPECT_EQ(p.vga_class, c.vga_class) << label;
    EXPECT_EQ(p.snow_avoidance, c.snow) << label;
    EXPECT_EQ(p.start_mode, c.start_mode) << label;
  }
  pc::MachineConfig ega128 = test::machine_with();
  ega128.adapter = Adapter::ega;
  ega128.display_memory_kb = 128;
  EXPECT_EQ(survey(ega128).ega_memory_code, 1);
  EXPECT_EQ(ega_memory_kb(), 128u);
}

TEST(Survey, StartCursorShapeTakesTheMonochromeLinesInMode7) {
  struct Case {
    std::uint8_t mode;
    std::uint16_t bios_shape;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {7, 0x0607, 0x0B0C}, {7, 0x0067, 0x0607}, {7, 0x0B0C, 0x0B0C}, {7, 0x2607, 0x2607},
      {3, 0x0607, 0x0607}, {3, 0x0067, 0x0067}, {3, 0x2000, 0x2000},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config = test::machine_with();
    config.adapter = c.mode == 7 ? Adapter::mda : Adapter::vga;
    config.start_mode = c.mode;
    pc::power_on(config, nullptr);
    pc::video_set_cursor_shape(c.bios_shape);
    survey_machine();
    EXPECT_EQ(machine_profile.start_cursor_shape, c.expected) << std::hex << c.bios_shape << " in mode " << int(c.mode);
  }
}

// Runs a program that only starts and ends on a machine made by `adjust`.
struct RunResult {
  ProgramOutcome outcome;
  bool main_ran = false;
  std::string console;
};
RunResult run_on(const ProgramRequirements& needs, const std::function<void(pc::MachineConfig&)>& adjust) {
  pc::MachineConfig config = test::machine_with();
  adjust(config);
  test::ScriptedHost host;
  pc::power_on(config, &host);
  RunResult r;
  r.outcome = run_program(needs, [&] {
    r.main_ran = true;
    start_program();
    end_program();
  });
  r.console = pc::dos_console_output();
  return r;
}

TEST(Refusal, ChecksInOrderWithTheExactMessageAndStatusOne) {
  struct Case {
    const char* label;
    std::function<void(pc::MachineConfig&)> adjust;
    const char* message;  // nullptr: the program runs
  };
  const Case cases[] = {
      {"DOS 1", [](pc::MachineConfig& c) { c.dos_major = 0; }, "Requires DOS 2/3.XX"},
      {"DOS 1 beats memory and processor",
       [](pc::MachineConfig& c) {
         c.dos_major = 1;
         c.memory_kb = 64;
         c.cpu = Cpu::i8086;
       },
       "Requires DOS 2/3.XX"},
      {"DOS 2 passes", [](pc::MachineConfig& c) { c.dos_major = 2; }, nullptr},
      {"too little memory beats the 8086",
       [](pc::MachineConfig& c) {
         c.memory_kb = 128;
         c.cpu = Cpu::i8086;
       },
       "Program too big"},
      {"8086", [](pc::MachineConfig& c) { c.cpu = Cpu::i8086; }, "No 80286/80386"},
      {"8088 without coprocessor", [](pc::MachineConfig& c) { c.cpu = Cpu::i8086; c.fpu = false; }, "No 80286/80386"},
      {"286 without coprocessor", [](pc::MachineConfig& c) { c.cpu = Cpu::i286; c.fpu = false; }, nullptr},
      {"setup's memory, one kilobyte short", [](pc::MachineConfig& c) { c.memory_kb = 153; }, "Program too big"},
      {"setup's memory, just enough", [](pc::MachineConfig& c) { c.memory_kb = 154; }, nullptr},
      {"no memory at all", [](pc::MachineConfig& c) { c.memory_kb = 0; }, "Program too big"},
      {"memory beyond 640 KB is not conventional memory", [](pc::MachineConfig& c) { c.memory_kb = 4096; }, nullptr},
  };
  for (const Case& c : cases) {
    const RunResult r = run_on(setup::requirements, c.adjust);
    if (!c.message) {
      EXPECT_TRUE(r.main_ran) << c.label;
      EXPECT_EQ(r.outcome.status, 0) << c.label;
      EXPECT_EQ(r.console, "") << c.label;
      continue;
    }
    EXPECT_FALSE(r.main_ran) << c.label;
    EXPECT_EQ(r.outcome.status, exit_refused) << c.label;
    EXPECT_EQ(r.outcome.message, c.message) << c.label;
    EXPECT_EQ(r.console, c.message) << c.label;  // exactly the message, no line break
  }
}

TEST(Refusal, TitleNeedsMoreMemoryThanSetup) {
  EXPECT_EQ(run_on(title::requirements, [](pc::MachineConfig& c) { c.memory_kb = 183; }).outcome.message,
            "Program too big");
  EXPECT_EQ(run_on(title::requirements, [](pc::MachineConfig& c) { c.memory_kb = 184; }).outcome.message,
            "Program too big");
  EXPECT_EQ(run_on(title::requirements, [](pc::MachineConfig& c) { c.memory_kb = 185; }).outcome.status, 0);
  EXPECT_EQ(run_on(setup::requirements, [](pc::MachineConfig& c) { c.memory_kb = 183; }).outcome.status, 0);
}

TEST(Refusal, CoprocessorCheckComesBeforeTheProcessorCheck) {
  ProgramRequirements needs = setup::requirements;
  needs.needs_coprocessor = true;
  const RunResult r = run_on(needs, [](pc::MachineConfig& c) {
    c.cpu = Cpu::i8086;
    c.fpu = false;
  });
  EXPECT_EQ(r.console, "No 8087");
  EXPECT_EQ(run_on(needs, [](pc::MachineConfig& c) { c.environment = {"87=Y"}; c.fpu = false; }).outcome.status, 0);
}

TEST(Refusal, MessageIsWrittenAtTheDosCursorWithoutMovingToANewLine) {
  const RunResult r = run_on(setup::requirements, [](pc::MachineConfig& c) { c.cpu = Cpu::i8086; });
  const test::TextScreen screen = test::TextScreen::read();
  EXPECT_EQ(screen.row_text(1).substr(0, 15), "No 80286/80386 ");
  EXPECT_EQ(screen.at(1, 1) >> 8, 0x07);
  EXPECT_EQ(pc::video_cursor_position(0), 14);  // row 0, column 14: right after the text
}

TEST(StartUp, MemoryTopIsTheEndOfTheGrownBlock) {
  // The program's block starts above DOS's 64 KB and grows to the end of conventional memory.
  (void)run_on(setup::requirements, [](pc::MachineConfig& c) { c.memory_kb = 640; });
  EXPECT_EQ(service_memory.top, 640u * 1024 - 64 * 1024);
  EXPECT_EQ(service_memory.bottom, 91616u - first_string_block_bytes);
}

}  // namespace
}  // namespace vornake
