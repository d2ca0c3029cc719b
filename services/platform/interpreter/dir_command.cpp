// SPDX-License-Identifier: GPL-2.0-or-later
// DIR: a folder's entries in DOS 5's layout, with its switches /P /W /B /O /A /S /L and the
// switches DIRCMD gives.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <system_error>

#include "services/platform/interpreter/commands.h"
#include "services/platform/interpreter/console.h"
#include "services/platform/interpreter/file_ops.h"
#include "services/platform/interpreter/messages.h"
#include "services/platform/interpreter/parser.h"

namespace vornake::pc::interpreter {
namespace fs = std::filesystem;

namespace {

// DIR says what went wrong and leaves the error level alone.
void say(std::string_view message) { write_line(message); }

// DOS 5 reports free space through three 16-bit numbers (sectors per cluster, free clusters,
// bytes per sector): no more than 64 x 65535 x 512 bytes.
constexpr std::uintmax_t most_free_bytes = 64ull * 65535ull * 512ull;
// /P: a pause after this many lines, so a screen of 25 rows keeps the prompt and one more.
constexpr unsigned lines_per_page = 23;
// /W: five names a line, each in 16 columns.
constexpr std::size_t wide_columns = 5, wide_width = 16;

struct DirOptions {
  bool pause = false, wide = false, bare = false, below = false, lower = false;
  std::string order;       // /O's keys ("GN" for /O alone); empty: as the folder lists them
  std::string attributes;  // /A's letters; nothing given: all but hidden and system files
  bool all = false;        // /A alone
};

// One switch ("O-D", "A:H", "-W"); false when DIR has no such switch.
bool take_switch(DirOptions& o, std::string sw) {
  if (sw.empty()) return false;
  const bool off = sw.front() == '-';  // "/-W" takes back a switch DIRCMD gave
  if (off) sw.erase(0, 1);
  if (sw.empty()) return false;
  const char letter = sw.front();
  std::string value = sw.substr(1);
  if (!value.empty() && value.front() == ':') value.erase(0, 1);
  const std::string_view keys = letter == 'O' ? "NEDSG-" : "DHSRA-";
  if ((letter == 'O' || letter == 'A') && value.find_first_not_of(keys) != std::string::npos) return false;
  if (letter != 'O' && letter != 'A' && !value.empty()) return false;
  switch (letter) {
    case 'P': o.pause = !off; return true;
    case 'W': o.wide = !off; return true;
    case 'B': o.bare = !off; return true;
    case 'S': o.below = !off; return true;
    case 'L': o.lower = !off; return true;
    case 'O': o.order = off ? "" : value.empty() ? "GN" : value; return true;
    case 'A':
      o.attributes = off ? "" : value;
      o.all = !off && value.empty();
      return true;
    default: return false;
  }
}

// One entry as DIR shows it.
struct Item {
  std::string name;
  bool directory = false;
  bool outside = false;  // a link out of the drive: nothing of what it leads to is shown
  bool read_only = false;
  std::uintmax_t size = 0;
  std::optional<std::time_t> when;
};

std::optional<std::time_t> written_at(const fs::path& host) {
  std::error_code ec;
  const auto when = fs::last_write_time(host, ec);
  if (ec) return std::nullopt;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
  // This libc++ has no file_clock::to_sys; its file clock counts from the system clock's epoch.
  return std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(when.time_since_epoch())));
#else
  return std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
#endif
}

Item item_of(const std::string& name, bool directory, const fs::path& host) {
  Item it{name, directory, false, false, 0, written_at(host)};
  std::error_code ec;
  if (!directory) {
    it.size = fs::file_size(host, ec);
    if (ec) it.size = 0;
    const auto status = fs::status(host, ec);
    it.read_only = !ec && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
  }
  return it;
}

// Whether an entry has the attributes /A asks for: D folder, R read-only, A archive (every
// file: a host file has no archive bit to clear), H hidden and S system (none here); "-"
// before a letter asks for an entry without it.
bool has_attributes(const Item& it, const DirOptions& o) {
  bool negate = false;
  for (const char c : o.attributes) {
    if (c == '-') {
      negate = true;
      continue;
    }
    bool has = false;
    if (c == 'D') has = it.directory;
    if (c == 'R') has = it.read_only;
    if (c == 'A') has = !it.directory;
    if (has == negate) return false;
    negate = false;
  }
  return true;
}

