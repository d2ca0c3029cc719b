// SPDX-License-Identifier: GPL-2.0-or-later
// A batch file as DOS reads it: one line at a time from the file, at a byte offset. The file
// is read again where it may have changed, so a label the batch file appends to itself is
// found and a batch file that rewrites itself goes on from the same offset; a batch file of
// any size costs the memory of a block and a bounded number of kept lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "services/platform/dos_name_key.h"

namespace vornake::pc::interpreter {

// A line without percent signs comes to the same command every time it runs: where that
// stands in the line and which built-in command it is, worked out at the line's first run.
struct PreparedLine {
  enum : std::uint8_t { not_yet, as_written, each_time } kind = not_yet;
  bool quiet = false;                 // it began with "@"
  bool may_change_files = false;      // the command may write to a drive or wait for a key
  std::uint8_t from = 0, length = 0;  // the command text, as ECHO ON shows it
  std::uint8_t rest = 0;              // where the text after the command's name begins
  std::uint8_t builtin = 0;
  std::uint64_t jump = 0;  // a GOTO's offset to go on at, once it has found its label (0: none)
};

struct BatchLine {
  std::string text;        // up to the 127 characters of a command line, carriage returns dropped
  std::uint64_t next = 0;  // the offset of the line after it
  PreparedLine prepared;
  BatchLine* following = nullptr;  // the kept line at `next`, once it was read after this one
};

// What a command may have done to the files: the kept lines and blocks of every batch file
// are read again after it. Called before a command that writes to a drive, runs a program or
// waits for a key (someone may edit the batch file meanwhile).
void note_files_may_change();

class BatchFile {
 public:
  explicit BatchFile(std::filesystem::path host) : host_(std::move(host)) {}

  enum class Status { line, end, missing };
  struct Read {
    Status status = Status::end;
    BatchLine* line = nullptr;  // Status::line; valid until the next read or label search
  };
  // The line at `offset`: up to its line feed, the end of the file or its end-of-file byte 1Ah
  // (the end of the batch file); `missing` when the file can no longer be read.
  Read line_at(std::uint64_t offset);
  // The kept line at `offset`, when it is still kept.
  BatchLine* kept(std::uint64_t offset);
  // The offset of the line after the first line that defines `label` (":NAME"), or nothing.
  std::optional<std::uint64_t> label(std::string_view label);

 private:
  void forget_when_changed();
  // The byte at `offset`; nothing at the end of the file. Sets `missing_` when it cannot be read.
  std::optional<char> byte_at(std::uint64_t offset);
  std::optional<BatchLine> scan_line(std::uint64_t offset);

  std::filesystem::path host_;
  std::uint64_t generation_ = 0;
  std::string block_;  // the file's bytes from block_at_
  std::uint64_t block_at_ = 0;
  bool block_valid_ = false;
  bool missing_ = false;
  std::unordered_map<std::uint64_t, BatchLine> lines_;  // by offset
  BatchLine* last_ = nullptr;                          // the line read last
  // The label index: the first offset after each label, when the file has few enough labels.
  std::optional<std::unordered_map<std::string, std::uint64_t, DosNameHash, DosNameEqual>> labels_;
};

}  // namespace vornake::pc::interpreter
