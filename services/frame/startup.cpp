// First form of the survey: the machine's facts taken as they are configured.
#include "services/frame/startup.h"

#include "services/platform/machine.h"
#include "services/platform/video_bios.h"

namespace vornake {

void survey_machine() {
  const pc::MachineConfig& c = pc::configured_machine();
  MachineProfile p;
  p.dos_major = static_cast<std::uint8_t>(c.dos_major);
  p.cpu_286_or_later = c.cpu != pc::Cpu::i8086;
  p.coprocessor = c.fpu;
  p.adapter = AdapterClass::ega_colour;
  p.vga_class = true;
  p.ega_memory_code = 3;
  p.start_mode = pc::video_get_mode();
  p.start_cursor_shape = pc::video_cursor_shape();
  machine_profile = p;
}

const char* check_requirements(const ProgramRequirements& needs) {
  if (machine_profile.dos_major < 2) return "Requires DOS 2/3.XX";
  if (needs.needs_coprocessor && !machine_profile.coprocessor) return "No 8087";
  if (needs.needs_286 && !machine_profile.cpu_286_or_later) return "No 80286/80386";
  return nullptr;
}

}  // namespace vornake
