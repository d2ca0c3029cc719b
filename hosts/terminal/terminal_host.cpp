// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the model's screen drawn in the terminal it was started from, keys read
// raw from it, machine time following the real clock.
//   - text modes: the character cells themselves, in their attributes' colours;
//   - graphics modes: the picture as an image (kitty, sixel, iTerm2) or in symbol cells,
//     scaled to the terminal at 4:3;
//   - Ctrl-] or SIGINT, SIGTERM, SIGHUP stop the program from outside (exit_host_stopped).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "hosts/common/audio_output.h"
#include "hosts/common/host.h"
#include "hosts/common/host_modules.h"
#include "hosts/common/flash_filter.h"
#include "hosts/common/redraw_gate.h"
#include "hosts/common/key_record.h"
#include "hosts/common/key_script.h"
#include "hosts/common/stop_signals.h"
#include "hosts/common/video_capture.h"
#include "hosts/terminal/terminal_cells.h"
#include "hosts/terminal/terminal_device.h"
#include "hosts/terminal/terminal_graphics.h"
#include "hosts/terminal/terminal_picture.h"
#include "hosts/terminal/terminal_symbols.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/common/pacing.h"
#include "services/platform/clock.h"
#include "services/platform/keyboard_bios.h"
#include "services/platform/screen_render.h"
#include "services/platform/video_bios.h"

namespace vornake::host {
namespace {

using Clock = std::chrono::steady_clock;
constexpr RedrawIntervals redraw_intervals = terminal_redraw_intervals;
constexpr auto pacing_refresh = std::chrono::microseconds(16667);  // the window's refresh, for holds
constexpr int query_wait_ms = 200;
// Where the terminal does not tell its cells' pixel size.
constexpr int assumed_cell_width = 10, assumed_cell_height = 20;
// A sixel image is drawn at the cells' own pixels, so a terminal of very many cells (or cells
// it says are huge) would get an image of as many pixels: it is kept within four times the
// 640x480 the picture is shown at, centred in the cells it then needs.
constexpr int sixel_largest_width = 2560, sixel_largest_height = 1920;
constexpr auto input_interval = std::chrono::milliseconds(2);       // keyboard checks while drawing
constexpr auto idle_wait = std::chrono::milliseconds(5);            // a poll that found nothing new
// The same while no tone is queued and the key script is done: only a key can change anything.
constexpr auto quiet_idle_wait = std::chrono::milliseconds(100);
constexpr auto longest_wait = std::chrono::milliseconds(10);
constexpr int graphics_min_columns = 40, graphics_min_rows = 15;
// A text screen of 25 rows is shown in as few as 16: blank rows are left out, then the view
// follows the cursor's row and one row says what is hidden.
constexpr int text_min_rows = 16;

class TerminalHost final : public Host {
 public:
  explicit TerminalHost(const HostOptions& options)
      : options_(options),
        script_(parse_key_script(options.keys)),
        paced_(script_.paced_clock() || !options.record_keys.empty()),
        pacer_(paced_ ? 1.0 : options.speed),
        flash_(options.gentle_flash),
        paced_real_(options.speed),
        refresh_rate_(refresh_rate_of(options.machine.adapter)) {
    script_.show_through(&flash_);
    recording_ = start_video_capture(options, &flash_, script_);
    keys_ = start_key_recording(options, script_, paced_, "a terminal");
  }

  void open() override {
    // The audio device first: what it has to say goes to standard error before the screen
    // is taken over.
    if (options_.audio) audio_ = open_live_audio(options_.speaker_filter);
    const GraphicsMethod wanted = parse_graphics_method(options_.terminal_graphics).value_or(GraphicsMethod::automatic);
    std::optional<std::string> answers;
    TerminalTraits traits = traits_from_environment(
        [](const char* name) {
          const char* v = std::getenv(name);
          return std::string(v ? v : "");
        },
        ColourDepth::direct);
    if (wanted == GraphicsMethod::automatic && !traits.in_tmux && !traits.in_screen)
      answers = TerminalDevice::query_graphics(query_wait_ms);
    device_.open();
    traits.depth = device_.depth();
    traits.kitty_answered = answers && answers_kitty(*answers);
    traits.sixel_answered = answers && answers_sixel(*answers);
    late_answers_ = LateAnswers(answers && !answers_complete(*answers));
    if (answers) answered_cell_ = answers_cell_pixels(*answers);
    graphics_ = choose_graphics(wanted, traits);
    if (const std::string& stand_in = device_.stand_in_type(); !stand_in.empty()) {
      const std::string asked = device_.asked_type();
      notice_ += (asked.empty() ? std::string("terminal: TERM is not set") : "terminal: no terminfo entry for TERM=" + asked) +
                 "; drawn as " + stand_in + "\n";
    }
    if (!graphics_.notice.empty()) notice_ += "terminal: " + graphics_.notice + "\n";
    if (graphics_.method == GraphicsMethod::kitty) device_.set_extra_restore(wrapped(kitty_delete_all));
    if (graphics_.pane_background) {
      device_.set_extra_restore(default_background_reset);
      // A run that was killed may have left its background in the pane: the first redraw
      // sets it or gives the pane its own back.
      pane_sent_ = pane_unknown;
    }
  }

