// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the visible page in a window, the keyboard from the window's key events,
// and machine time that follows the real clock from the moment the window opened.
//
// Every host turn (a keyboard poll that found nothing, a wait, a pacing point) first brings
// machine time up to the real time elapsed, so the clock interrupts and the tones run at their
// real rate whatever the drawing pace. A stop from outside (the window closed, the host stop
// key, SIGTERM, SIGINT or SIGHUP) is thrown as pc::HostStop from the next turn, once. So is the
// loss of the display (the X server went away), with its own status.
//
// On the paced clock (--record-keys, or a script with clock:paced) it is the other way round:
// machine time advances by the modelled amounts of key_script.h, and the window waits for the
// real clock to reach it; a key typed waits for the program's next poll (key_record.h).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "hosts/common/audio_output.h"
#include "hosts/common/flash_filter.h"
#include "hosts/common/host.h"
#include "hosts/common/host_modules.h"
#include "hosts/common/key_record.h"
#include "hosts/common/key_script.h"
#include "hosts/common/pacing.h"
#include "hosts/common/redraw_gate.h"
#include "hosts/common/stop_signals.h"
#include "hosts/common/video_capture.h"
#include "hosts/window/library_messages.h"
#include "hosts/window/server_frames.h"
#include "hosts/window/window_keys.h"
#include "services/platform/clock.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"

namespace vornake::host {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::microseconds;

// The half period of blinking characters and of the text cursor: 16 frames of a 60 Hz display.
constexpr auto blink_half_period = std::chrono::milliseconds(267);
// Pacing points come thousands of times a second; the window's events are looked at this often.
constexpr auto pump_interval = std::chrono::milliseconds(2);
// A program that only polls the keyboard while nothing is shown anew and no tone is queued
// has nothing due before its next key: the window sleeps until an event, or this long.
constexpr auto longest_idle_sleep = std::chrono::milliseconds(250);
// Prepared pictures of one screen in different colours: a flash alternates between two.
constexpr std::size_t prepared_textures = 4;

// Xlib ends the process (status 1) when the connection to the X server breaks, or when the
// server refuses a request (as it does for our window while it shuts down). Going on in Xlib
// or SDL after that is not safe (they crash on the dead connection), so the handlers do not
// return: they throw the stop from inside the call that found it, the program frame's end
// runs, and nothing more is asked of the connection.
bool display_lost = false;
bool* stop_thrown_flag = nullptr;  // the host's: the stop is thrown once

[[noreturn]] void stop_for_lost_display(const std::string& reason) {
  display_lost = true;
  if (stop_thrown_flag) *stop_thrown_flag = true;
  throw pc::HostStop{exit_display_lost, "window: the display went away (" + reason + ")"};
}
int on_connection_lost(Display*) { stop_for_lost_display("the connection to the X server was lost"); }
int on_request_refused(Display*, XErrorEvent* error) {
  stop_for_lost_display("the X server refused request " + std::to_string(error->request_code) + "." +
                        std::to_string(error->minor_code) + " with error " + std::to_string(error->error_code));
}

void watch_display(SDL_Window* window, bool* stop_thrown) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_lost = false;
  stop_thrown_flag = stop_thrown;
  XSetIOErrorHandler(on_connection_lost);
  XSetErrorHandler(on_request_refused);
}

// A write to the X server after it went away raises SIGPIPE, whose default ends the process
// (status 141) before Xlib can report the lost connection. While the window is open a broken
// pipe is ignored, so the write fails and the loss is reported as such (exit_display_lost).
// Only a default disposition is changed, and a host program is started with it back in place.
class BrokenPipeIgnored {
 public:
  void engage() {
    if (engaged_) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, nullptr, &before_) != 0 || before_.sa_handler != SIG_DFL) return;
    engaged_ = sigaction(SIGPIPE, &ignore, nullptr) == 0;
  }
  void release() {
    if (engaged_) sigaction(SIGPIPE, &before_, nullptr);
    engaged_ = false;
  }
  bool engaged() const { return engaged_; }

 private:
  bool engaged_ = false;
  struct sigaction before_ {};
};

