// SPDX-License-Identifier: GPL-2.0-or-later
// A run is stopped once. The program frame catches the first pc::HostStop a host throws and
// runs the frame's end (the timer let go of, files closed, the display given back), which
// calls the host again: a palette load and a mode set are pacing points. A second stop
// thrown from there would leave the frame's handler and end the process in
// std::terminate, so whatever the first stop was (a signal, the key script used up, an
// output that failed, the display lost) and whatever asks for a stop after it, the model
// sees one stop and the run ends with the first one's status.
//
// The runner hands the model this port in front of the host, so every host, whichever of its
// turns found the reason, keeps to it.
#pragma once
#include <string>
#include <vector>

#include "services/platform/host_port.h"

namespace vornake::host {

class StopOnce final : public pc::HostPort {
 public:
  explicit StopOnce(pc::HostPort& host) : host_(host) {}

  void keyboard_idle() override;
  void wait_until(pc::MachineTime until) override;
  void pace(pc::PacePoint point) override;
  pc::HostProgramRun run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment,
                                      const std::string& directory) override;
  unsigned long process_number() const override { return host_.process_number(); }
  bool process_running(unsigned long number) const override { return host_.process_running(number); }
  bool tells_file_identities() const override { return host_.tells_file_identities(); }
  std::optional<pc::FileIdentity> file_identity(std::FILE* open) const override { return host_.file_identity(open); }
  std::optional<pc::FileIdentity> file_identity(const std::string& host_path) const override {
    return host_.file_identity(host_path);
  }
  std::optional<pc::FileStatus> file_status(const std::string& host_path) const override {
    return host_.file_status(host_path);
  }
  bool set_file_time(std::FILE* open, std::chrono::nanoseconds modified) const override {
    return host_.set_file_time(open, modified);
  }
  std::optional<bool> list_folder(const std::string& host_folder, pc::HostFolderVisit visit,
                                  void* context) const override {
    return host_.list_folder(host_folder, visit, context);
  }

  // True once a stop has gone to the model.
  bool stopped() const { return stopped_; }

 private:
  // Runs one call of the host: the first stop goes on to the model, a later one ends here.
  template <class Call>
  bool through(Call call);

  pc::HostPort& host_;
  bool stopped_ = false;
};

}  // namespace vornake::host
