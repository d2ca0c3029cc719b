// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/process/workloads.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "bench/process/processes.h"

namespace vornake::bench {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string figure(double value, const char* unit, int decimals = 1) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}
std::string ms(double seconds) { return figure(seconds * 1000, "ms", seconds < 0.1 ? 1 : 0); }
std::string percent(double share) { return figure(share * 100, "%", 1); }

void note(const std::string& line) { std::cerr << "process bench: " << line << "\n"; }

// A disk whose -.BAT is `batch`, with a C: folder; setup is answered so that it hands over
// to the model's command interpreter, which runs the batch file with A and C.
struct BatchRun {
  fs::path disk, c_drive;
  Command command;
};

BatchRun batch_run(const Settings& s, const std::string& name, const std::string& batch, std::vector<std::string> env) {
  BatchRun run;
  const fs::path base = fs::path(s.work) / name;
  run.disk = base / "disk";
  run.c_drive = base / "c";
  fs::create_directories(run.disk);
  std::string crlf;
  for (char ch : batch) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  write_text((run.disk / "-.BAT").string(), crlf);
  run.command.argv = {s.setup, "--display=none", "--dos-dir=" + run.disk.string(), "--drive=C:" + run.c_drive.string(),
                      "--keys=1 A C J"};
  run.command.environment = std::move(env);
  run.command.output = (base / "output.txt").string();
  return run;
}

void fresh_folder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

// Small files with their own contents: `folders` folders of `per_folder` files under `root`
// (or the files straight in `root` when folders is 0).
void make_files(const fs::path& root, int folders, int per_folder) {
  auto fill = [](const fs::path& folder, int count, int folder_number) {
    fs::create_directories(folder);
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%07d.TXT", i);
      std::ostringstream text;
      for (int line = 0; line < 4; ++line) text << "Datei " << i << " im Ordner " << folder_number << ", Zeile " << line << "\r\n";
      write_text((folder / name).string(), text.str());
    }
  };
  if (folders == 0) return fill(root, per_folder, 0);
  for (int f = 1; f <= folders; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "D%03d", f);
    fill(root / name, per_folder, f);
  }
}

std::size_t count_files(const fs::path& root) {
  std::size_t n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) ++n;
  return n;
}

std::string megabytes(double mb) { return figure(mb, "MB", mb < 10 ? 1 : 0); }

// Ours against `cp -r` and the plain copy_file_range walker on the same tree, alternated;
// the times and the peak resident memory of each. A run of ours that takes longer than a
// minute is not repeated.
std::vector<Row> copy_against_cp(const Settings& s, const std::string& name, const std::string& label,
                                 const std::string& batch, int folders, int per_folder, const std::string& goal) {
  BatchRun run = batch_run(s, name, batch, environment_with({}));
  make_files(run.disk / "TREE", folders, per_folder);
  const std::size_t expected = count_files(run.disk / "TREE");
  const fs::path peer_target = fs::path(s.work) / name / "peer";
  std::vector<double> ours, cp, walker, ours_mb, cp_mb, walker_mb;
  for (int i = 0; i < s.runs; ++i) {
    fresh_folder(run.c_drive);
    const Measured o = run_measured(run.command);
    if (count_files(run.c_drive / "TREE") != expected) throw std::runtime_error(label + ": not every file was copied");
    fs::remove_all(run.c_drive);
    fresh_folder(peer_target);
    const Measured c =
        run_measured({{"cp", "-r", (run.disk / "TREE").string(), (peer_target / "TREE").string()}, environment_with({})});
    fresh_folder(peer_target);
    const Measured w = run_measured({{s.walker, (run.disk / "TREE").string(), (peer_target / "TREE").string()}, environment_with({})});
    if (count_files(peer_target / "TREE") != expected) throw std::runtime_error(label + ": the walker missed files");
    fs::remove_all(peer_target);
    ours.push_back(o.seconds);
    cp.push_back(c.seconds);
    walker.push_back(w.seconds);
    ours_mb.push_back(o.peak_mb);
    cp_mb.push_back(c.peak_mb);
    walker_mb.push_back(w.peak_mb);
    note(label + ": ours " + s_or_ms(o.seconds) + " " + megabytes(o.peak_mb) + ", cp -r " + s_or_ms(c.seconds) + " " +
         megabytes(c.peak_mb) + ", walker " + s_or_ms(w.seconds));
    if (o.seconds > 60) break;
  }
  fs::remove_all(fs::path(s.work) / name);
  const double t = median(ours), tc = median(cp), tw = median(walker);
  return {{label, s_or_ms(t), "cp -r: " + s_or_ms(tc) + "; copy_file_range walker: " + s_or_ms(tw),
           ratio(t, tc) + " / " + ratio(t, tw), goal},
          {label + ", peak memory", megabytes(median(ours_mb)),
           "cp -r: " + megabytes(median(cp_mb)) + "; walker: " + megabytes(median(walker_mb)),
           ratio(median(ours_mb), median(cp_mb)), "≤ 16 MB, flat in the count"}};
}