  const GraphicsChoice& graphics() const { return graphics_; }

  void keyboard_idle() override {
    script_.host_turn(pc::machine_now());
    if (stop_thrown_) {
      pc::advance_clock_to(pc::machine_now() + pc::timer_input_hz / 1000);
      return;
    }
    check_stop();
    if (paced_) return paced_keyboard_idle();
    turn();
    if (script_.feed(pc::machine_now()) == KeyScript::Turn::delivered) return;
    const bool typed = read_keys();
    check_stop();
    if (typed) return;
    const bool nothing_new = pc::machine.video.changes == idle_changes_;
    idle_changes_ = pc::machine.video.changes;
    maybe_present();
    if (nothing_new) {
      // The program polls an unchanged screen: let the processor rest until a key comes.
      const bool quiet = pc::machine.timer.channel0_count == pc::counts_per_clock_tick && script_.exhausted();
      device_.wait_for_input(static_cast<long>(std::chrono::microseconds(quiet ? quiet_idle_wait : idle_wait).count()));
      turn();
      maybe_present();
    }
  }

  void wait_until(pc::MachineTime until) override {
    script_.host_turn(pc::machine_now());
    if (stop_thrown_) {
      pc::advance_clock_to(until);
      return;
    }
    check_stop();
    if (paced_) return paced_advance(until);
    for (;;) {
      turn();
      const pc::MachineTime real = real_machine_time();
      if (real >= until) break;
      read_keys();
      check_stop();
      maybe_present();
      const auto left_us = static_cast<long long>((until - real) * 1000000 / pc::timer_input_hz) + 1;
      device_.wait_for_input(static_cast<long>(std::min<long long>(
          left_us, std::chrono::duration_cast<std::chrono::microseconds>(longest_wait).count())));
    }
    advance_to(until);
    if (audio_) audio_->update(pc::machine_now());
  }

  void pace(pc::PacePoint point) override {
    script_.host_turn(pc::machine_now());
    if (stop_thrown_) return;
    check_stop();
    if (paced_) return paced_pace(point);
    turn();
    if (Clock::now() - last_input_ >= input_interval) {
      last_input_ = Clock::now();
      read_keys();
      check_stop();
    }
    // The same holds as in a window: a finished animation frame, each state of a flash and the
    // building up of the final fan are seen, at one redraw each.
    if (const int refreshes = pacer_.refreshes_at(point); refreshes > 0)
      show_and_hold(refreshes);
    else
      maybe_present();
  }

  // A host program named by COMSPEC writes to the terminal itself: the terminal is given back
  // first, with the program's last screen left standing above where the child starts.
  pc::HostProgramRun run_host_program(const std::string& path, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment,
                                      const std::string& directory) override {
    give_back_terminal();
    pc::HostProgramRun run = Host::run_host_program(path, arguments, environment, directory);
    check_stop();  // the program got the signal too and has ended
    return run;
  }

  void close(const ProgramOutcome& outcome) override {
    if (keys_) keys_->finish(pc::machine_now(), outcome.status);
    give_back_terminal();
    if (audio_) {
      audio_->finish(pc::machine_now());
      audio_.reset();
    }
    record_speaker_if_asked(options_.record_audio, options_.speaker_filter, "terminal");
    if (recording_) recording_->finish();
  }

  bool leaves_message_on_terminal() const override { return screen_kept_ && isatty(STDERR_FILENO); }