class WindowHost final : public Host {
 public:
  explicit WindowHost(const HostOptions& options)
      : options_(options),
        script_(parse_key_script(options.keys)),
        paced_(script_.paced_clock() || !options.record_keys.empty()),
        pacer_(paced_ ? 1.0 : options.speed),
        flash_(options.gentle_flash),
        paced_real_(options.speed),
        refresh_rate_(refresh_rate_of(options.machine.adapter)) {
    script_.show_through(&flash_);
    recording_ = start_video_capture(options, &flash_, script_);
    keys_ = start_key_recording(options, script_, paced_, "a window");
  }
  ~WindowHost() override { release(); }

  void open() override {
    quieten_sdl_log();
    const LibraryMessagesHeld held;  // the libraries' own lines while the window opens
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the runner's stop signals (stop_signals.h)
    name_the_window_class();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    video_up_ = true;
    // Without a display SDL falls back to drivers that draw nowhere; only take one when asked.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(wanted && driver == wanted)) {
      release();
      throw std::runtime_error("no display to open a window on");
    }
    const auto [w, h] = initial_size();
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) fail("no window");
    broken_pipe_.engage();
    watch_display(window_, &stop_thrown_);
    create_renderer();
    fullscreen_ = options_.fullscreen;
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
      refresh_ = duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / mode.refresh_rate));
    SDL_StartTextInput();
    if (server_frames_.is_open()) {
      int window_w = 0, window_h = 0;
      SDL_GetWindowSize(window_, &window_w, &window_h);
      server_frames_.show(indices_, {}, {0, 0, 0, 0}, window_w, window_h);
    } else {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderPresent(renderer_);
    }

    // The audio device opens beside the first frames: a slow or missing device (whose
    // subsystem takes long to shut down again) must not hold up the window.
    if (options_.audio) audio_ = open_live_audio_in_background(options_.speaker_filter);
    origin_ = Clock::now();  // machine time 0: the model is powered on right after this
    next_show_ = last_present_ = last_pump_ = origin_;
  }

  void keyboard_idle() override {
    script_.host_turn(pc::machine_now());
    if (stop_thrown_) {
      pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
      return;
    }
    if (paced_) return paced_keyboard_idle();
    turn();
    if (feed_script() == KeyScript::Turn::delivered) return;
    pump(0);
    stop_if_requested();
    if (key_waiting()) return;
    const auto now = Clock::now();
    const bool news = needs_present();
    if (news && now - last_present_ >= refresh_) {
      present();
      return;
    }
    if (news && options_.speed <= 0) return;  // no pacing: never wait for the display
    // Sleep until the screen may be shown again, the next modelled event or a window event,
    // whichever comes first, so a polling loop does not keep a processor busy.
    const bool changed_since_last_poll = pc::machine.video.changes != polled_changes_;
    polled_changes_ = pc::machine.video.changes;
    const auto until = news ? last_present_ + refresh_ : now + (changed_since_last_poll ? refresh_ : idle_sleep());
    pump(wait_ms(until - now));
    turn();
    if (!key_waiting() && needs_present() && Clock::now() - last_present_ >= refresh_) present();
  }

  void wait_until(pc::MachineTime until) override {
    script_.host_turn(pc::machine_now());
    if (stop_thrown_) {
      pc::advance_clock_to(until);
      return;
    }
    if (paced_) {
      stop_if_requested();
      return paced_advance(until);
    }
    turn();
    const auto deadline = real_time_of(until);
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
      if (needs_present() && now - last_present_ >= refresh_) present();
      pump(wait_ms(std::min<Clock::duration>(deadline - Clock::now(), refresh_)));
      turn();
    }
    advance_to(until);
    if (audio_) audio_->update(pc::machine_now());
  }

  void pace(pc::PacePoint point) override {
    script_.host_turn(pc::machine_now());
    if (stop_thrown_) return;
    if (paced_) return paced_pace(point);
    turn();
    if (Clock::now() - last_pump_ >= pump_interval) {
      pump(0);
      stop_if_requested();
    }
    if (options_.speed <= 0) {
      if (Clock::now() - last_present_ >= refresh_ && needs_present()) present();
      return;
    }
    if (const int refreshes = pacer_.refreshes_at(point); refreshes > 0) show_for(refreshes);
  }

  pc::HostProgramRun run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment,
                                      const std::string& directory) override {
    // The program gets the broken pipe's default, as it would from a shell.
    const bool ignoring = broken_pipe_.engaged();
    broken_pipe_.release();
    pc::HostProgramRun run = Host::run_host_program(path, arguments, environment, directory);
    if (ignoring) broken_pipe_.engage();
    if (!stop_thrown_) stop_if_requested();  // the program got the signal too and has ended
    return run;
  }

  void close(const ProgramOutcome& outcome) override {
    try {
      hold_last_screen(outcome);
    } catch (const pc::HostStop& lost) {  // the display went away while the last screen stood
      std::cerr << lost.message << "\n";
    }
    try {
      if (audio_) audio_->finish(pc::machine_now());
    } catch (const std::exception& e) {
      std::cerr << "window: " << e.what() << "\n";
    }
    if (keys_) keys_->finish(pc::machine_now(), outcome.status);
    release();  // the window goes first; the audio device is let go of after it
    audio_.reset();
    record_speaker_if_asked(options_.record_audio, options_.speaker_filter, "window");
    if (recording_) recording_->finish();
  }

 private:
  // On DOS a program's last text screen stays standing (setup's dialogue, the interpreter's
  // report, an error message). When a program ends on such a screen, interactively, the
  // window keeps it until a key is pressed or the window is closed (window_keys.h).
  void hold_last_screen(const ProgramOutcome& outcome) {
    if (!window_ || display_lost) return;
    const bool text_mode = !pc::current_geometry().graphics;
    if (!window_keeps_last_screen({outcome.host_stop, text_mode, text_mode && !text_screen_blank(),
                                   !options_.keys.empty(), typed_in_window_}))
      return;
    SDL_SetWindowTitle(window_, (window_title() + " (ended: press a key or close the window)").c_str());
    for (;;) {
      if (needs_present()) present();
      SDL_Event event;
      if (stop_signal() != 0 || display_lost) return;
      if (SDL_WaitEventTimeout(&event, 100) == 0) continue;
      if (event.type == SDL_QUIT || event.type == SDL_KEYDOWN) return;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) return;
      if (event.type == SDL_WINDOWEVENT) dirty_ = true;
    }
  }

  static bool text_screen_blank() {
    const pc::BiosModeGeometry& g = pc::current_geometry();
    for (int row = 0; row < g.rows; ++row)
      for (int column = 0; column < g.columns; ++column) {
        const auto ch = pc::text_read_cell(pc::video_visible_page(), row, column) & 0xFF;
        if (ch != ' ' && ch != 0 && ch != 0xFF) return false;
      }
    return true;
  }

  // The paced clock's turns. A poll takes a typed key or the script's, else costs its
  // millisecond; a hold takes its refreshes of the modelled adapter; the window shows the
  // screen and waits meanwhile until the real clock has come as far.
  void paced_keyboard_idle() {
    stop_if_requested();
    pump(0);
    stop_if_requested();
    if (script_.feed(pc::machine_now()) == KeyScript::Turn::delivered) return;
    paced_advance(script_.poll_end(pc::machine_now(), paced_poll_cost));
  }

  void paced_pace(pc::PacePoint point) {
    stop_if_requested();
    if (Clock::now() - last_pump_ >= pump_interval) {
      pump(0);
      stop_if_requested();
    }
    if (point == pc::PacePoint::batch_line) return paced_advance(pc::machine_now() + paced_batch_line_cost);
    const int refreshes = pacer_.refreshes_at(point);
    if (refreshes <= 0) return;
    // What is complete now is shown for the hold, unless a present came within half a refresh.
    if (needs_present() && Clock::now() - last_present_ >= refresh_ / 2) present();
    paced_advance(hold_end(pc::machine_now(), refreshes, refresh_rate_));
  }

  void paced_advance(pc::MachineTime until) {
    const auto deadline = paced_real_.waits() ? paced_real_.due(until, Clock::now()) : Clock::now();
    if (deadline - Clock::now() < paced_sleep_threshold) {
      if (Clock::now() - last_pump_ >= pump_interval) {
        pump(0);
        stop_if_requested();
      }
      if (needs_present() && Clock::now() - last_present_ >= refresh_) present();
    } else {
      for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        if (needs_present() && now - last_present_ >= refresh_) present();
        // Whole milliseconds waiting for events, the rest of one slept, so that a poll's
        // millisecond takes one and not two.
        const auto left = std::min<Clock::duration>(deadline - Clock::now(), refresh_);
        if (const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count(); ms >= 1) {
          pump(static_cast<int>(ms));
        } else {
          if (left > Clock::duration::zero()) std::this_thread::sleep_for(left);
          pump(0);
        }
        stop_if_requested();
        if (audio_) audio_->update(pc::machine_now());
      }
    }
    advance_to(until);
    if (audio_) audio_->update(pc::machine_now());
  }

  // A key typed in the window: into the BIOS buffer at once, or on the paced clock to the
  // script, which delivers it at the next poll.
  void typed(BiosKey key) {
    if (paced_)
      script_.type(key);
    else
      pc::keyboard_push(key.character, key.scan);
    typed_in_window_ = true;
  }

  // OpenGL where a graphics processor draws it. Without one, OpenGL would be rasterised in
  // software, at many times the cost (and start-up time) of SDL's own software renderer, whose
  // frames go to the window system as shared-memory images. A renderer named in
  // SDL_RENDER_DRIVER is left to SDL.
  void create_renderer() {
    const Uint32 vsync = options_.speed > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool choose = !(named && *named);
    if (!choose || graphics_processor_present()) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
      if (renderer_ && choose && rasterised_in_software()) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
    // Without a graphics processor: the prepared pictures kept in the X server, else SDL's
    // software renderer.
    if (!renderer_ && choose && server_frames_.open(window_)) return;
    if (!renderer_) {
      // The window's frame buffer itself, not one more OpenGL texture behind it.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) fail("no renderer for the window");
    SDL_RendererInfo info{};
    software_renderer_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }

  static bool graphics_processor_present() {
    std::error_code error;
    for (const char* node : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/nvidiactl"})
      if (std::filesystem::exists(node, error)) return true;
    return false;
  }

  // The OpenGL renderer just made draws through a software rasteriser (a display server
  // without direct rendering on a machine that has a graphics processor).
  static bool rasterised_in_software() {
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string || !SDL_GL_GetCurrentContext()) return false;
    const auto* name = reinterpret_cast<const char*>(get_string(0x1F01));  // GL_RENDERER
    if (!name) return false;
    const std::string renderer = name;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
      if (renderer.find(software) != std::string::npos) return true;
    return false;
  }

  [[noreturn]] void fail(const char* what) {
    const std::string message = std::string(what) + ": " + SDL_GetError();
    release();
    throw std::runtime_error(message);
  }

  // The window's class is its program's desktop entry, example.vornake.title or .setup (the
  // entry's StartupWMClass), so a dock ties the window to its launcher: WM_CLASS on X11 and the
  // app id on Wayland, which SDL reads from the environment when its video starts.
  static void name_the_window_class() {
    const std::string window_class = std::string("example.vornake.") + program_invocation_short_name;
    setenv("SDL_VIDEO_X11_WMCLASS", window_class.c_str(), 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", window_class.c_str(), 1);
    SDL_SetHint(SDL_HINT_APP_NAME, window_title().c_str());
  }
  static std::string window_title() { return std::string("VORNAKE: ") + program_invocation_short_name; }

  // 4:3 at one and a half times 640x480, or 640x350 at a whole scale with square pixels; never
  // more than nine tenths of the desktop.
  std::pair<int, int> initial_size() const {
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int max_w = std::max(320, usable.w * 9 / 10), max_h = std::max(200, usable.h * 9 / 10);
    if (options_.square_pixels) {
      const int k = std::clamp(std::min(max_w / 640, max_h / 350), 1, 2);
      return {640 * k, 350 * k};
    }
    const PictureRect r = place_picture(std::min(960, max_w), std::min(720, max_h), 640, 350, false);
    return {r.w, r.h};
  }

  // The start of every turn: a stop from outside ends the program here, and machine time
  // catches up with the real clock.
  void turn() {
    stop_if_requested();
    advance_to(machine_time_at(Clock::now()));
    if (audio_) audio_->update(pc::machine_now());
  }

  // Machine time moves on; a recording takes the refreshes on the way, and one that cannot be
  // written ends the run with its stop.
  void advance_to(pc::MachineTime until) {
    if (!recording_ || stop_thrown_) return pc::advance_clock_to(until);
    try {
      recording_->advance_to(until);
    } catch (const pc::HostStop&) {
      stop_thrown_ = true;
      throw;
    }
  }

  // The key script's turn; a snapshot that cannot be written ends the run with its stop.
  KeyScript::Turn feed_script() {
    try {
      return script_.feed(pc::machine_now());
    } catch (const pc::HostStop&) {
      stop_thrown_ = true;
      throw;
    }
  }

  void stop_if_requested() {
    if (const int s = stop_signal(); s != 0 && stop_reason_.empty()) stop_reason_ = stopped_by_signal("window", s);
    if (stop_reason_.empty() && !stop_thrown_ && script_.stop_due(pc::machine_now()))
      stop_reason_ = std::string("window: ") + KeyScript::stop_message;
    if (stop_thrown_ || stop_reason_.empty()) return;
    stop_thrown_ = true;
    if (keys_) keys_->stopped(pc::machine_now(), script_.turns_before());
    throw pc::HostStop{exit_host_stopped, stop_reason_};
  }

  pc::MachineTime machine_time_at(Clock::time_point t) const {
    const auto us = duration_cast<microseconds>(t - origin_).count();
    return us <= 0 ? 0 : static_cast<pc::MachineTime>(us) * pc::timer_input_hz / 1000000;
  }
  Clock::time_point real_time_of(pc::MachineTime t) const {
    return origin_ + microseconds(static_cast<std::int64_t>(t * 1000000 / pc::timer_input_hz));
  }

  static int wait_ms(Clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<decltype(ms)>(ms, 1, 1000));
  }

  static bool key_waiting() { return !pc::machine.keyboard.buffer.empty(); }

  // Looks at the window's events, waiting up to `timeout_ms` for the first one.
  void pump(int timeout_ms) {
    last_pump_ = Clock::now();
    SDL_Event event;
    bool got = timeout_ms > 0 ? SDL_WaitEventTimeout(&event, timeout_ms) != 0 : SDL_PollEvent(&event) != 0;
    while (got) {
      handle(event);
      got = SDL_PollEvent(&event) != 0;
    }
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        request_stop("window closed");
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) request_stop("window closed");
        else dirty_ = true;  // resized, exposed, restored: draw again
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode key = event.key.keysym.sym;
        const Uint16 mods = event.key.keysym.mod;
        // A character typed with Ctrl or Alt must not also arrive as plain text.
        suppress_text_ = (mods & (KMOD_CTRL | KMOD_LALT)) != 0;
        switch (host_key_for_press(key, mods)) {
          case HostKey::toggle_fullscreen:
            if (!event.key.repeat) toggle_fullscreen();
            return;
          case HostKey::stop:
            request_stop("window: stopped by the host stop key (Pause)");
            return;
          case HostKey::none: break;
        }
        if (auto bios = bios_key_for_press(key, mods)) typed(*bios);
        break;
      }
      case SDL_TEXTINPUT:
        if (suppress_text_) {
          suppress_text_ = false;
          break;
        }
        for (const BiosKey& k : bios_keys_for_text(event.text.text)) typed(k);
        break;
      default: break;
    }
  }

  void request_stop(const std::string& reason) {
    if (stop_reason_.empty()) stop_reason_ = reason;
  }

  void toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    dirty_ = true;
  }

  bool blink_phase() const {
    if (pc::current_geometry().graphics) return true;
    return (Clock::now() - origin_) / blink_half_period % 2 == 0;
  }

  bool needs_present() const {
    return dirty_ || pc::machine.video.changes != shown_changes_ || blink_phase() != shown_blink_ || flash_.holding();
  }

  // How long a keyboard poll may sleep when nothing has changed on the screen since the last
  // poll, so the program only waits (a program that changes the screen between its polls,
  // as a flash does, is woken every refresh). While tones play the clock
  // runs 32 times faster and the speaker must be heard on time: one refresh. Otherwise only
  // a window event, the blinking of a text screen or the key script's next wait can change
  // anything.
  Clock::duration idle_sleep() const {
    if (pc::machine.timer.channel0_count != pc::counts_per_clock_tick || !script_.exhausted()) return refresh_;
    if (pc::current_geometry().graphics) return longest_idle_sleep;
    const auto into_phase = (Clock::now() - origin_) % blink_half_period;
    return std::min<Clock::duration>(longest_idle_sleep, blink_half_period - into_phase);
  }

  // Holds what was shown last until its refreshes are over, then shows the screen for
  // `refreshes` refreshes. With vsync the present itself also waits for the display.
  void show_for(int refreshes) {
    const auto now = Clock::now();
    if (next_show_ + refresh_ < now) next_show_ = now;  // fell behind: start the count afresh
    // Never two presents within one refresh (a display without vsync would drop one of them);
    // half a refresh of slack keeps a vsynced present from slipping a whole refresh.
    const auto earliest = std::max(next_show_, last_present_ + refresh_ / 2);
    while (Clock::now() < earliest) {
      pump(wait_ms(earliest - Clock::now()));
      turn();
    }
    if (needs_present()) present();
    next_show_ += refreshes * refresh_;
  }

  // Shows the screen. Display memory is read again only when the picture changed; a change
  // of the colours alone colours the kept index frame, and colours seen before (the two
  // states of a flash) reuse their prepared texture, so the flash costs no upload at all.
  // The colours are those the flash filter lets through.
  void present() {
    const bool blink = blink_phase();
    const ScreenChanges changes = watch_.since_drawn();
    if (changes.picture || blink != shown_blink_ || indices_.indices.empty()) {
      pc::render_visible_indices(indices_, blink);
      for (PreparedTexture& p : textures_) p.valid = false;
      server_frames_.invalidate();
    }
    if (server_frames_.is_open()) {
      int window_w = 0, window_h = 0;
      SDL_GetWindowSize(window_, &window_w, &window_h);
      const PictureRect r = place_picture(window_w, window_h, indices_.width, indices_.height, options_.square_pixels);
      server_frames_.show(indices_, flash_.shown_now(), r, window_w, window_h);
      shown(blink);
      return;
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const PictureRect r = place_picture(out_w, out_h, indices_.width, indices_.height, options_.square_pixels);
    SDL_Texture* texture = r.w > 0 && r.h > 0 ? texture_for(flash_.shown_now(), r) : nullptr;
    if (!texture || r.x > 0 || r.y > 0) {  // black bars beside or above the picture
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    if (texture) {
      const SDL_Rect dest{r.x, r.y, r.w, r.h};
      SDL_RenderCopy(renderer_, texture, nullptr, &dest);
    }
    SDL_RenderPresent(renderer_);
    shown(blink);
  }

  // What was presented is the screen as it is now.
  void shown(bool blink) {
    watch_.drawn();
    shown_changes_ = pc::machine.video.changes;
    shown_blink_ = blink;
    dirty_ = false;
    last_present_ = Clock::now();
  }

  struct PreparedTexture {
    SDL_Texture* texture = nullptr;
    pc::ShownColours colours{};
    bool valid = false;
    std::uint64_t used = 0;
  };

  // The texture of the kept index frame in `colours`: a prepared one, or the least recently
  // used one coloured and uploaded anew. A graphics processor scales the picture itself; for
  // the software renderer the texture is prepared at the size shown, so that a present is a
  // plain copy and not a scaling of every pixel again.
  SDL_Texture* texture_for(const pc::ShownColours& colours, const PictureRect& shown) {
    const int w = software_renderer_ ? shown.w : indices_.width, h = software_renderer_ ? shown.h : indices_.height;
    if (texture_w_ != w || texture_h_ != h) {
      destroy_textures();
      texture_w_ = w;
      texture_h_ = h;
    }
    ++texture_clock_;
    for (PreparedTexture& p : textures_)
      if (p.valid && p.colours == colours) {
        p.used = texture_clock_;
        return p.texture;
      }
    if (textures_.size() < prepared_textures) {
      SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!t) return nullptr;
      textures_.push_back({t});
    }
    PreparedTexture& p = *std::min_element(textures_.begin(), textures_.end(), [](const auto& a, const auto& b) {
      return a.valid != b.valid ? !a.valid : a.used < b.used;
    });
    pc::colour_index_frame(indices_, colours, frame_);
    if (software_renderer_) {
      scale_nearest(frame_, w, h, scaled_);
      SDL_UpdateTexture(p.texture, nullptr, scaled_.data(), w * 4);
    } else {
      SDL_UpdateTexture(p.texture, nullptr, frame_.pixels.data(), frame_.width * 4);
    }
    p.colours = colours;
    p.valid = true;
    p.used = texture_clock_;
    return p.texture;
  }

  void destroy_textures() {
    for (PreparedTexture& p : textures_) SDL_DestroyTexture(p.texture);
    textures_.clear();
  }

  void release() {
    try {
      if (!display_lost) {
        destroy_textures();
        server_frames_.close();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        // The video subsystem is not shut down: the run is over, and its shutdown closes the
        // connection on which SDL wakes a waiting event loop after putting back Xlib's own
        // error handler. A wake-up still on its way to the window just destroyed then comes
        // back as a refused request, and Xlib's handler ends the process with status 1.
        if (video_up_) SDL_StopTextInput();
      }
    } catch (const pc::HostStop&) {
      // The display went away on the way out.
    }
    // Once the display is gone every call would go to the dead connection: what is left of
    // the window is left to the end of the process.
    textures_.clear();
    server_frames_.close(true);
    renderer_ = nullptr;
    window_ = nullptr;
    video_up_ = false;
    stop_thrown_flag = nullptr;
    broken_pipe_.release();
  }

  HostOptions options_;
  BrokenPipeIgnored broken_pipe_;
  KeyScript script_;
  bool paced_;  // the paced clock: machine time by modelled amounts, the real clock following
  bool typed_in_window_ = false;  // a key typed in the window reached the program
  Pacer pacer_;
  FlashFilter flash_;  // what the window shows of the background's flashes
  PacedRealTime paced_real_;
  int refresh_rate_;  // of the modelled adapter, for the paced holds
  std::unique_ptr<VideoCapture> recording_;  // --record-video
  std::unique_ptr<KeyRecorder> keys_;        // --record-keys
  std::unique_ptr<LiveAudio> audio_;

  bool video_up_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::vector<PreparedTexture> textures_;
  std::uint64_t texture_clock_ = 0;
  int texture_w_ = 0, texture_h_ = 0;
  bool software_renderer_ = false;
  std::vector<std::uint32_t> scaled_;  // a prepared texture of the software renderer
  pc::IndexFrame indices_;
  pc::RgbFrame frame_;
  ChangeWatch watch_;
  ServerFrames server_frames_;  // instead of a renderer, where there is no graphics processor
  bool fullscreen_ = false;

  Clock::time_point origin_{};
  Clock::duration refresh_ = duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
  Clock::time_point next_show_{}, last_present_{}, last_pump_{};
  std::uint64_t shown_changes_ = ~std::uint64_t{0};
  std::uint64_t polled_changes_ = ~std::uint64_t{0};  // machine.video.changes at the last idle poll
  bool shown_blink_ = true;
  bool dirty_ = true;

  bool suppress_text_ = false;
  std::string stop_reason_;
  bool stop_thrown_ = false;
};

}  // namespace

}  // namespace vornake::host

vornake::host::Host* vornake_make_window_host(const vornake::host::HostOptions& options) {
  return new vornake::host::WindowHost(options);
}