std::string_view base_of(std::string_view n) {
  return n.find_first_not_of('.') == std::string_view::npos ? n : n.substr(0, n.find('.'));
}
std::string_view extension_of(std::string_view n) {
  if (n.find_first_not_of('.') == std::string_view::npos) return {};
  const std::size_t dot = n.find('.');
  return dot == std::string_view::npos ? std::string_view() : n.substr(dot + 1);
}

// /O: each key in turn (N name, E extension, D date and time, S size, G folders first), "-"
// turning that key round.
void sort_items(std::vector<Item>& items, std::string_view order) {
  std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    bool reverse = false;
    for (const char k : order) {
      if (k == '-') {
        reverse = true;
        continue;
      }
      int c = 0;
      if (k == 'N') c = base_of(a.name).compare(base_of(b.name));
      if (k == 'E') c = extension_of(a.name).compare(extension_of(b.name));
      if (k == 'S') c = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
      if (k == 'D') c = a.when.value_or(0) < b.when.value_or(0) ? -1 : a.when.value_or(0) > b.when.value_or(0) ? 1 : 0;
      if (k == 'G') c = a.directory == b.directory ? 0 : a.directory ? -1 : 1;
      if (reverse) c = -c;
      reverse = false;
      if (c != 0) return c < 0;
    }
    return false;
  });
}

std::string lowered(std::string s, bool lower) {
  if (lower)
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The whole of one DIR: what it has shown, page by page.
class Listing {
 public:
  explicit Listing(const DirOptions& o) : o_(o) {}

  void line(std::string_view text) {
    write_line(text);
    if (o_.pause && ++lines_ >= lines_per_page) {
      write(text::press_a_key);
      read_key();
      new_line();
      lines_ = 0;
      if (!folder_.empty()) line("(" + std::string(text::continuing) + folder_ + ")");
    }
  }

  // The entries of one folder that match; false when there were none. They are shown as the
  // walk of the folder reaches them, one at a time, and held all at once only for /O's order.
  bool folder(const DosPath& path, const fs::path& host, std::string_view pattern) {
    const DosFolderEntries entries = dos_list_folder(host);  // one look at the folder
    // Calls `visit` with each entry to show, in the folder's order, until it returns false.
    const auto each_item = [&](auto&& visit) {
      const auto shown = [&](Item&& it) {
        if ((o_.bare && (it.name == "." || it.name == "..")) || !has_attributes(it, o_)) return true;
        return visit(std::move(it));
      };
      if (!path.components.empty() && dos_name_matches(pattern, ".")) {
        if (!shown(item_of(".", true, host)) || !shown(item_of("..", true, host.parent_path()))) return;
      }
      for (const DosEntry& e : entries) {
        if (!dos_name_matches(pattern, e.name)) continue;
        Item it = !dos_entry_inside_drive(path.drive, e) ? Item{e.name, false, true, false, 0, std::nullopt}
                  : e.special ? Item{e.name, false, false, false, 0, written_at(e.host_path)}
                              : item_of(e.name, e.directory, e.host_path);
        if (!shown(std::move(it))) return;
      }
    };
    std::vector<Item> items;  // with /O: all of them, to be put in order; else only the first
    if (o_.order.empty()) {
      each_item([&](Item&& it) {
        items.push_back(std::move(it));
        return false;
      });
    } else {
      each_item([&](Item&& it) {
        items.push_back(std::move(it));
        return true;
      });
    }
    // DIR /S shows only the folders with entries to show; DIR alone its folder in any case.
    if (items.empty() && o_.below) return false;
    folder_ = dos_path_text(path);
    if (!o_.bare) {
      if (shown_folders_ > 0) line("");
      line(std::string(text::directory_of) + folder_);
      line("");
    }
    if (items.empty()) return false;
    if (!o_.order.empty()) sort_items(items, o_.order);
    std::uintmax_t bytes = 0, count = 0;
    std::string wide_line;
    std::size_t in_line = 0;
    const auto show = [&](const Item& it) {
      ++count;
      bytes += it.size;
      if (o_.bare) {
        const std::string shown = it.name;
        line(lowered(o_.below ? dos_path_text(child(path, shown)) : shown, o_.lower));
      } else if (o_.wide) {
        std::string cell = lowered(it.directory ? "[" + it.name + "]" : it.name, o_.lower);
        cell.resize(std::max(cell.size() + 1, wide_width), ' ');
        wide_line += cell;
        if (++in_line == wide_columns) {
          line(trimmed(wide_line));
          wide_line.clear();
          in_line = 0;
        }
      } else {
        line(entry_line(it));
      }
      return true;
    };
    if (o_.order.empty())
      each_item(show);  // the first again, with the rest
    else
      for (const Item& it : items) show(it);
    if (!wide_line.empty()) line(trimmed(wide_line));
    ++shown_folders_;
    files_ += count;
    bytes_ += bytes;
    if (!o_.bare && o_.below) line(count_line(count, bytes));
    return true;
  }

  bool any() const { return files_ > 0; }

  // The count of files and their bytes (with /S, of all folders), then the free bytes.
  void footer(const fs::path& host) {
    if (o_.bare) return;
    if (o_.below) {
      line("");
      line(text::total_listed);
    }
    line(count_line(files_, bytes_));
    std::error_code ec;
    const fs::space_info space = fs::space(host, ec);
    const std::uintmax_t free_bytes = ec ? 0 : std::min(space.available, most_free_bytes);
    line(right_aligned(free_bytes, count_width) + std::string(text::bytes_free));
  }

 private:
  // "        4 Datei(en)         1234 Byte": the numbers end where the free bytes end below.
  static constexpr std::size_t count_width = 9 + 10 + 12;
  static std::string count_line(std::uintmax_t files, std::uintmax_t bytes) {
    return right_aligned(files, 9) + std::string(text::files_count) + right_aligned(bytes, 12) + std::string(text::bytes_word);
  }
  static std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  std::string entry_line(const Item& it) const {
    std::string base(base_of(it.name)), ext(extension_of(it.name));
    base.resize(8, ' ');
    ext.resize(3, ' ');
    const std::string name = lowered(base + " " + ext, o_.lower);
    if (it.outside) return name + std::string(text::not_accessible);
    std::string line = name + (it.directory ? " <DIR>    " : right_aligned(it.size, 10));
    if (it.when) {
      if (const std::tm* tm = std::localtime(&*it.when)) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, " %02d.%02d.%02d  %02d:%02d", tm->tm_mday, tm->tm_mon + 1, tm->tm_year % 100,
                      tm->tm_hour, tm->tm_min);
        line += stamp;
      }
    }
    return line;
  }

  const DirOptions& o_;
  unsigned lines_ = 0;
  std::string folder_;
  unsigned shown_folders_ = 0;
  std::uintmax_t files_ = 0, bytes_ = 0;
};

