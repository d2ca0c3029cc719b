// Starting a host program in place of the DOS command interpreter: posix_spawn with the
// argument words as they are, so no byte of them is ever read by a shell.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/host.h"

namespace vornake::host {

pc::HostProgramRun Host::run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment, const std::string& directory) {
  return run_host_process(path, arguments, environment, directory);
}

pc::HostProgramRun run_host_process(const std::string& path, const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& environment, const std::string& directory) {
  struct stat st {};
  if (path.empty() || path.front() != '/') return {false, 0, "not an absolute path"};
  if (::stat(path.c_str(), &st) != 0) return {false, 0, std::strerror(errno)};
  if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return {false, 0, "not an executable file"};

  std::vector<char*> argv, envp;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t child = 0;
  const int failed = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return {false, 0, std::strerror(failed)};

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {true, exit_host_stopped, std::string("lost the child: ") + std::strerror(errno)};
  }
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status), {}};
  if (WIFSIGNALED(status)) return {true, 128 + WTERMSIG(status), {}};
  return {true, exit_host_stopped, {}};
}

}  // namespace vornake::host
