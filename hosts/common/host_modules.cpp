// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/host_modules.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Where the installed programs find their modules (lib/vornake/hosts beside lib/vornake/title);
// the build tree keeps them in lib/vornake/hosts beside the programs' folders.
#ifndef VORNAKE_MODULES_FROM_PROGRAM
#define VORNAKE_MODULES_FROM_PROGRAM "hosts"
#endif

namespace vornake::host {
namespace {

namespace fs = std::filesystem;

struct OpenedModule {
  void* handle = nullptr;
  std::string why;  // when handle is null
};

std::mutex modules_mutex;
std::map<std::string, OpenedModule> opened_modules;  // by path; never closed: hosts run until exit

std::vector<fs::path> module_folders() {
  if (const char* dir = std::getenv("VORNAKE_MODULE_DIR"); dir && *dir) return {fs::path(dir)};
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path programs = exe.parent_path();
  std::vector<fs::path> folders{(programs / VORNAKE_MODULES_FROM_PROGRAM).lexically_normal()};
  const fs::path build_tree = (programs / "../lib/vornake/hosts").lexically_normal();
  if (build_tree != folders.front()) folders.push_back(build_tree);
  return folders;
}

std::string file_name(const std::string& module) { return "vornake-" + module + ".so"; }

OpenedModule open_module(const std::string& module) {
  std::string tried;
  for (const fs::path& folder : module_folders()) {
    const fs::path path = folder / file_name(module);
    std::error_code error;
    if (!fs::exists(path, error)) {
      tried += (tried.empty() ? "" : ", ") + folder.string();
      continue;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, std::string("cannot load ") + dlerror()};
    auto* abi = reinterpret_cast<int (*)()>(dlsym(handle, "vornake_module_abi"));
    if (!abi || abi() != host_module_abi) {
      dlclose(handle);
      return {nullptr, path.string() + " belongs to another build"};
    }
    return {handle, {}};
  }
  return {nullptr, file_name(module) + " is not installed (looked in " + (tried.empty() ? "no folder" : tried) + ")"};
}

// Forwards to the device once the background thread has opened it.
class BackgroundAudio final : public LiveAudio {
 public:
  explicit BackgroundAudio(bool speaker_filter)
      : opener_([this, speaker_filter] {
          device_ = open_live_audio(speaker_filter);
          ready_.store(true, std::memory_order_release);
        }) {}
  ~BackgroundAudio() override { wait_for_opener(); }

  void update(pc::MachineTime now) override {
    if (!joined_ && !ready_.load(std::memory_order_acquire)) return;
    wait_for_opener();
    if (device_) device_->update(now);
  }

  void finish(pc::MachineTime now) override {
    wait_for_opener();
    if (device_) device_->finish(now);
  }

 private:
  void wait_for_opener() {
    if (joined_) return;
    opener_.join();
    joined_ = true;
  }

  std::unique_ptr<LiveAudio> device_;  // written by the opener until ready_
  std::atomic<bool> ready_{false};
  bool joined_ = false;
  std::thread opener_;  // last: it starts once the members above are there
};

}  // namespace

std::string host_module_path(const std::string& module) {
  const auto folders = module_folders();
  return folders.empty() ? file_name(module) : (folders.front() / file_name(module)).string();
}

void* host_module_symbol(const std::string& module, const char* symbol, std::string& why) {
  const std::lock_guard lock(modules_mutex);
  const std::string key = host_module_path(module);  // a module is looked for once per folder
  auto found = opened_modules.find(key);
  if (found == opened_modules.end()) found = opened_modules.emplace(key, open_module(module)).first;
  if (!found->second.handle) {
    why = found->second.why;
    return nullptr;
  }
  void* entry = dlsym(found->second.handle, symbol);
  if (!entry) why = file_name(module) + " has no " + symbol;
  return entry;
}

std::unique_ptr<LiveAudio> open_live_audio(bool speaker_filter) {
  std::string why;
  auto* open = reinterpret_cast<LiveAudio* (*)(bool)>(host_module_symbol("audio", "vornake_open_device_audio", why));
  if (!open) {
    std::cerr << "audio: no audio module (" << why << "); running without sound\n";
    return nullptr;
  }
  return std::unique_ptr<LiveAudio>(open(speaker_filter));
}

std::unique_ptr<LiveAudio> open_live_audio_in_background(bool speaker_filter) {
  return std::make_unique<BackgroundAudio>(speaker_filter);
}

std::unique_ptr<Host> make_window_host(const HostOptions& options, std::string& why) {
  auto* make = reinterpret_cast<Host* (*)(const HostOptions&)>(
      host_module_symbol("window", "vornake_make_window_host", why));
  return std::unique_ptr<Host>(make ? make(options) : nullptr);
}

std::unique_ptr<Host> make_terminal_host(const HostOptions& options, std::string& why) {
  auto* make = reinterpret_cast<Host* (*)(const HostOptions&)>(
      host_module_symbol("terminal", "vornake_make_terminal_host", why));
  return std::unique_ptr<Host>(make ? make(options) : nullptr);
}

}  // namespace vornake::host
