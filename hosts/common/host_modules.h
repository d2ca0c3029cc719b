// SPDX-License-Identifier: GPL-2.0-or-later
// Front ends that live in loadable modules beside the programs: the window (SDL2), the
// terminal (curses), the audio device (SDL2's audio) and the video encoder (FFmpeg). The
// programs carry only the runner and the headless host, so a headless run loads none of those
// libraries; a module is opened when its host is chosen (the video encoder when a run
// records), from the module folder found relative to the executable.
//
// A module resolves the services, the PC model and the shared host code against the program
// that loads it (the programs export their symbols), so there is one model in the process.
// Each module exports `vornake_module_abi` and the entry points below, with C names.
#pragma once
#include <memory>
#include <string>

#include "hosts/common/audio_output.h"
#include "hosts/common/host.h"
#include "hosts/common/video_output.h"

namespace vornake::host {

// Changes whenever an entry point's signature or HostOptions changes: a module built from
// other sources is refused instead of being called with the wrong layout.
inline constexpr int host_module_abi = 2;

// The folders searched, in order: $VORNAKE_MODULE_DIR when set (alone), else the module
// folder of the installed tree relative to the executable, then ../lib/vornake/hosts (the build tree).
std::string host_module_path(const std::string& module);

// Opens vornake-MODULE.so once and returns its symbol; nullptr, with a one-line reason in
// `why`, when the module is missing, unloadable, of another build, or lacks the symbol.
void* host_module_symbol(const std::string& module, const char* symbol, std::string& why);

// Live audio opened on a background thread, so that a slow or missing audio device does not
// hold up the first picture. Until the device is there, update() hands nothing over; the
// device starts a fixed latency behind the machine time it first sees.
std::unique_ptr<LiveAudio> open_live_audio_in_background(bool speaker_filter);

}  // namespace vornake::host

// The entry points, one per module kind; a module defines the ones it offers.
extern "C" {
int vornake_module_abi();
vornake::host::Host* vornake_make_window_host(const vornake::host::HostOptions& options);
vornake::host::Host* vornake_make_terminal_host(const vornake::host::HostOptions& options);
vornake::host::LiveAudio* vornake_open_device_audio(bool speaker_filter);
// Throws std::runtime_error when the file cannot be begun.
vornake::host::VideoEncoder* vornake_open_video_encoder(const vornake::host::VideoSettings& settings);
}
