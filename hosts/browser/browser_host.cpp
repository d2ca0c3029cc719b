// SPDX-License-Identifier: GPL-2.0-or-later
// The browser host. The services block as they do on a PC; where a PC would spend time the
// program does not control (a keyboard poll that finds nothing, a wait for a clock tick or a
// free tone slot, a pacing point) the host gives the browser its turn. The module is built
// with Asyncify, so a turn unwinds the program's stack into the page and winds it back after.
//
// On the paced clock machine time moves by the modelled amounts of key_script.h (a poll 1 ms,
// each hold its refreshes of the modelled adapter) and the page waits for its clock to catch
// up; the keys of the run are recorded (key_record.h) for "Save keys" and "Share this run".
//
// With the page's clock, every host turn first brings machine time up to the real time
// elapsed, so the clock interrupts and the tones run at their real rate; the screen is shown
// and held at the same pacing points as in the window. With the modelled clock machine time
// moves as on the headless host, and the browser still gets a turn every few milliseconds so
// the page stays alive.
#include "hosts/browser/browser_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "hosts/browser/page_bridge.h"
#include "hosts/common/audio_live.h"
#include "hosts/common/flash_filter.h"
#include "hosts/common/key_record.h"
#include "hosts/common/key_script.h"
#include "hosts/common/pacing.h"
#include "services/platform/clock.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"

namespace vornake::host {
namespace {

constexpr double refresh_ms = 1000.0 / 60;
// The half period of blinking characters and of the text cursor: 16 frames of a 60 Hz display.
constexpr double blink_half_period_ms = 267;
// The longest the program runs without the browser getting a turn. Every turn after the
// canvas changed costs the browser a repaint; when the run is not paced (speed=max, the
// modelled clock) the turns come less often, still more than 20 a second (the browser counts
// a task of 50 ms as long), so drawing as fast as it goes keeps most of the time.
constexpr double busy_slice_ms = 12;
constexpr double unpaced_slice_ms = 40;
// Reading the page's clock is a call out of the module; an unpaced run, which passes a pacing
// point at every line it draws, reads it at every eighth.
constexpr int unpaced_points_per_clock_read = 8;
// A program that waits at a key with nothing to show or to play sleeps this long at a time
// (a key wakes it at once).
constexpr double idle_sleep_ms = 100;
constexpr pc::MachineTime empty_poll_cost = pc::timer_input_hz / 1000;  // 1 ms, as headless
// The most samples handed over at once: after a long stall the feed skips ahead anyway.
constexpr std::size_t largest_audio_block = audio_sample_rate / 5;
// On the paced clock the page sleeps only when machine time is this far ahead of its clock: a
// browser makes a short timer wait at least 4 ms, so a poll's millisecond is not waited for alone.
constexpr double shortest_paced_sleep_ms = 4;

std::string kept_keys;  // recorded_keys()
class BrowserHost;
BrowserHost* active_host = nullptr;

class BrowserHost final : public Host {
 public:
  BrowserHost(const HostOptions& options, PageClock clock)
      : options_(options),
        script_(parse_key_script(options.keys)),
        clock_(script_.paced_clock() ? PageClock::paced : clock),
        pacer_(clock_ == PageClock::paced ? 1.0 : options.speed),
        flash_(options.gentle_flash),
        slice_ms_(clock_ != PageClock::real || options.speed <= 0 ? unpaced_slice_ms : busy_slice_ms),
        paced_real_(options.speed),
        refresh_rate_(refresh_rate_of(options.machine.adapter)) {
    script_.show_through(&flash_);
    active_host = this;
    kept_keys.clear();
    if (clock_ != PageClock::real) {
      HostOptions kept = options;
      kept.keep_recorded_keys = true;
      keys_ = start_key_recording(kept, script_, clock_ == PageClock::paced, "the web page");
    }
  }
  ~BrowserHost() override {
    if (keys_) kept_keys = keys_->text();
    if (active_host == this) active_host = nullptr;
  }
  const KeyRecorder* keys() const { return keys_.get(); }

  void open() override {
    origin_ = emscripten_get_now();
    last_yield_ = last_present_ = next_show_ = origin_;
  }

