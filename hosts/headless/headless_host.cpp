// The headless host: no screen, no real clock. Machine time advances only by modelled
// amounts, so the same key script gives the same bytes on any machine:
//   - a keyboard poll that finds the buffer empty costs one millisecond of machine time;
//   - a wait inside the services (a clock tick, a free tone slot) jumps to its end.
#include <iostream>

#include "hosts/common/host.h"
#include "hosts/common/key_script.h"
#include "hosts/common/audio_output.h"
#include "services/platform/clock.h"

namespace vornake::host {
namespace {

constexpr pc::MachineTime empty_poll_cost = pc::timer_input_hz / 1000;  // 1 ms

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(const HostOptions& options)
      : script_(parse_key_script(options.keys)),
        idle_limit_(pc::machine_time_from_ms(options.idle_limit_ms)),
        record_audio_(options.record_audio),
        speaker_filter_(options.speaker_filter) {}

  void keyboard_idle() override {
    if (stopping_) return;
    switch (script_.feed(pc::machine_now())) {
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
    pc::advance_clock_to(pc::machine_now() + empty_poll_cost);
  }

  void wait_until(pc::MachineTime until) override { pc::advance_clock_to(until); }
  void pace(pc::PacePoint) override {}

  void close(const ProgramOutcome&) override {
    record_speaker_if_asked(record_audio_, speaker_filter_, "headless");
  }

 private:
  KeyScript script_;
  pc::MachineTime idle_limit_;
  std::optional<pc::MachineTime> idle_since_;
  std::string record_audio_;
  bool speaker_filter_;
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(const HostOptions& options) { return std::make_unique<HeadlessHost>(options); }

}  // namespace vornake::host
