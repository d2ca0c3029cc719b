// SPDX-License-Identifier: GPL-2.0-or-later
// A page cannot start programs of the machine it runs on: a COMSPEC that names a host program
// ends in DOS's "cannot start" path with this reason, and the page shows it.
#include "hosts/common/host.h"

namespace vornake::host {

pc::HostProgramRun run_host_process(const std::string& path, const std::vector<std::string>&,
                                    const std::vector<std::string>&, const std::string&) {
  return {false, 0, "a host program as COMSPEC (" + path + ") is not available in the browser"};
}

pc::HostProgramRun Host::run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment, const std::string& directory) {
  return run_host_process(path, arguments, environment, directory);
}

// One page runs one program: there are no other processes to tell apart.
unsigned long Host::process_number() const { return 0; }
bool host_process_running(unsigned long) { return true; }
bool Host::process_running(unsigned long number) const { return host_process_running(number); }

// The page's files live in the browser's storage: every copy goes through a file of its own
// that takes the target's place when complete.
bool Host::tells_file_identities() const { return false; }
std::optional<pc::FileIdentity> Host::file_identity(std::FILE*) const { return std::nullopt; }
std::optional<pc::FileIdentity> Host::file_identity(const std::string&) const { return std::nullopt; }
std::optional<pc::FileStatus> Host::file_status(const std::string&) const { return std::nullopt; }
bool Host::set_file_time(std::FILE*, std::chrono::nanoseconds) const { return false; }
// The page's folders are listed by the standard library's directory iterator.
std::optional<bool> Host::list_folder(const std::string&, pc::HostFolderVisit, void*) const { return std::nullopt; }

}  // namespace vornake::host