  void keyboard_idle() override {
    script_.host_turn(pc::machine_now());
    stop_if_scripted();
    if (closing_) {
      pc::advance_clock_to(pc::machine_now() + empty_poll_cost);
      return;
    }
    if (clock_ == PageClock::paced) return paced_keyboard_idle();
    turn();
    if (script_.feed(pc::machine_now()) == KeyScript::Turn::delivered || take_page_keys()) {
      set_waiting(false);
      return;
    }
    set_waiting(true);
    if (clock_ == PageClock::modelled) {
      pc::advance_clock_to(pc::machine_now() + empty_poll_cost);
      // A script that is used up leaves the page's keys: the browser gets longer turns.
      if (script_.exhausted()) yield_for(1);
      else give_turn_if_due();
      return;
    }
    const double now = emscripten_get_now();
    if (needs_present() && now - last_present_ >= refresh_ms) {
      present();
      return;
    }
    // Until the next refresh, or until the screen may be shown again; keys come meanwhile.
    // With nothing to show and no sound to feed, until the next change of the blink phase.
    double sleep = std::max(1.0, last_present_ + refresh_ms - now);
    if (!needs_present() && !vornake_page_audio_wanted()) sleep = std::min(idle_sleep_ms, until_blink_change(now));
    yield_for(sleep);
    turn();
    if (take_page_keys()) set_waiting(false);
  }

  void wait_until(pc::MachineTime until) override {
    script_.host_turn(pc::machine_now());
    stop_if_scripted();
    if (clock_ == PageClock::paced && !closing_) return paced_advance(until);
    if (clock_ == PageClock::modelled || closing_) {
      pc::advance_clock_to(until);
      if (!closing_) give_turn_if_due();
      return;
    }
    turn();
    const double deadline = real_time_of(until);
    for (double now = emscripten_get_now(); now < deadline; now = emscripten_get_now()) {
      if (needs_present() && now - last_present_ >= refresh_ms) present();
      yield_for(std::min(deadline - now, refresh_ms));
      turn();
    }
    pc::advance_clock_to(until);
    feed_audio();
  }

  void pace(pc::PacePoint point) override {
    script_.host_turn(pc::machine_now());
    if (closing_) return;
    stop_if_scripted();
    if (!shown_anything_) present();  // the first frame as soon as there is one
    if (clock_ == PageClock::paced) return paced_pace(point);
    if (clock_ == PageClock::modelled) {
      give_turn_if_due();
      return;
    }
    turn();
    if (options_.speed <= 0) {
      give_turn_if_due();
      return;
    }
    if (const int refreshes = pacer_.refreshes_at(point); refreshes > 0) show_for(refreshes);
    else give_turn_if_due();
  }

  void close(const ProgramOutcome& outcome) override {
    closing_ = true;
    set_waiting(false);
    if (keys_) {
      keys_->finish(pc::machine_now(), outcome.status);
      kept_keys = keys_->text();
    }
    if (clock_ != PageClock::modelled) {
      if (vornake_page_audio_wanted()) {
        feed().finish(pc::machine.timer.speaker_timeline, pc::machine_now());
        for (int i = 0; i < 20 && !feed().drained(); ++i) render_audio(audio_sample_rate / 20);
      }
    }
    present();
  }

 private:
  // A script's stop (a run recorded elsewhere that was stopped from outside) ends it alike.
  void stop_if_scripted() {
    if (stopped_ || closing_ || !script_.stop_due(pc::machine_now())) return;
    stopped_ = true;
    if (keys_) keys_->stopped(pc::machine_now(), script_.turns_before());
    throw pc::HostStop{exit_host_stopped, std::string("page: ") + KeyScript::stop_message};
  }

  // The paced clock's turns: a poll takes the script's key or one typed, else costs its
  // millisecond; a hold takes its refreshes; the page's clock is waited for meanwhile.
  void paced_keyboard_idle() {
    for (int packed = vornake_page_take_key(); packed >= 0; packed = vornake_page_take_key())
      script_.type({static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>(packed >> 8)});
    if (script_.feed(pc::machine_now()) == KeyScript::Turn::delivered) {
      set_waiting(false);
      return;
    }
    set_waiting(true);
    paced_advance(script_.poll_end(pc::machine_now(), paced_poll_cost));
  }

