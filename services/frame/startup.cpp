// SPDX-License-Identifier: GPL-2.0-or-later
// The program entry's survey of the machine and its requirement checks, in the entry's order:
// prefix, switches, DOS version, processor, coprocessor, display adapter; then the checks
// DOS version, memory, coprocessor, processor.
#include "services/frame/startup.h"

#include <algorithm>

#include "services/frame/memory.h"
#include "services/keyboard_strings/byte_string.h"
#include "services/platform/dos.h"
#include "services/platform/system_probes.h"
#include "services/platform/video_bios.h"

namespace vornake {

static_assert(first_string_block_bytes == string_block_bytes);

EnvironmentSwitches environment_switches;

namespace {

std::uint16_t program_prefix = 0;

// The services' free memory starts anew; the string storage holds no block of it yet.
void set_up_service_memory(std::uint32_t bottom, std::uint32_t top) {
  init_service_memory(bottom, top);
  discard_string_storage();
}

// The size DOS gives the program's block: the largest it can have (DOS function 4Ah with
// FFFFh paragraphs fails and reports it).
std::uint32_t largest_block_bytes() {
  const pc::DosResizeResult r = pc::dos_resize_block(program_prefix, 0xFFFF);
  if (r.ok) return 0xFFFFu * 16u;
  return r.error == 8 ? static_cast<std::uint32_t>(r.largest) * 16u : 0u;
}

// The start-up stack pointer's value in the probe; any even value shows the difference.
constexpr std::uint16_t probe_sp = 0xFFFE;

bool processor_is_286_or_later() { return pc::cpu_push_sp_value(probe_sp) == probe_sp; }

bool coprocessor_present(SwitchValue switch_87, bool cpu_286) {
  if (switch_87 != SwitchValue::not_given) return switch_87 == SwitchValue::yes;
  if (!cpu_286) {
    // FNINIT and FNSTSW over 0FFFFh; the low byte reads 0 only when a coprocessor stored it.
    const std::uint16_t status = pc::fpu_init_and_store_status(0xFFFF);
    return (status & 0xFF) == 0;
  }
  return (pc::bios_equipment_word() & 0x0002) != 0;
}

// Video 12h/10h: an EGA answers with a switch setting below 0Ch, monitor 0 or 1, memory 0-3.
bool ega_answers(pc::EgaInformation& info) {
  info = pc::video_ega_information();
  return info.switches < 0x0C && info.monitor <= 1 && info.memory_code <= 3;
}

// Video 1Ah/00h: a VGA or MCGA answers with 1Ah in AL and display code 7, 8, 0Bh or 0Ch.
bool vga_answers() {
  const pc::DisplayCombination dc = pc::video_display_combination();
  if (dc.al != 0x1A) return false;
  return dc.active_display == 0x07 || dc.active_display == 0x08 || dc.active_display == 0x0B ||
         dc.active_display == 0x0C;
}

// Bit 7 of the monochrome status port changes on a Hercules card (its retrace bit) and stands
// still on a plain monochrome adapter: ten changes in 32768 reads make it a Hercules.
bool hercules_retrace_seen() {
  const std::uint8_t first = pc::port_in(0x3BA) & 0x80;
  int changes = 0;
  for (int i = 0; i < 32768; ++i) {
    if ((pc::port_in(0x3BA) & 0x80) != first && ++changes == 10) return true;
  }
  return false;
}

// The EGA path of the survey: an answering EGA decides colour or monochrome monitor; the
// "VGA" switch or an answering VGA adds the VGA class.
void ega_path(MachineProfile& p, const EnvironmentSwitches& sw) {
  pc::EgaInformation info{};
  if (ega_answers(info)) {
    p.snow_avoidance = false;
    p.ega_memory_code = info.memory_code;
    p.adapter = info.monitor == 0 ? AdapterClass::ega_colour : AdapterClass::ega_mono;
  }
  if (sw.vga == SwitchValue::yes || vga_answers()) p.vga_class = true;
}

void survey_adapter(MachineProfile& p, const EnvironmentSwitches& sw) {
  const std::uint8_t m = p.start_mode;
  p.vga_class = false;
  p.ega_memory_code = 0;
  p.snow_avoidance = false;
  if (m == 7) {
    p.adapter = AdapterClass::monochrome;
    pc::EgaInformation info{};
    if (sw.hercules == SwitchValue::yes)
      p.adapter = AdapterClass::hercules;
    else if (ega_answers(info) && info.monitor == 1) {
      p.adapter = AdapterClass::ega_mono;
      p.ega_memory_code = info.memory_code;
    } else if (hercules_retrace_seen())
      p.adapter = AdapterClass::hercules;
    return;
  }
  p.adapter = AdapterClass::cga;
  if (m < 7) {
    if (sw.cga_snow != SwitchValue::not_given) {
      p.snow_avoidance = sw.cga_snow == SwitchValue::yes;
      return;
    }
    pc::EgaInformation info{};
    if (!ega_answers(info)) {
      if (vga_answers()) {
        p.vga_class = true;
        return;
      }
      p.snow_avoidance = pc::rom_bytes(0xF000, 0xFFEA, 6) != "COMPAQ";
      return;
    }
  }
  ega_path(p, sw);
}

// Video 03h's shape; in mode 7 the colour shape 6-7 stands for the monochrome 11-12, and
// 0067h for 6-7.
std::uint16_t start_cursor_shape(std::uint8_t mode) {
  const std::uint16_t shape = pc::video_cursor_shape();
  if (mode == 7) {
    if (shape == 0x0607) return 0x0B0C;
    if (shape == 0x0067) return 0x0607;
  }
  return shape;
}

}  // namespace

const std::string* find_environment_string(const std::vector<std::string>& environment, std::string_view name) {
  for (const std::string& s : environment) {
    if (s.size() < name.size() || s.compare(0, name.size(), name) != 0) continue;
    if (s.size() == name.size() || s[name.size()] == '=' || s[name.size()] == ' ') return &s;
  }
  return nullptr;
}

SwitchValue environment_switch(const std::vector<std::string>& environment, std::string_view name) {
  const std::string* s = find_environment_string(environment, name);
  if (!s || s->size() < name.size() + 2) return SwitchValue::not_given;
  char v = (*s)[name.size() + 1];
  if (v >= 'a' && v <= 'z') v = static_cast<char>(v - 'a' + 'A');
  if (v == 'T' || v == 'Y') return SwitchValue::yes;
  if (v == 'F' || v == 'N') return SwitchValue::no;
  return SwitchValue::not_given;
}

void survey_machine() {
  program_prefix = pc::dos_program_prefix();
  // Until the memory check knows the program's size, the whole block as loaded counts as free.
  set_up_service_memory(0, largest_block_bytes());
  const std::vector<std::string>& env = pc::dos_environment();
  EnvironmentSwitches sw;
  sw.coprocessor = environment_switch(env, "87");
  sw.cga_snow = environment_switch(env, "CGASNOWCHK");
  sw.hercules = environment_switch(env, "HERC");
  sw.vga = environment_switch(env, "VGA");
  environment_switches = sw;

  MachineProfile p;
  p.dos_major = static_cast<std::uint8_t>(pc::dos_major_version());
  p.cpu_286_or_later = processor_is_286_or_later();
  p.coprocessor = coprocessor_present(sw.coprocessor, p.cpu_286_or_later);
  p.start_mode = pc::video_get_mode();
  survey_adapter(p, sw);
  p.start_cursor_shape = start_cursor_shape(p.start_mode);
  machine_profile = p;
}

const char* check_requirements(const ProgramRequirements& needs) {
  if (machine_profile.dos_major < 2) return "Requires DOS 2/3.XX";

  // Grow the block: function 4Ah with FFFFh paragraphs learns the largest size, then ask for it.
  const std::uint32_t largest = largest_block_bytes();
  const pc::DosResizeResult grown =
      pc::dos_resize_block(program_prefix, static_cast<std::uint16_t>(std::min<std::uint32_t>(largest / 16u, 0xFFFF)));
  const std::uint32_t block_bytes = grown.ok ? largest : 0u;
  if (block_bytes < needs.memory_needed) return "Program too big";
  const std::uint32_t image_end = needs.image_end != 0 ? needs.image_end
                                  : needs.memory_needed > first_string_block_bytes
                                      ? needs.memory_needed - first_string_block_bytes
                                      : 0;
  set_up_service_memory(image_end, block_bytes);

  if (needs.needs_coprocessor && !machine_profile.coprocessor) return "No 8087";
  if (needs.needs_286 && !machine_profile.cpu_286_or_later) return "No 80286/80386";
  return nullptr;
}

}  // namespace vornake
