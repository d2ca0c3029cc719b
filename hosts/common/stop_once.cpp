// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/stop_once.h"

#include "services/platform/clock.h"

namespace vornake::host {

template <class Call>
bool StopOnce::through(Call call) {
  try {
    call();
    return true;
  } catch (const pc::HostStop&) {
    if (stopped_) return false;
    stopped_ = true;
    throw;
  }
}

void StopOnce::keyboard_idle() {
  // A poll after the stop that the host did not finish still lets a millisecond pass, so a
  // loop that polls sees time go on.
  if (!through([&] { host_.keyboard_idle(); })) pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
}

void StopOnce::wait_until(pc::MachineTime until) {
  if (!through([&] { host_.wait_until(until); }) && pc::machine_now() < until) pc::advance_clock_to(until);
}

void StopOnce::pace(pc::PacePoint point) { through([&] { host_.pace(point); }); }

pc::HostProgramRun StopOnce::run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& environment,
                                              const std::string& directory) {
  pc::HostProgramRun run;
  if (!through([&] { run = host_.run_host_program(path, arguments, environment, directory); }))
    run = {false, 0, "the run is being stopped"};
  return run;
}

}  // namespace vornake::host
