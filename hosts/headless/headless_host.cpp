// SPDX-License-Identifier: GPL-2.0-or-later
// The headless host: no screen, no real clock. Machine time advances only by modelled
// amounts, so the same key script gives the same bytes on any machine:
//   - a keyboard poll that finds the buffer empty costs one millisecond of machine time;
//   - a wait inside the services (a clock tick, a free tone slot) jumps to its end;
//   - a line of a batch file costs one millisecond too, as reading and running it from a
//     disk did at the least.
// A run ends on its own: when the key script is used up and the program has waited for a key
// for the idle limit, or when a batch file has run for the idle limit without asking for a
// key (a GOTO loop). SIGTERM, SIGINT and SIGHUP stop it at its next turn.
//
// While it records a video (--record-video) the drawing takes the time the window gives it
// at --speed=1 (pacing.h), modelled instead of waited for: each animation frame and each
// state of a flash is held for as many refreshes of the modelled display as the window holds
// it, so the recording shows what a viewer of the window sees, from machine time alone. A
// script with clock:paced holds the drawing so with or without a recording (key_script.h),
// as the live host that recorded it did.
#include <iostream>

#include "hosts/common/host.h"
#include "hosts/common/key_record.h"
#include "hosts/common/key_script.h"
#include "hosts/common/audio_output.h"
#include "hosts/common/flash_filter.h"
#include "hosts/common/pacing.h"
#include "hosts/common/snapshot.h"
#include "hosts/common/stop_signals.h"
#include "hosts/common/video_capture.h"
#include "services/platform/clock.h"

namespace vornake::host {
namespace {

constexpr pc::MachineTime empty_poll_cost = pc::timer_input_hz / 1000;  // 1 ms
constexpr pc::MachineTime batch_line_cost = pc::timer_input_hz / 1000;  // 1 ms

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(const HostOptions& options)
      : script_(parse_key_script(options.keys)),
        idle_limit_ms_(options.idle_limit_ms),
        idle_limit_(pc::machine_time_from_ms(options.idle_limit_ms)),
        record_audio_(options.record_audio),
        speaker_filter_(options.speaker_filter),
        quiet_(options.quiet),
        flash_(options.gentle_flash),
        pacer_(1.0),
        paced_(script_.paced_clock()),
        refresh_rate_(refresh_rate_of(options.machine.adapter)) {
    script_.show_through(&flash_);
    video_ = start_video_capture(options, &flash_, script_);
    keys_ = start_key_recording(options, script_, paced_, "a headless run");
  }

  void keyboard_idle() override {
    script_.host_turn(pc::machine_now());
    if (stopping_) return;
    check_stop();
    busy_since_.reset();
    look_at_colours();
    KeyScript::Turn turn = KeyScript::Turn::waiting;
    guarded([&] { turn = script_.feed(pc::machine_now()); });  // a snapshot that fails ends the run
    switch (turn) {
      case KeyScript::Turn::delivered: return;
      case KeyScript::Turn::waiting: break;
      case KeyScript::Turn::exhausted:
        if (!idle_since_) idle_since_ = pc::machine_now();
        if (pc::machine_now() - *idle_since_ >= idle_limit_) {
          stopping_ = true;
          throw pc::HostStop{exit_script_used_up,
                             "headless: the key script is used up and no other input can come; run ended"};
        }
        break;
    }
    advance_to(script_.poll_end(pc::machine_now(), empty_poll_cost));
  }

  void wait_until(pc::MachineTime until) override {
    script_.host_turn(pc::machine_now());
    if (!stopping_) check_stop();
    look_at_colours();
    advance_to(until);
  }

  void pace(pc::PacePoint point) override {
    script_.host_turn(pc::machine_now());
    if (stopping_) return;
    check_stop();
    if (point == pc::PacePoint::palette_loaded || point == pc::PacePoint::mode_set) look_at_colours();
    if (video_ || paced_) {
      if (const int refreshes = pacer_.refreshes_at(point); refreshes > 0) {
        if (video_)
          guarded([&] { video_->hold(refreshes); });
        else
          advance_to(hold_end(pc::machine_now(), refreshes, refresh_rate_));
      }
    }
    if (point != pc::PacePoint::batch_line) return;
    advance_to(pc::machine_now() + batch_line_cost);
    if (!busy_since_) busy_since_ = pc::machine_now();
    if (pc::machine_now() - *busy_since_ >= idle_limit_) {
      stopping_ = true;
      throw pc::HostStop{exit_time_limit, "headless: the batch file ran for " + std::to_string(idle_limit_ms_) +
                                              " ms of machine time without reading a key (--idle-limit); run ended"};
    }
  }

  pc::HostProgramRun run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment,
                                      const std::string& directory) override {
    pc::HostProgramRun run = Host::run_host_program(path, arguments, environment, directory);
    if (!stopping_) check_stop();  // the program got the signal too and has ended
    return run;
  }

  // The last text screen goes to standard output, as a terminal keeps it above the prompt:
  // setup's report after an installation, an error message.
  void close(const ProgramOutcome& outcome) override {
    if (keys_) keys_->finish(pc::machine_now(), outcome.status);
    if (!quiet_) std::cout << last_text_screen_utf8() << std::flush;
    record_speaker_if_asked(record_audio_, speaker_filter_, "headless");
    if (video_) video_->finish();
  }

 private:
  // Machine time moves on; a recording takes the refreshes on the way.
  void advance_to(pc::MachineTime until) {
    if (video_ && !stopping_)
      guarded([&] { video_->advance_to(until); });
    else
      pc::advance_clock_to(until);
  }

  // A recording that fails ends the run with its stop; the host throws no other after it.
  template <class Step>
  void guarded(Step step) {
    try {
      step();
    } catch (const pc::HostStop&) {
      stopping_ = true;
      throw;
    }
  }

  // The gentle flash needs to see every colour the screen goes through, as a display would.
  void look_at_colours() {
    if (flash_.gentle()) flash_.shown_now();
  }

  void check_stop() {
    const int s = stop_signal();
    if (!s && !script_.stop_due(pc::machine_now())) return;
    stopping_ = true;
    if (keys_) keys_->stopped(pc::machine_now(), script_.turns_before());
    throw pc::HostStop{exit_host_stopped,
                       s ? stopped_by_signal("headless", s) : std::string("headless: ") + KeyScript::stop_message};
  }

  KeyScript script_;
  std::uint64_t idle_limit_ms_;
  pc::MachineTime idle_limit_;
  std::optional<pc::MachineTime> idle_since_;
  std::optional<pc::MachineTime> busy_since_;  // the first batch line since the last keyboard poll
  std::string record_audio_;
  bool speaker_filter_;
  bool quiet_;
  FlashFilter flash_;  // what a screen shown now would show: the snapshots' colours
  Pacer pacer_;        // the window's holds at --speed=1, while recording
  bool paced_;        // clock:paced: the holds take their refreshes without a recording too
  int refresh_rate_;  // of the modelled adapter
  std::unique_ptr<VideoCapture> video_;
  std::unique_ptr<KeyRecorder> keys_;
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(const HostOptions& options) { return std::make_unique<HeadlessHost>(options); }

}  // namespace vornake::host