  void paced_pace(pc::PacePoint point) {
    if (point == pc::PacePoint::batch_line) return paced_advance(pc::machine_now() + paced_batch_line_cost);
    const int refreshes = pacer_.refreshes_at(point);
    if (refreshes <= 0) return give_turn_if_due();
    if (needs_present() && emscripten_get_now() - last_present_ >= refresh_ms / 2) present();
    paced_advance(hold_end(pc::machine_now(), refreshes, refresh_rate_));
  }

  void paced_advance(pc::MachineTime until) {
    if (paced_real_.waits()) {
      const double deadline = page_ms(paced_real_.due(until, PacedRealTime::Clock::now()));
      for (double now = emscripten_get_now(); deadline - now >= shortest_paced_sleep_ms; now = emscripten_get_now()) {
        yield_for(std::min(deadline - now, refresh_ms));
        feed_audio();
      }
    }
    give_turn_if_due();
    pc::advance_clock_to(until);
    feed_audio();
  }
  // A steady clock's time point as the page's milliseconds.
  static double page_ms(PacedRealTime::Clock::time_point t) {
    const auto left = std::chrono::duration<double, std::milli>(t - PacedRealTime::Clock::now()).count();
    return emscripten_get_now() + left;
  }

  // The start of every turn with the page's clock: machine time catches up with it.
  void turn() {
    if (clock_ == PageClock::modelled) return;
    pc::advance_clock_to(machine_time_at(emscripten_get_now()));
    feed_audio();
  }

  pc::MachineTime machine_time_at(double ms) const {
    const double elapsed = ms - origin_;
    return elapsed <= 0 ? 0 : static_cast<pc::MachineTime>(elapsed * pc::timer_input_hz / 1000);
  }
  double real_time_of(pc::MachineTime t) const {
    return origin_ + static_cast<double>(t) * 1000 / pc::timer_input_hz;
  }

  // Keys the page has collected go into the BIOS buffer; true when there was one.
  bool take_page_keys() {
    bool any = false;
    for (int packed = vornake_page_take_key(); packed >= 0; packed = vornake_page_take_key()) {
      pc::keyboard_push(static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>(packed >> 8));
      any = true;
    }
    return any;
  }

  void set_waiting(bool waiting) {
    if (waiting == waiting_) return;
    waiting_ = waiting;
    if (waiting) present();  // what the program waits on is on the canvas when the page hears of it
    vornake_page_waiting(waiting ? 1 : 0);
  }

  // The browser's turn: for `ms` milliseconds, showing the screen first (at most once a
  // refresh: the browser shows no more).
  void yield_for(double ms) {
    if (needs_present() && emscripten_get_now() - last_present_ >= refresh_ms) present();
    vornake_page_yield(static_cast<int>(std::ceil(ms)));
    last_yield_ = emscripten_get_now();
  }
  void give_turn_if_due() {
    if (slice_ms_ == unpaced_slice_ms && ++points_unread_ < unpaced_points_per_clock_read) return;
    points_unread_ = 0;
    if (emscripten_get_now() - last_yield_ >= slice_ms_) yield_for(0);
  }

  // Holds what was shown last until its refreshes are over, then shows the screen for
  // `refreshes` refreshes.
  void show_for(int refreshes) {
    const double now = emscripten_get_now();
    if (next_show_ + refresh_ms < now) next_show_ = now;  // fell behind: start the count afresh
    for (double t = now; t < next_show_; t = emscripten_get_now()) {
      yield_for(next_show_ - t);
      turn();
    }
    if (needs_present()) present();
    next_show_ += refreshes * refresh_ms;
  }