  // Restores the terminal; the last text screen stays in it, as DOS leaves it, above the
  // shell's prompt.
  void give_back_terminal() {
    if (!device_.is_open()) return;
    std::string last_screen;
    const pc::BiosModeGeometry& g = pc::current_geometry();
    if (!g.graphics && device_.has_alternate_screen()) {
      Cells text;
      text.reset(g.columns, g.rows);
      compose_text_screen(text, 0, 0);
      const int cursor_row = pc::machine.video.cursor_words[pc::machine.video.visible_page & 7] >> 8;
      last_screen = text_screen_lines(text, cursor_row, device_);
    }
    device_.close();  // gives the pane its own background back too
    pane_sent_.reset();
    device_.write(last_screen);
    screen_kept_ = !last_screen.empty();
    if (!notice_.empty()) std::cerr << notice_;
    notice_.clear();
  }

 private:
  bool screen_kept_ = false;
  // Machine time the real clock has reached, counted from the first turn of the host.
  pc::MachineTime real_machine_time() {
    const auto now = Clock::now();
    if (!clock_started_) {
      clock_started_ = true;
      origin_real_ = now;
      origin_machine_ = pc::machine_now();
    }
    const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - origin_real_).count());
    constexpr std::uint64_t billion = 1000000000;
    return origin_machine_ + ns / billion * pc::timer_input_hz + ns % billion * pc::timer_input_hz / billion;
  }

  // The paced clock's turns (key_record.h): a poll takes a typed key or the script's, else
  // costs its millisecond; a hold takes its refreshes of the modelled adapter; meanwhile the
  // terminal shows the screen and waits until the real clock has come as far.
  void paced_keyboard_idle() {
    read_keys();
    check_stop();
    if (script_.feed(pc::machine_now()) == KeyScript::Turn::delivered) return;
    paced_advance(script_.poll_end(pc::machine_now(), paced_poll_cost));
  }

  void paced_pace(pc::PacePoint point) {
    if (Clock::now() - last_input_ >= input_interval) {
      last_input_ = Clock::now();
      read_keys();
      check_stop();
    }
    if (point == pc::PacePoint::batch_line) return paced_advance(pc::machine_now() + paced_batch_line_cost);
    const int refreshes = pacer_.refreshes_at(point);
    if (refreshes <= 0) return;
    paced_advance(hold_end(pc::machine_now(), refreshes, refresh_rate_));
  }