// A counter of decimal digits kept in variables D0 (units) to D(n-1), counted up by jumps to
// a label per digit value: `turns` turns of three batch lines each, then EXIT.
std::string goto_batch(int digits) {
  std::string b = "@ECHO OFF\n";
  for (int d = 0; d < digits; ++d) b += "SET D" + std::to_string(d) + "=0\n";
  b += ":TURN\nGOTO A%D0%\n";
  for (int d = 0; d < digits; ++d) {
    const std::string label(1, static_cast<char>('A' + d)), var = "D" + std::to_string(d);
    for (int v = 0; v <= 8; ++v) b += ":" + label + std::to_string(v) + "\nSET " + var + "=" + std::to_string(v + 1) + "\nGOTO TURN\n";
    b += ":" + label + "9\nSET " + var + "=0\n";
    b += d + 1 < digits ? "GOTO " + std::string(1, static_cast<char>('A' + d + 1)) + "%D" + std::to_string(d + 1) + "%\n" : "EXIT 0\n";
  }
  return b;
}

// The same counter in bash: a case per digit.
std::string goto_bash(int digits) {
  std::string b = "#!/bin/bash\n";
  for (int d = 0; d < digits; ++d) b += "d" + std::to_string(d) + "=0\n";
  b += "while :; do\n";
  std::string close;
  for (int d = 0; d < digits; ++d) {
    const std::string var = "d" + std::to_string(d);
    b += "case $" + var + " in\n";
    for (int v = 0; v <= 8; ++v) b += std::to_string(v) + ") " + var + "=" + std::to_string(v + 1) + ";;\n";
    b += "9) " + var + "=0\n";
    if (d + 1 == digits) b += "break\n";
    close = ";;\nesac\n" + close;
  }
  b += close + "done\n";
  return b;
}

std::vector<std::string> small_environment() {
  std::vector<std::string> env{"PATH=/usr/bin:/bin"};
  if (const char* home = getenv("HOME")) env.push_back(std::string("HOME=") + home);
  return env;
}

std::vector<std::string> large_environment(int count) {
  std::vector<std::string> env = small_environment();
  for (int i = 1; env.size() < static_cast<std::size_t>(count); ++i) {
    char entry[64];
    std::snprintf(entry, sizeof entry, "VARIABLE_%03d=Wert Nummer %03d fuer den Test", i, i);
    env.push_back(entry);
  }
  return env;
}

// Running, not ended (an ended child of ours stays a zombie until it is reaped).
bool alive(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// A display or terminal server and one program on it: processor time over the idle interval.
struct IdleFigures {
  double program = 0, server = 0, driver_threads = 0;
};

IdleFigures measure_idle(const Settings& s, pid_t program, pid_t server, const char* driver_prefix) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s.settle_seconds));
  if (!alive(program)) throw std::runtime_error("the program ended before it was measured");
  const double program0 = process_cpu_seconds(program), server0 = process_cpu_seconds(server);
  const auto threads0 = thread_cpu_seconds(program);
  const auto begin = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(s.idle_seconds));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (!alive(program)) throw std::runtime_error("the program ended before it was measured");
  IdleFigures f;
  f.program = (process_cpu_seconds(program) - program0) / seconds;
  f.server = (process_cpu_seconds(server) - server0) / seconds;
  if (driver_prefix)
    for (const auto& [name, cpu] : thread_cpu_seconds(program))
      if (name.rfind(driver_prefix, 0) == 0) f.driver_threads += (cpu - (threads0.count(name) ? threads0.at(name) : 0)) / seconds;
  return f;
}

