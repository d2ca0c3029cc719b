// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/interpreter/batch_file.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace {

// Bumped by every command that may have changed a file: what was read before is read again.
std::uint64_t files_generation = 1;

constexpr std::size_t block_size = 8192;
// Lines kept for a loop to run again without reading and taking them apart; past this many
// (a batch file of millions of lines runs through) they are all dropped and kept anew.
constexpr std::size_t most_kept_lines = 4096;
// Labels indexed at the first GOTO; a batch file with more is searched from its start at
// every GOTO, as DOS searches it.
constexpr std::size_t most_indexed_labels = 4096;

constexpr char end_of_file = '\x1A';

}  // namespace

void note_files_may_change() { ++files_generation; }

void BatchFile::forget_when_changed() {
  if (generation_ == files_generation) return;
  generation_ = files_generation;
  block_valid_ = false;
  missing_ = false;
  lines_.clear();
  last_ = nullptr;
  labels_.reset();
}

std::optional<char> BatchFile::byte_at(std::uint64_t offset) {
  if (!block_valid_ || offset < block_at_ || offset >= block_at_ + block_.size()) {
    if (block_valid_ && offset == block_at_ + block_.size() && block_.size() < block_size)
      return std::nullopt;  // the block reached the end of the file
    // The file is opened anew for each block, as DOS opens it for each line: it may have been
    // replaced. Only a regular file is opened (a pipe put in its place would wait for ever).
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(host_, ec)) in.open(host_, std::ios::binary);
    if (!in.is_open() || !in) {
      missing_ = true;
      block_valid_ = false;
      return std::nullopt;
    }
    block_.resize(block_size);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    block_.resize(in ? block_size : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (in.bad()) {
      missing_ = true;
      block_valid_ = false;
      return std::nullopt;
    }
    block_at_ = offset;
    block_valid_ = true;
    if (block_.empty()) return std::nullopt;
  }
  return block_[static_cast<std::size_t>(offset - block_at_)];
}

std::optional<BatchLine> BatchFile::scan_line(std::uint64_t offset) {
  BatchLine line;
  bool any = false;
  std::uint64_t at = offset;
  for (;;) {
    const std::optional<char> c = byte_at(at);
    if (!c || *c == end_of_file) break;
    ++at;
    if (*c == '\n') {
      line.next = at;
      return line;
    }
    any = true;
    // A line is kept only as far as a command line reaches: a huge line costs no more memory.
    if (*c != '\r' && line.text.size() < command_line_limit) line.text += *c;
  }
  if (!any || missing_) return std::nullopt;  // the end (a last line without a line feed counts)
  line.next = at;
  return line;
}

BatchFile::Read BatchFile::line_at(std::uint64_t offset) {
  forget_when_changed();
  // A batch file mostly runs on to the next line: that one is found without a look-up.
  BatchLine* const previous = last_ && last_->next == offset ? last_ : nullptr;
  if (previous && previous->following) return {Status::line, last_ = previous->following};
  BatchLine* line = nullptr;
  if (const auto kept_line = lines_.find(offset); kept_line != lines_.end()) {
    line = &kept_line->second;
  } else {
    std::optional<BatchLine> read = scan_line(offset);
    if (!read) return {missing_ ? Status::missing : Status::end, nullptr};
    if (lines_.size() >= most_kept_lines) {
      lines_.clear();
      return {Status::line, last_ = &lines_.emplace(offset, std::move(*read)).first->second};
    }
    line = &lines_.emplace(offset, std::move(*read)).first->second;
  }
  if (previous) previous->following = line;
  return {Status::line, last_ = line};
}

BatchLine* BatchFile::kept(std::uint64_t offset) {
  if (generation_ != files_generation) return nullptr;
  const auto found = lines_.find(offset);
  return found == lines_.end() ? nullptr : &found->second;
}

std::optional<std::uint64_t> BatchFile::label(std::string_view wanted) {
  forget_when_changed();
  const std::string_view name = label_word(wanted);
  if (labels_) {
    const auto found = labels_->find(name);
    if (found == labels_->end()) return std::nullopt;
    return found->second;
  }
  // From the start of the file, line by line: the first definition counts. The index is made
  // on the way, when the file has few enough labels for it.
  std::unordered_map<std::string, std::uint64_t, DosNameHash, DosNameEqual> index;
  bool complete = true;
  std::optional<std::uint64_t> found;
  for (std::uint64_t at = 0;;) {
    const std::optional<BatchLine> line = scan_line(at);
    if (!line) break;
    at = line->next;
    std::string defined = label_of(line->text);
    if (defined.empty()) continue;
    if (!found && DosNameEqual{}(defined, name)) found = at;
    if (complete && index.size() < most_indexed_labels) {
      index.try_emplace(std::move(defined), at);
    } else if (!index.count(defined)) {
      complete = false;
      index.clear();
      if (found) break;
    }
  }
  if (complete && !missing_) labels_ = std::move(index);
  return found;
}

}  // namespace vornake::pc::interpreter
