// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/key_record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/common/cp437.h"
#include "hosts/common/host.h"
#include "hosts/common/key_script.h"
#include "hosts/common/output_file.h"
#include "hosts/common/path_checks.h"
#include "services/platform/host_port.h"

namespace vornake::host {
namespace {

bool same_key(BiosKey a, BiosKey b) { return a.character == b.character && a.scan == b.scan; }

// The names a recorded key may be written with, in the order they are tried.
std::vector<std::string> key_name_list() {
  std::vector<std::string> names = {"Enter", "Esc",  "Tab",  "Backspace", "Space", "Up",  "Down", "Left",
                                    "Right", "Home", "End",  "PgUp",      "PgDn",  "Ins", "Del",  "Ctrl-Break"};
  for (const char* modifier : {"", "Shift-", "Ctrl-", "Alt-"})
    for (int f = 1; f <= 12; ++f) names.push_back(std::string(modifier) + "F" + std::to_string(f));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    names.push_back(std::string("Ctrl-") + letter);
    names.push_back(std::string("Alt-") + letter);
  }
  return names;
}

// Seconds with three decimals, for the comments.
std::string seconds(pc::MachineTime t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", pc::machine_time_to_seconds(t));
  return text;
}

}  // namespace

std::string key_token(BiosKey key) {
  // A character is itself where it types exactly this key and reads back as one token; a #
  // would begin a comment in a file.
  const std::uint8_t c = key.character;
  if (c > ' ' && c != 0x7F && c != '#' && c != 0xFF && same_key(key_for_character(c), key)) {
    const std::string text = utf8_encode(cp437_to_unicode(c));
    try {
      const auto tokens = parse_key_script(text);
      if (tokens.size() == 1 && tokens[0].kind == KeyToken::Kind::key && same_key(tokens[0].key, key)) return text;
    } catch (const std::invalid_argument&) {
    }
  }
  static const std::vector<std::string> names = key_name_list();
  for (const std::string& name : names)
    if (const auto named = key_for_name(name); named && same_key(*named, key)) return name;
  char word[16];
  std::snprintf(word, sizeof word, "bios:%02X%02X", key.scan, key.character);
  return word;
}

KeyRecorder::KeyRecorder(std::string path, const std::string& host, bool paced) : path_(std::move(path)) {
  if (!path_.empty()) {
    try {
      file_ = std::make_unique<OutputFile>(path_);
    } catch (const std::exception& e) {
      failed_ = true;
      report_output_failure(std::string("--record-keys: ") + e.what());
    }
  }
  try {
    write("# Keys taken by the program, recorded in " + host + " (--record-keys); replay with --keys=@FILE.\n");
    write("# at:N is machine time in timer input-clock units (1193182 a second): the key after it comes\n");
    write("# at the keyboard poll at that instant. # starts a comment to the end of its line.\n");
    if (paced) write("clock:paced\n");
  } catch (const pc::HostStop&) {
    // Reported; the run ends with its status at the end.
  }
}

KeyRecorder::~KeyRecorder() = default;

void KeyRecorder::write(const std::string& line) {
  text_ += line;
  if (failed_ || !file_) return;
  // Each line goes out as it comes: the unfinished record shows how far the run has got.
  if (std::fwrite(line.data(), 1, line.size(), file_->stream()) == line.size() && std::fflush(file_->stream()) == 0)
    return;
  const int error = errno;
  failed_ = true;
  file_.reset();  // the unfinished record is removed; the name keeps what it held
  report_output_failure("--record-keys: cannot write " + path_ + ": " + std::strerror(error));
  throw pc::HostStop{exit_output_failed, ""};
}

void KeyRecorder::key(BiosKey key, pc::MachineTime at) {
  if (finished_) return;
  std::string line = "at:" + std::to_string(at) + " " + key_token(key);
  if (line.size() < 24) line.resize(24, ' ');
  write(line + " # " + seconds(at) + "\n");
}

void KeyRecorder::stopped(pc::MachineTime at, std::uint64_t turns_before) {
  if (finished_ || stopped_) return;
  stopped_ = true;
  std::string line = "at:" + std::to_string(at) + " stop:" + std::to_string(turns_before);
  if (line.size() < 24) line.resize(24, ' ');
  write(line + " # stopped from outside, " + seconds(at) + "\n");
}

void KeyRecorder::finish(pc::MachineTime end, int status) {
  if (finished_) return;
  finished_ = true;
  try {
    write("# the run ended at " + std::to_string(end) + " (" + seconds(end) + ") with status " +
          std::to_string(status) + "\n");
    if (file_) file_->commit();
  } catch (const pc::HostStop&) {
    // Reported, and the record removed.
  } catch (const std::exception& e) {
    failed_ = true;
    report_output_failure(std::string("--record-keys: ") + e.what());
  }
  file_.reset();
}

std::unique_ptr<KeyRecorder> start_key_recording(const HostOptions& options, KeyScript& script, bool paced,
                                                 const std::string& host) {
  if (options.record_keys.empty() && !options.keep_recorded_keys) return nullptr;
  auto recorder = std::make_unique<KeyRecorder>(options.record_keys, host, paced);
  script.record_to(recorder.get());
  return recorder;
}

}  // namespace vornake::host