// Processor time of each of `pids` over the idle interval, as a share of a core.
std::vector<double> idle_shares(const Settings& s, const std::vector<pid_t>& pids) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s.settle_seconds));
  std::vector<double> before;
  for (const pid_t p : pids) {
    if (!alive(p)) throw std::runtime_error("a process ended before it was measured");
    before.push_back(process_cpu_seconds(p));
  }
  const auto begin = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(s.idle_seconds));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::vector<double> shares;
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (!alive(pids[i])) throw std::runtime_error("a process ended before it was measured");
    shares.push_back((process_cpu_seconds(pids[i]) - before[i]) / seconds);
  }
  return shares;
}

// Two programs, each with its server, measured over the same interval.
std::pair<IdleFigures, IdleFigures> measure_idle_pair(const Settings& s, std::pair<pid_t, pid_t> first,
                                                      std::pair<pid_t, pid_t> second) {
  const std::vector<double> f = idle_shares(s, {first.first, first.second, second.first, second.second});
  return {IdleFigures{f[0], f[1]}, IdleFigures{f[2], f[3]}};
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!wait_until([&] { return waitpid(pid, nullptr, WNOHANG) != 0; }, milliseconds(10000))) {
    kill(pid, SIGKILL);
    wait_for(pid);
  }
}

class VirtualDisplay {
 public:
  // Xvfb picks a free display number; when another server takes the same number at the same
  // moment, it gives up, and a second try finds another.
  explicit VirtualDisplay(const Settings&) {
    for (int attempt = 1;; ++attempt) {
      if (try_start()) return;
      if (attempt == 3) throw std::runtime_error("Xvfb did not start");
      note("Xvfb did not start; trying again");
    }
  }
  ~VirtualDisplay() { stop(pid_); }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  bool try_start() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], 3);
      const int quiet = ::open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset", nullptr);
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n <= 0) {
      stop(pid);
      return false;
    }
    pid_ = pid;
    display_ = ":" + std::string(buffer, static_cast<std::size_t>(n));
    while (!display_.empty() && display_.back() == '\n') display_.pop_back();
    return true;
  }

  pid_t pid_ = -1;
  std::string display_;
};

Command window_title(const Settings& s, const std::string& display, const std::string& keys, std::vector<std::string> extra) {
  extra.push_back("DISPLAY=" + display);
  Command c{{s.title, "--display=window", "--dos-dir=" + s.disk}, environment_with(extra)};
  if (!keys.empty()) c.argv.push_back("--keys=" + keys);
  c.output = s.work + "/window.txt";
  return c;
}

