// SPDX-License-Identifier: GPL-2.0-or-later
// The workloads of the process benchmark. Each fills rows of the table: what was measured,
// our figure, the peer's figure on the same work (when there is a peer) and the goal.
#pragma once
#include <string>
#include <vector>

namespace vornake::bench {

struct Settings {
  std::string title, setup, disk;  // the programs and the distribution disk
  std::string probe;               // the present probe (a shared object for LD_PRELOAD)
  std::string walker;              // the plain tree copier (vornake_copy_walker)
  std::string work;                // scratch folder
  int runs = 5;                    // alternated runs of ours and the peer
  std::vector<int> files{10000};   // files of the copy workloads, one row of each per count
  int turns = 10000;               // turns of the GOTO loop (a power of ten)
  bool lift_idle_limit = false;    // the GOTO loop's setup runs without the headless idle limit
  double settle_seconds = 14;      // from the start of a window or terminal run to the state measured
  double idle_seconds = 10;        // processor time is counted over this long
};

struct Row {
  std::string workload;
  std::string ours;
  std::string peer;   // "name: figure", or empty
  std::string ratio;  // ours / peer, or empty
  std::string goal;
};

std::vector<Row> headless_start(const Settings& s);
std::vector<Row> xcopy_tree(const Settings& s);
std::vector<Row> copy_flat(const Settings& s);
std::vector<Row> goto_loop(const Settings& s);
std::vector<Row> window_idle(const Settings& s);
std::vector<Row> terminal_idle(const Settings& s);
std::vector<Row> terminal_bytes(const Settings& s);
std::vector<Row> window_first_frame(const Settings& s);
std::vector<Row> recording_mp4(const Settings& s);  // recording.cpp

// Figures as the table shows them.
std::string s_or_ms(double seconds);
std::string ratio(double ours, double peer);

}  // namespace vornake::bench
