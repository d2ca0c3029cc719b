// SPDX-License-Identifier: GPL-2.0-or-later
// The whole-process benchmark: starts the programs as a user would and times them beside
// what a user could run instead (cp -r, bash), and counts the processor time of a program
// waiting for a key in a window (Xvfb) and in a terminal (tmux), with the display or
// terminal server. Prints a Markdown table. Runs on demand, never as a test:
//
//   build/release/bench/process/vornake_process_bench [--only=NAME,...] [--runs=N] [--files=N,...]
//       [--batch-turns=N]
//
// NAME: start, xcopy, copy, goto, window, terminal, terminal-bytes, first-frame, mp4.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "bench/process/processes.h"
#include "bench/process/workloads.h"

namespace {

using namespace vornake::bench;

std::string machine_line() {
  std::string model = "unknown processor";
  std::istringstream cpuinfo(read_text("/proc/cpuinfo"));
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " processors online";
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  s.title = VORNAKE_TITLE_PROGRAM;
  s.setup = VORNAKE_SETUP_PROGRAM;
  s.probe = VORNAKE_PRESENT_PROBE;
  s.walker = VORNAKE_COPY_WALKER;
  s.disk = VORNAKE_SOURCE_DIR "/disk";
  std::string only = "start,xcopy,copy,goto,window,terminal,terminal-bytes,first-frame,mp4";
  CLI::App app{"Times whole processes of the VORNAKE programs beside their peers and prints a table of ratios."};
  app.add_option("--only", only, "Comma-separated workloads: start, xcopy, copy, goto, window, terminal, terminal-bytes, first-frame, mp4");
  app.add_option("--runs", s.runs, "Alternated runs of ours and the peer (the median is shown)");
  app.add_option("--files", s.files, "Files of the XCOPY and COPY workloads; several counts, comma-separated, give a row each")
      ->delimiter(',');
  app.add_option("--turns", s.turns, "Turns of the GOTO loop (a power of ten)");
  int batch_turns = 0;
  app.add_option("--batch-turns", batch_turns,
                 "Turns of the GOTO loop (a power of ten), with the headless idle limit lifted for the loop's own "
                 "runs, so that a loop of more than about 60,000 turns runs to its end");
  app.add_option("--settle", s.settle_seconds, "Seconds from the start of a window or terminal run to the wait measured");
  app.add_option("--idle", s.idle_seconds, "Seconds over which processor time is counted");
  app.add_option("--title", s.title, "The title program");
  app.add_option("--setup", s.setup, "The setup program");
  CLI11_PARSE(app, argc, argv);
  if (batch_turns > 0) {
    s.turns = batch_turns;
    s.lift_idle_limit = true;
  }

  char folder[] = "/tmp/vornake-process-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    std::cerr << "process bench: no scratch folder\n";
    return 1;
  }
  s.work = folder;

  const std::map<std::string, std::function<std::vector<Row>(const Settings&)>> workloads{
      {"start", headless_start}, {"xcopy", xcopy_tree},         {"copy", copy_flat},
      {"goto", goto_loop},       {"window", window_idle},       {"terminal", terminal_idle},
      {"terminal-bytes", terminal_bytes},
      {"first-frame", window_first_frame}, {"mp4", recording_mp4}};
  std::vector<Row> rows;
  int status = 0;
  std::istringstream names(only);
  for (std::string name; std::getline(names, name, ',');) {
    const auto found = workloads.find(name);
    if (found == workloads.end()) {
      std::cerr << "process bench: no workload '" << name << "'\n";
      return 2;
    }
    std::cerr << "process bench: " << name << " ...\n";
    try {
      for (Row& row : found->second(s)) rows.push_back(std::move(row));
    } catch (const std::exception& e) {
      std::cerr << "process bench: " << name << ": " << e.what() << "\n";
      rows.push_back({name, "failed: " + std::string(e.what()), "", "", ""});
      status = 1;
    }
  }
  std::filesystem::remove_all(s.work);

  std::cout << "Machine: " << machine_line() << "; " << today() << "\n\n";
  std::cout << "| workload | ours | peer, same work | ratio | goal |\n|---|---|---|---|---|\n";
  for (const Row& r : rows) std::cout << "| " << r.workload << " | " << r.ours << " | " << r.peer << " | " << r.ratio << " | " << r.goal << " |\n";
  return status;
}
