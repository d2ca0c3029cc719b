// SPDX-License-Identifier: GPL-2.0-or-later
// The run's outputs (snapshots, the --record-audio WAV, the --record-video recording) are
// written under a temporary name in the folder of their final one, and take the final name
// only when they are complete. So a full disk, a stop or a kill never leaves a file under
// the output's name that looks whole and is not: the name holds the finished output or what
// was there before the run (a file that was there stays as it was until the new one takes
// its place; its permission bits are kept).
//
// The temporary name is .vornake-part-PROCESS-N followed by the final name's ending
// (".vornake-part-4711-1.mkv"). What a killed run left (SIGKILL, a power cut) is removed from
// a folder before the first output into it, when the process named in it is gone, as the
// interpreter's .vornake-copy-* files are.
#pragma once
#include <cstdio>
#include <string>

namespace vornake::host {

class OutputFile {
 public:
  // Begins the output for `path` (a link leads to the file it names): throws
  // std::runtime_error "cannot write PATH: why".
  explicit OutputFile(std::string path);
  ~OutputFile();  // an output that was not committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the bytes go until commit().
  std::FILE* stream() const { return file_; }
  const std::string& path() const { return path_; }
  const std::string& temporary_path() const { return temporary_; }

  // Writes out what is buffered and gives the output its final name. Throws
  // std::runtime_error "cannot write PATH: why" (a full disk shows here at the latest), and
  // the temporary file is then removed.
  void commit();

 private:
  void discard();

  std::string path_;         // as the options named it: the messages name this
  std::string destination_;  // the file to replace: `path_`, or the file its link leads to
  std::string temporary_;
  std::FILE* file_ = nullptr;
};

// The prefix of the temporary names.
inline constexpr const char* unfinished_output_prefix = ".vornake-part-";

// Removes from `folder` the unfinished outputs of runs that are gone (the process named in the
// name no longer runs). OutputFile does this once per folder and run; the number removed.
int sweep_unfinished_outputs(const std::string& folder);

}  // namespace vornake::host