  void paced_advance(pc::MachineTime until) {
    if (device_.continued()) resized_ = true, cursor_visible_ = false;
    maybe_present();
    const auto deadline = paced_real_.waits() ? paced_real_.due(until, Clock::now()) : Clock::now();
    if (deadline - Clock::now() < paced_sleep_threshold) {
      if (Clock::now() - last_input_ >= input_interval) {
        last_input_ = Clock::now();
        read_keys();
        check_stop();
      }
    } else {
      for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
        device_.wait_for_input(static_cast<long>(
            std::min<long long>(left, std::chrono::duration_cast<std::chrono::microseconds>(longest_wait).count())));
        read_keys();
        check_stop();
        maybe_present();
        if (audio_) audio_->update(pc::machine_now());
      }
    }
    advance_to(until);
    if (audio_) audio_->update(pc::machine_now());
  }

  // One host turn: machine time catches up with the real clock, the speaker is heard.
  void turn() {
    if (device_.continued()) resized_ = true, cursor_visible_ = false;
    const pc::MachineTime target = real_machine_time();
    if (target > pc::machine_now()) advance_to(target);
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

  void check_stop() {
    if (stop_thrown_) return;
    const int signal_number = device_.stop_signal();
    const bool scripted = !signal_number && !stop_key_ && script_.stop_due(pc::machine_now());
    if (!signal_number && !stop_key_ && !scripted) return;
    stop_thrown_ = true;
    if (keys_) keys_->stopped(pc::machine_now(), script_.turns_before());
    throw pc::HostStop{exit_host_stopped, signal_number ? stopped_by_signal("terminal", signal_number)
                                          : scripted    ? std::string("terminal: ") + KeyScript::stop_message
                                                        : std::string("terminal: stopped by the host key ") + host_stop_key_name};
  }

  // Puts what was typed into the BIOS keyboard buffer; true when a key went in.
  bool read_keys() {
    inputs_.clear();
    device_.read(inputs_);
    late_answers_.filter(inputs_, Clock::now());
    bool pushed = false;
    for (const TerminalInput& in : inputs_)
      if (in.kind == TerminalInput::Kind::resize) resized_ = true;
    for (const KeyAction& action : decode_inputs(inputs_)) {
      if (action.kind == KeyAction::Kind::host_stop) stop_key_ = true;
      if (action.kind != KeyAction::Kind::key) continue;
      if (paced_) {
        script_.type(action.key);  // delivered at the next poll
        pushed = true;
      } else {
        pushed = pc::keyboard_push(action.key.character, action.key.scan) || pushed;
      }
    }
    return pushed;
  }

  bool cursor_shown() const {
    const pc::BiosModeGeometry& g = pc::current_geometry();
    const auto& v = pc::machine.video;
    const int start = v.cursor_shape >> 8 & 0x1F, end = v.cursor_shape & 0x1F;
    return !g.graphics && !(v.cursor_shape & 0x2000) && start <= end;
  }

  std::uint32_t cursor_state() const {
    const auto& v = pc::machine.video;
    return static_cast<std::uint32_t>(v.cursor_words[v.visible_page & 7]) << 1 | (cursor_shown() ? 1u : 0u);
  }

  // What the next redraw must do, and so how soon it may come.
  ScreenChanges pending_changes() const {
    ScreenChanges c = watch_.since_drawn();
    if (!painted_ || resized_ || cursor_state() != drawn_cursor_) c.picture = true;
    if (flash_.holding()) c.colours = true;  // the filter lets the background change later
    return c;
  }

  // When the next redraw may come for these changes: the interval after the last one, or
  // longer after a redraw of many bytes.
  // A redraw that took long (a slow machine, a large image, a terminal slow to take its bytes)
  // is followed by at least as long without one, so the program still runs at least half the
  // time.
  Clock::time_point next_present(const ScreenChanges& changes) const {
    return std::max({last_present_ + redraw_intervals.for_changes(changes), byte_rate_.next(),
                     last_present_ + 2 * present_took_});
  }

  void maybe_present() {
    const ScreenChanges changes = pending_changes();
    if (!changes.any() || Clock::now() < next_present(changes)) return;
    present();
  }

  // Something complete is on the screen: show it and keep it there for some redraw intervals
  // (of the picture, or of the colours when only they changed).
  void show_and_hold(int refreshes) {
    const ScreenChanges changes = pending_changes();
    if (!changes.picture && changes.colours) {
      // A flash state: each one is seen, for a redraw interval of the colours (or as long as
      // the byte limit asks).
      for (auto now = Clock::now(); now < next_present(changes); now = Clock::now()) {
        read_keys();
        check_stop();
        device_.wait_for_input(static_cast<long>(
            std::chrono::duration_cast<std::chrono::microseconds>(next_present(changes) - now).count()));
        turn();
      }
      present();
    } else if (changes.any() && Clock::now() >= next_present(changes)) {
      present();  // a picture: drawn when a redraw is due, else seen at the next one
    }
    // The hold keeps the program's pace as in a window.
    const auto until = Clock::now() + pacing_refresh * refreshes;
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
      read_keys();
      check_stop();
      device_.wait_for_input(static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(until - now).count()));
      turn();
    }
  }

  // An image sequence as the terminal gets it: inside tmux each piece passed through.
  std::string wrapped(std::string_view sequence) const {
    if (!graphics_.tmux_passthrough) return std::string(sequence);
    std::string out;
    while (!sequence.empty()) {
      std::size_t end = sequence.find("\x1b\\");
      end = end == std::string_view::npos ? sequence.size() : end + 2;
      out += tmux_passthrough(sequence.substr(0, end));
      sequence.remove_prefix(end);
    }
    return out;
  }

  // What the terminal should show now; an image to place goes to image_.
  void compose(Cells& out) {
    const pc::BiosModeGeometry& g = pc::current_geometry();
    text_shown_ = false;
    image_.clear();
    shown_rows_.clear();
    pane_wanted_.reset();
    if (!g.graphics) {
      if (out.columns < g.columns || out.rows < std::min(g.rows, text_min_rows))
        return too_small(out, g.columns, std::min(g.rows, text_min_rows));
      text_shown_ = true;
      if (out.rows >= g.rows) {
        compose_text_screen(out, 0, 0);
        return;
      }
      Cells screen;
      screen.reset(g.columns, g.rows);
      compose_text_screen(screen, 0, 0);
      const auto& v = pc::machine.video;
      fit_text_rows(screen, out.rows, v.cursor_words[v.visible_page & 7] >> 8, view_first_row_, out, shown_rows_);
      return;
    }
    if (out.columns < graphics_min_columns || out.rows < graphics_min_rows)
      return too_small(out, graphics_min_columns, graphics_min_rows);
    // Display memory is read again only when the picture changed; colours alone colour the
    // kept index frame.
    if (watch_.since_drawn().picture || indices_.indices.empty()) {
      pc::render_visible_indices(indices_);
      symbol_pictures_.clear();
    }
    pc::ShownColours colours = flash_.shown_now();
    if (graphics_.pane_background) {
      // The background is the pane's colour, told to the terminal apart from the cells, so
      // the cells stay the same through a flash. Around the picture the screen's border
      // (overscan, black after every mode set) is drawn, as it must not flash.
      pane_wanted_ = colours[0];
      colours[0] = pane_colour;
      out.reset(out.columns, out.rows, Cell{U' ', 0, 0});
    }
    pc::colour_index_frame(indices_, colours, frame_);
    const std::uint32_t background = colours[0];
    if (shows_pixels(graphics_.method)) return compose_image(out);
    if (graphics_.method == GraphicsMethod::symbols) {
      // Sextants are two pixels wide and three high: a cell is about 1:2, so 4:3 takes
      // twice as many rows' worth of width.
      const PictureFit fit = fit_picture_cells(out.columns, out.rows, 1, 2);
      const int top = (out.rows - fit.rows) / 2, left = (out.columns - fit.columns) / 2;
      const bool captions = captions_shown(fit.columns * 2, fit.rows * 3);
      const Cells& picture = symbol_picture(colours, fit.columns, fit.rows, captions);
      for (int row = 0; row < fit.rows && top + row < out.rows; ++row)
        for (int col = 0; col < fit.columns && left + col < out.columns; ++col)
          out.at(top + row, left + col) = picture.at(row, col);
      if (captions) overlay_captions(frame_, background, out, top, left, fit.columns, fit.rows);
      return;
    }
    const PictureFit fit = fit_picture(frame_.width, frame_.height, out.columns, out.rows);
    const int top = (out.rows - fit.rows) / 2, left = (out.columns - fit.columns) / 2;
    const bool captions = captions_shown(fit.columns, fit.rows * 2);
    compose_half_blocks(captions ? without_text(background) : frame_, background, out, top, left, fit.columns, fit.rows);
    if (captions) overlay_captions(frame_, background, out, top, left, fit.columns, fit.rows);
  }

  // The picture with the cells of the written text in the background, for a character
  // picture the captions go over.
  const pc::RgbFrame& without_text(std::uint32_t background) {
    without_text_ = frame_;
    erase_written_text(without_text_, background);
    return without_text_;
  }

  // The text the program wrote goes over a character picture when asked for, or by default
  // where the picture's parts are too coarse to draw its glyphs.
  bool captions_shown(int parts_across, int parts_down) const {
    if (options_.terminal_captions == "on") return true;
    if (options_.terminal_captions == "off") return false;
    return glyphs_too_coarse(frame_.width, frame_.height, parts_across, parts_down);
  }

  // The picture as an image over the cells it occupies, which stay blank. Sixel and iTerm2
  // images move the cursor below them, so they keep off the last row (it would scroll).
  void compose_image(Cells& out) {
    // The window size report's pixels, else the cell size the terminal answered, else a guess.
    int cell_w = device_.cell_width(), cell_h = device_.cell_height();
    if ((cell_w <= 0 || cell_h <= 0) && answered_cell_) cell_w = answered_cell_->width, cell_h = answered_cell_->height;
    if (cell_w <= 0 || cell_h <= 0 || cell_w > sixel_largest_width / 8 || cell_h > sixel_largest_height / 8)
      cell_w = assumed_cell_width, cell_h = assumed_cell_height;
    const int usable_rows = graphics_.method == GraphicsMethod::kitty ? out.rows : out.rows - 1;
    int usable_columns = out.columns, fitted_rows = usable_rows;
    if (graphics_.method == GraphicsMethod::sixel) {
      usable_columns = std::min(usable_columns, sixel_largest_width / cell_w);
      fitted_rows = std::min(fitted_rows, sixel_largest_height / cell_h);
    }
    const PictureFit fit = fit_picture_cells(usable_columns, fitted_rows, cell_w, cell_h);
    if (fit.columns <= 0 || fit.rows <= 0) return;
    image_area_ = {(usable_rows - fit.rows) / 2, (out.columns - fit.columns) / 2, fit.columns, fit.rows};
    image_wanted_ = true;
    int image_cell_w = cell_w, image_cell_h = cell_h;
    if (graphics_.method != GraphicsMethod::sixel) {
      // The terminal scales these itself: sent with every pixel of the picture, at 4:3, and
      // no larger.
      image_cell_w = (frame_.width + fit.columns - 1) / fit.columns;
      image_cell_h = (frame_.width * 3 / 4 + fit.rows - 1) / fit.rows;
    }
    int image_height = fit.rows * image_cell_h;
    // Sixel images come in bands of six pixel rows; a picture of whole bands is sent as it is.
    if (graphics_.method == GraphicsMethod::sixel) image_height -= image_height % 6;
    scale_nearest(frame_, fit.columns * image_cell_w, image_height, scaled_);
    if (image_on_screen_ && scaled_.pixels == sent_image_.pixels && scaled_.width == sent_image_.width &&
        image_area_ == drawn_area_)
      return;
    const std::string sequence =
        encoder().image(graphics_.method, scaled_, fit.columns, fit.rows, image_cell_w, image_cell_h);
    image_ = device_.move(image_area_.top, image_area_.left) + wrapped(sequence);
    sent_image_ = scaled_;
  }

  // The symbol cells of the picture in these colours. Choosing them counts every pixel's
  // colour into its parts (up to 3 ms for a 640x350 picture, some per cent of a core at the
  // redraw rate), and a flash alternates a few sets of colours over one picture: the cells of
  // each set are kept until the picture changes.
  const Cells& symbol_picture(const pc::ShownColours& colours, int columns, int rows, bool without_captions) {
    ++symbol_clock_;
    for (SymbolPicture& p : symbol_pictures_)
      if (p.colours == colours && p.cells.columns == columns && p.cells.rows == rows &&
          p.without_captions == without_captions) {
        p.used = symbol_clock_;
        return p.cells;
      }
    constexpr std::size_t most_kept = 4;
    if (symbol_pictures_.size() == most_kept)
      symbol_pictures_.erase(std::min_element(symbol_pictures_.begin(), symbol_pictures_.end(),
                                              [](const SymbolPicture& a, const SymbolPicture& b) { return a.used < b.used; }));
    SymbolPicture& p = symbol_pictures_.emplace_back();
    p.colours = colours;
    p.without_captions = without_captions;
    p.used = symbol_clock_;
    p.cells.reset(columns, rows);
    compose_symbols(without_captions ? without_text(colours[0]) : frame_, colours[0], p.cells, 0, 0, columns, rows);
    return p.cells;
  }

  PictureEncoder& encoder() {
    if (!encoder_) encoder_ = std::make_unique<PictureEncoder>();
    return *encoder_;
  }

  void too_small(Cells& out, int columns, int rows) {
    compose_notice(out, {"Terminal too small",
                         std::to_string(columns) + "x" + std::to_string(rows) + " needed, " +
                             std::to_string(out.columns) + "x" + std::to_string(out.rows) + " now",
                         std::string(host_stop_key_name) + " ends the program"});
  }

  void present() {
    last_present_ = Clock::now();
    const int columns = device_.columns(), rows = device_.rows();
    std::string out;
    auto clear = [&] {
      if (image_on_screen_ && graphics_.method == GraphicsMethod::kitty) out += wrapped(kitty_delete_all);
      out += device_.clear_screen_code();
      shown_.reset(columns, rows);
      image_on_screen_ = false;
    };
    if (!painted_ || resized_ || shown_.columns != columns || shown_.rows != rows) clear();
    painted_ = true;
    resized_ = false;
    wanted_.reset(columns, rows);
    image_wanted_ = false;
    compose(wanted_);
    // An image is not in the cells: when it goes or moves, the screen is cleared first.
    if (image_on_screen_ && (!image_wanted_ || !(image_area_ == drawn_area_))) clear();
    if (pane_wanted_ != pane_sent_) {
      out += pane_wanted_ ? default_background_code(*pane_wanted_) : std::string(default_background_reset);
      pane_sent_ = pane_wanted_;
    }
    out += paint_changes(shown_, wanted_, device_, device_.scrolls_at_last_cell());
    if (!image_.empty()) {
      out += image_;
      image_on_screen_ = true;
      drawn_area_ = image_area_;
    }
    // The hardware cursor, when the program shows one, sits on its cell.
    const auto& v = pc::machine.video;
    int cursor_row = v.cursor_words[v.visible_page & 7] >> 8;
    const int cursor_col = v.cursor_words[v.visible_page & 7] & 0xFF;
    if (!shown_rows_.empty()) {
      const auto at = std::find(shown_rows_.begin(), shown_rows_.end(), cursor_row);
      cursor_row = at == shown_rows_.end() ? rows : static_cast<int>(at - shown_rows_.begin());
    }
    const bool visible = text_shown_ && cursor_shown() && cursor_row < rows && cursor_col < columns;
    if (visible) out += device_.move(cursor_row, cursor_col);
    if (visible != cursor_visible_) {
      out += device_.cursor_code(visible);
      cursor_visible_ = visible;
    }
    device_.write(out);
    byte_rate_.sent(last_present_, out.size());
    present_took_ = Clock::now() - last_present_;
    std::swap(shown_, wanted_);
    watch_.drawn();
    drawn_cursor_ = cursor_state();
  }

  struct Area {
    int top = 0, left = 0, columns = 0, rows = 0;
    bool operator==(const Area&) const = default;
  };

  HostOptions options_;
  KeyScript script_;
  bool paced_;  // the paced clock: machine time by modelled amounts, the real clock following
  Pacer pacer_;
  FlashFilter flash_;  // what the terminal shows of the background's flashes
  PacedRealTime paced_real_;
  int refresh_rate_;  // of the modelled adapter, for the paced holds
  std::unique_ptr<KeyRecorder> keys_;  // --record-keys
  std::unique_ptr<VideoCapture> recording_;  // --record-video
  TerminalDevice device_;
  std::unique_ptr<LiveAudio> audio_;
  std::vector<TerminalInput> inputs_;
  bool stop_key_ = false, stop_thrown_ = false;

  bool clock_started_ = false;
  Clock::time_point origin_real_{};
  pc::MachineTime origin_machine_ = 0;

  Cells shown_, wanted_;
  pc::IndexFrame indices_;
  pc::RgbFrame frame_, without_text_;
  ChangeWatch watch_;
  bool painted_ = false, resized_ = false, text_shown_ = false, cursor_visible_ = false;
  // The pane's background the picture wants (palette register 0's colour) and the one set,
  // nothing for the terminal's own (GraphicsChoice::pane_background).
  std::optional<std::uint32_t> pane_wanted_, pane_sent_;
  static constexpr std::uint32_t pane_unknown = 0xFFFFFFFF;  // no colour: never wanted
  std::uint64_t idle_changes_ = 0;
  std::uint32_t drawn_cursor_ = 0;
  Clock::time_point last_present_{}, last_input_{};
  ByteRate byte_rate_{terminal_bytes_per_second};
  Clock::duration present_took_{};

  GraphicsChoice graphics_;
  std::optional<CellPixels> answered_cell_;  // the cells' pixels as the terminal answered
  LateAnswers late_answers_;  // the queries' answers that come after the wait, kept from the program
  std::string notice_;  // lines said on standard error after the terminal is given back
  std::unique_ptr<PictureEncoder> encoder_;
  struct SymbolPicture {
    pc::ShownColours colours{};
    bool without_captions = false;  // drawn without the written text's cells
    Cells cells;
    std::uint64_t used = 0;
  };
  std::vector<SymbolPicture> symbol_pictures_;  // of the picture in indices_, by colours
  std::uint64_t symbol_clock_ = 0;
  std::string image_;                 // the image sequence of this redraw, "" for none
  pc::RgbFrame scaled_, sent_image_;  // the picture at the image's size, and the one on screen
  Area image_area_, drawn_area_;
  bool image_on_screen_ = false, image_wanted_ = false;
  std::vector<int> shown_rows_;  // a text screen in fewer rows: the screen row of each row
  int view_first_row_ = 0;
};

}  // namespace

}  // namespace vornake::host

vornake::host::Host* vornake_make_terminal_host(const vornake::host::HostOptions& options) {
  return new vornake::host::TerminalHost(options);
}