  bool blink_phase() const {
    if (pc::current_geometry().graphics) return true;
    return static_cast<long long>((emscripten_get_now() - origin_) / blink_half_period_ms) % 2 == 0;
  }
  double until_blink_change(double now) const {
    if (pc::current_geometry().graphics) return idle_sleep_ms;
    const double into = std::fmod(now - origin_, blink_half_period_ms);
    return std::max(1.0, blink_half_period_ms - into);
  }
  // With gentle flashes a held or softened background changes what is shown with no change in
  // the model: the screen is shown again until the filter has caught up.
  bool needs_present() const {
    return pc::machine.video.changes != shown_changes_ || blink_phase() != shown_blink_ || flash_.holding();
  }
  // A text screen that stays as it is still changes with the blink phase: the canvas bytes
  // of both phases are kept, so a program waiting at a key shows the blink without drawing
  // the screen again.
  void present() {
    const bool blink = blink_phase();
    PhaseFrame& shown = phase_frames_[blink ? 1 : 0];
    // The gentle flash shows the background it allows at this machine time (the same filter
    // as the window's); without it the colours are the model's own.
    const std::uint32_t background = flash_.gentle() ? flash_.shown_now()[0] : 0;
    if (shown.changes != pc::machine.video.changes || shown.rgba.empty() || shown.background != background) {
      if (flash_.gentle())
        render_visible_screen_through(flash_, frame_, blink);
      else
        pc::render_visible_screen(frame_, blink);
      // The canvas takes red, green, blue and alpha bytes in that order.
      shown.rgba.resize(frame_.pixels.size());
      for (std::size_t i = 0; i < shown.rgba.size(); ++i) {
        const std::uint32_t p = frame_.pixels[i];
        shown.rgba[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
      }
      shown.width = frame_.width;
      shown.height = frame_.height;
      shown.changes = pc::machine.video.changes;
      shown.background = background;
    }
    vornake_page_present(shown.rgba.data(), shown.width, shown.height);
    shown_changes_ = pc::machine.video.changes;
    shown_blink_ = blink;
    shown_anything_ = true;
    last_present_ = emscripten_get_now();
  }

  // The speaker's samples up to machine time now go to the page (the feed keeps its own
  // latency behind it).
  // Nothing is rendered while the page plays no sound (not started yet, muted, a hidden
  // tab): the feed catches up with the timeline when it does again.
  void feed_audio() {
    const auto due = static_cast<std::uint64_t>(static_cast<double>(pc::machine_now()) * audio_sample_rate / pc::timer_input_hz);
    if (!vornake_page_audio_wanted()) {
      samples_sent_ = due;
      return;
    }
    feed().update(pc::machine.timer.speaker_timeline, pc::machine_now());
    if (due <= samples_sent_) return;
    if (due - samples_sent_ > largest_audio_block) samples_sent_ = due - largest_audio_block;
    render_audio(static_cast<std::size_t>(due - samples_sent_));
    samples_sent_ = due;
  }
  // The feed is made when the page first plays sound: its renderer's tables take a while to
  // build, and a page starts silent (browsers start sound only after a click or a key).
  LiveSpeakerFeed& feed() {
    if (!feed_) feed_.emplace(options_.speaker_filter);
    return *feed_;
  }
  void render_audio(std::size_t count) {
    samples_.resize(count);
    feed().fill(samples_.data(), count);
    vornake_page_audio(samples_.data(), static_cast<int>(count));
  }

  HostOptions options_;
  KeyScript script_;
  PageClock clock_;
  Pacer pacer_;
  FlashFilter flash_;  // what the page shows of the background's flashes
  std::optional<LiveSpeakerFeed> feed_;
  const double slice_ms_;
  PacedRealTime paced_real_;
  int refresh_rate_;  // of the modelled adapter, for the paced holds
  std::unique_ptr<KeyRecorder> keys_;
  int points_unread_ = 0;
  std::vector<float> samples_;
  std::uint64_t samples_sent_ = 0;

  struct PhaseFrame {
    std::uint64_t changes = 0;
    std::uint32_t background = 0;  // the background the gentle flash showed
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgba;
  };
  pc::RgbFrame frame_;
  PhaseFrame phase_frames_[2];
  double origin_ = 0, last_yield_ = 0, last_present_ = 0, next_show_ = 0;
  std::uint64_t shown_changes_ = ~std::uint64_t{0};
  bool shown_blink_ = true;
  bool shown_anything_ = false;
  bool waiting_ = false;
  bool closing_ = false;
  bool stopped_ = false;  // the script's stop was thrown
};

}  // namespace

std::unique_ptr<Host> make_browser_host(const HostOptions& options, PageClock clock) {
  return std::make_unique<BrowserHost>(options, clock);
}

const std::string& recorded_keys() {
  // While a run goes on: the keys so far.
  if (active_host && active_host->keys()) kept_keys = active_host->keys()->text();
  return kept_keys;
}

}  // namespace vornake::host