// DIR /S: the folder, then each folder below it, the pattern applied in every one.
void list_below(Listing& listing, const DosPath& path, const fs::path& host, std::string_view pattern) {
  listing.folder(path, host, pattern);
  for (const DosEntry& sub : sub_folders(path.drive, host)) list_below(listing, child(path, sub.name), sub.host_path, pattern);
}

}  // namespace

void command_dir(Session& s, std::string_view rest) {
  const DosListingScope listings;  // each folder is listed once for the whole command
  // DIRCMD's switches come first; those on the command line can take them back ("/-W").
  std::string line = environment_value(s, "DIRCMD").value_or("");
  line += ' ';
  line += rest;
  const Arguments args = split_arguments(line);
  DirOptions options;
  for (const std::string& sw : args.switches)
    if (!take_switch(options, sw)) return say(std::string(text::invalid_switch) + sw);
  if (args.words.size() > 1) return say(text::too_many_parameters);
  std::string name = args.words.empty() ? std::string() : args.words[0];
  const ParsedPath parsed = dos_parse_path(name);
  if (parsed.error == DosError::invalid_drive) return say(text::invalid_drive);
  if (parsed.error != DosError::none) return say(text::file_not_found);
  std::error_code ec;
  const ResolvedPath whole = dos_resolve(parsed.path);
  DosPath folder = parsed.path;
  std::string pattern = "*.*";
  fs::path host_folder = whole.host_path;
  if (whole.error != DosError::none || !fs::is_directory(whole.host_path, ec)) {
    if (folder.components.empty()) return say(text::file_not_found);
    pattern = folder.components.back();
    if (pattern.find('.') == std::string::npos) pattern += ".*";  // DIR NAME means NAME.*
    folder.components.pop_back();
    const ResolvedPath f = dos_resolve(folder);
    if (f.error != DosError::none) return say(text::path_not_found);
    host_folder = f.host_path;
  }
  Listing listing(options);
  if (!options.bare) {
    listing.line("");
    listing.line(std::string(text::volume_none) + static_cast<char>('A' + folder.drive) + std::string(text::volume_none_end));
  }
  if (options.below)
    list_below(listing, folder, host_folder, pattern);
  else
    listing.folder(folder, host_folder, pattern);
  if (!listing.any()) return say(text::file_not_found);
  listing.footer(host_folder);
}

}  // namespace vornake::pc::interpreter