std::string tmux(const std::string& socket, const std::vector<std::string>& args) {
  std::string line = "tmux -L " + socket + " -f /dev/null";
  for (const std::string& a : args) line += " '" + a + "'";
  std::string out;
  if (FILE* p = popen(line.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

std::vector<Row> headless_start(const Settings& s) {
  const Command title{{s.title, "--display=none", "--dos-dir=" + s.disk, "--keys=x x"}, environment_with({})};
  const Command empty{{"/bin/true"}, environment_with({})};
  std::vector<double> ours, peer;
  for (int i = 0; i < s.runs * 4; ++i) {
    ours.push_back(run_timed(title));
    peer.push_back(run_timed(empty));
  }
  Command libraries{{s.title}, environment_with({"LD_TRACE_LOADED_OBJECTS=1"})};
  libraries.output = s.work + "/libraries.txt";
  run_timed(libraries);
  const std::string list = read_text(libraries.output);
  const auto count = std::count(list.begin(), list.end(), '\n');
  return {{"headless start to exit (`title --display=none --keys \"x x\"`), " + std::to_string(count) + " shared objects",
           ms(median(ours)), "/bin/true: " + ms(median(peer)), ratio(median(ours), median(peer)), "< 15 ms"}};
}

std::vector<Row> xcopy_tree(const Settings& s) {
  std::vector<Row> rows;
  for (const int files : s.files) {
    const int folders = 100, per_folder = std::max(1, files / folders);
    for (Row& r : copy_against_cp(s, "xcopy", "XCOPY /S /E of " + std::to_string(folders * per_folder) + " files in 100 folders",
                                  "@ECHO OFF\nMD %2:\\TREE\nXCOPY %1:\\TREE %2:\\TREE /S /E\nIF ERRORLEVEL 1 EXIT 1\nEXIT 0\n",
                                  folders, per_folder, "≤ 1.1× cp -r"))
      rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<Row> copy_flat(const Settings& s) {
  std::vector<Row> rows;
  for (const int files : s.files)
    for (Row& r : copy_against_cp(s, "copy", "COPY *.* of " + std::to_string(files) + " files in one folder",
                                  "@ECHO OFF\nMD %2:\\TREE\nCOPY %1:\\TREE\\*.* %2:\\TREE\nIF ERRORLEVEL 1 EXIT 1\nEXIT 0\n", 0,
                                  files, "≤ 1.1× cp -r, linear in the count"))
      rows.push_back(std::move(r));
  return rows;
}

std::vector<Row> goto_loop(const Settings& s) {
  int digits = 0;
  for (int t = s.turns; t > 1; t /= 10) ++digits;
  const fs::path script = fs::path(s.work) / "loop.sh";
  write_text(script.string(), goto_bash(digits));
  std::vector<Row> rows;
  for (const int variables : {0, 250}) {
    const auto env = variables ? large_environment(variables) : small_environment();
    BatchRun run = batch_run(s, "goto", goto_batch(digits), env);
    if (s.lift_idle_limit) run.command.argv.push_back("--idle-limit=86400000");  // 24 h of machine time
    const Command bash{{"bash", script.string()}, env};
    std::vector<double> ours, peer;
    for (int i = 0; i < s.runs; ++i) {
      fresh_folder(run.c_drive);
      ours.push_back(run_timed(run.command));
      peer.push_back(run_timed(bash));
    }
    rows.push_back({"batch GOTO loop of " + std::to_string(s.turns) + " turns, " +
                        (variables ? std::to_string(env.size()) + " environment variables" : "small environment"),
                    ms(median(ours)), "bash: " + ms(median(peer)), ratio(median(ours), median(peer)),
                    s.lift_idle_limit ? "≤ 0.2× bash" : "≤ 0.3× bash, independent of the environment"});
    fs::remove_all(fs::path(s.work) / "goto");
  }
  return rows;
}

std::vector<Row> window_idle(const Settings& s) {
  VirtualDisplay x(s);
  std::vector<Row> rows;
  for (const auto& [state, keys, goal] :
       {std::tuple{"picture (background flashing)", "x", "< 5 % in all, our own threads < 1 %"},
        std::tuple{"captions' key", "", "< 1 %"}}) {
    const pid_t title = start(window_title(s, x.display(), keys, {}));
    const IdleFigures f = measure_idle(s, title, x.pid(), "llvmpipe");
    stop(title);
    rows.push_back({std::string("window under Xvfb, waiting at the ") + state, percent(f.program) + " (GL driver threads " +
                        percent(f.driver_threads) + ") + X server " + percent(f.server),
                    "", "", goal});
  }
  return rows;
}

// A tmux server of its own with the title in a 120x40 pane: its pid and the title's.
struct TmuxPane {
  std::string socket;
  pid_t server = 0, title = 0;
  TmuxPane(const Settings& s, const std::string& name, const std::string& options) : socket(name) {
    const std::string command = "exec " + s.title + " --display=terminal --dos-dir=" + s.disk + " " + options + " 2>" +
                                s.work + "/" + name + ".txt";
    tmux(socket, {"new-session", "-d", "-x", "120", "-y", "40", command});
    server = static_cast<pid_t>(std::stol("0" + tmux(socket, {"display-message", "-p", "#{pid}"})));
    title = static_cast<pid_t>(std::stol("0" + tmux(socket, {"display-message", "-p", "#{pane_pid}"})));
    if (server <= 0 || title <= 0) throw std::runtime_error("tmux did not start the title");
  }
  ~TmuxPane() { tmux(socket, {"kill-server"}); }
};

// A tmux client attached to a server, in a pseudo-terminal of 120x41 cells (the pane and the
// status line) whose output is read and dropped: a terminal that takes everything at once.
class TmuxClient {
 public:
  explicit TmuxClient(const std::string& socket) {
    winsize ws{};
    ws.ws_col = 120, ws.ws_row = 41;
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
      unsetenv("TMUX");
      setenv("TERM", "xterm-256color", 1);
      setenv("COLORTERM", "truecolor", 1);
      execlp("tmux", "tmux", "-L", socket.c_str(), "-f", "/dev/null", "attach", nullptr);
      _exit(127);
    }
    reader_ = std::thread([this] {
      char buffer[65536];
      while (!done_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && ::read(fd_, buffer, sizeof buffer) <= 0) break;
      }
    });
  }
  ~TmuxClient() {
    done_ = true;
    reader_.join();
    stop(pid_);
    close(fd_);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::thread reader_;
};

std::vector<Row> terminal_idle(const Settings& s) {
  const std::string socket = "vornake-bench-" + std::to_string(getpid());
  std::vector<Row> rows;
  {
    // The method tmux gets (symbols) beside the half blocks in a second pane over the same
    // seconds, so that what the other builds on the machine take from both is the same.
    const TmuxPane ours(s, socket, "--keys=x"), peer(s, socket + "-halfblocks", "--keys=x --terminal-graphics=halfblocks");
    const auto figures = measure_idle_pair(s, {ours.title, ours.server}, {peer.title, peer.server});
    const IdleFigures& f = figures.first;
    const IdleFigures& h = figures.second;
    rows.push_back({"terminal under tmux (120×40), waiting at the picture (background flashing)",
                    percent(f.program) + " + tmux " + percent(f.server),
                    "halfblocks: " + percent(h.program) + " + tmux " + percent(h.server),
                    ratio(f.program + f.server, h.program + h.server), "< 2 %, terminal server < 2 %"});
  }
  {
    // The same with a client attached to each server: tmux then also draws the pane for it.
    // Servers of their own: the ones above may still be going away.
    const TmuxPane ours(s, socket + "-attached", "--keys=x"),
        peer(s, socket + "-attached-halfblocks", "--keys=x --terminal-graphics=halfblocks");
    const TmuxClient ours_client(ours.socket), peer_client(peer.socket);
    const std::vector<double> f = idle_shares(s, {ours.title, ours.server, ours_client.pid(), peer.title, peer.server,
                                                  peer_client.pid()});
    rows.push_back({"the same, a tmux client attached (its terminal reads everything)",
                    percent(f[0]) + " + tmux " + percent(f[1]) + " (client " + percent(f[2]) + ")",
                    "halfblocks: " + percent(f[3]) + " + tmux " + percent(f[4]) + " (client " + percent(f[5]) + ")",
                    ratio(f[0] + f[1] + f[2], f[3] + f[4] + f[5]), "< 2 %, terminal server < 2 %"});
  }
  const TmuxPane ours(s, socket + "-key", "");
  const IdleFigures f = measure_idle(s, ours.title, ours.server, nullptr);
  rows.push_back({"terminal under tmux (120×40), waiting at the captions' key", percent(f.program) + " + tmux " + percent(f.server),
                  "", "", "< 1 %"});
  return rows;
}

std::vector<Row> window_first_frame(const Settings& s) {
  VirtualDisplay x(s);
  const std::string probe_file = s.work + "/presents.txt";
  std::vector<double> shown, first_picture;
  for (int i = 0; i < s.runs; ++i) {
    fs::remove(probe_file);
    const auto begin = std::chrono::steady_clock::now();
    const pid_t title = start(window_title(s, x.display(), "", {"LD_PRELOAD=" + s.probe, "VORNAKE_PRESENT_PROBE=" + probe_file}));
    // The window shown: its first present of any kind; the first picture: the first copy of a
    // prepared picture, or a renderer's second present (its first is the black window).
    double window_at = -1, picture_at = -1;
    auto look = [&] {
      std::istringstream in(read_text(probe_file));
      int presents = 0;
      std::string kind;
      window_at = picture_at = -1;
      for (long long ns; in >> kind >> ns;) {
        const double t = static_cast<double>(ns - std::chrono::duration_cast<std::chrono::nanoseconds>(begin.time_since_epoch()).count()) / 1e9;
        if (window_at < 0) window_at = t;
        if (picture_at < 0 && (kind == "copy" || (kind == "present" && ++presents == 2))) picture_at = t;
      }
      return picture_at >= 0;
    };
    const bool seen = wait_until(look, milliseconds(20000));
    stop(title);
    if (!seen) throw std::runtime_error("the window showed no picture");
    shown.push_back(window_at);
    first_picture.push_back(picture_at);
  }
  return {{"window under Xvfb: start to the window shown / to the first picture",
           ms(median(shown)) + " / " + ms(median(first_picture)), "", "", "< 120 ms"}};
}

std::string s_or_ms(double seconds) { return seconds >= 1 ? figure(seconds, "s", 2) : ms(seconds); }

std::string ratio(double ours, double peer) {
  if (!(peer > 0)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f×", ours / peer);
  return text;
}

}  // namespace vornake::bench
