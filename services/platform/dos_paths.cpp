// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/dos_paths.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "services/platform/dos_listing.h"
#include "services/platform/machine.h"

namespace vornake::pc {
namespace fs = std::filesystem;

namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), upper_ascii);
  return out;
}

// Characters DOS allows in a file name besides letters and digits.
bool name_character(char c, bool wildcards) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (wildcards && (c == '?' || c == '*')) return true;
  return std::string_view("$%'-_@~`!(){}^#&").find(c) != std::string_view::npos;
}

std::optional<std::string> environment_value(std::string_view name) {
  for (const auto& s : machine.config.environment)
    if (s.size() > name.size() && s.compare(0, name.size(), name) == 0 && s[name.size()] == '=')
      return s.substr(name.size() + 1);
  return std::nullopt;
}

std::optional<fs::path> default_c_folder() {
  if (auto xdg = environment_value("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute())
    return fs::path(*xdg) / "vornake" / "C";
  if (auto home = environment_value("HOME"); home && !home->empty())
    return fs::path(*home) / ".local" / "share" / "vornake" / "C";
  return std::nullopt;
}

fs::path start_folder() {
  std::error_code ec;
  fs::path p = machine.config.current_directory.empty() ? fs::current_path(ec) : fs::path(machine.config.current_directory);
  fs::path abs = fs::absolute(p, ec);
  return ec ? p : abs;
}

fs::path canonical_or_self(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : c;
}

// The folders below `root` that lead to `inner`, as DOS names; nothing when `inner` is not
// inside `root` or a folder on the way has no DOS name.
std::optional<std::vector<std::string>> components_inside(const fs::path& root, const fs::path& inner) {
  const fs::path r = canonical_or_self(root), i = canonical_or_self(inner);
  auto ri = r.begin(), ii = i.begin();
  for (; ri != r.end(); ++ri, ++ii) {
    if (ri->empty()) continue;
    if (ii == i.end() || *ri != *ii) return std::nullopt;
  }
  std::vector<std::string> out;
  for (; ii != i.end(); ++ii) {
    if (ii->empty()) continue;
    auto name = dos_visible_name(ii->string());
    if (!name) return std::nullopt;
    out.push_back(*name);
  }
  return out;
}

using listing::Cache;
using listing::cache;

void ensure_drives() {
  DosState& dos = machine.dos;
  if (dos.current_drive >= 0) return;
  const fs::path start = start_folder();
  dos.drives[0].folder = dos.drives[1].folder = start.string();
  if (auto c = default_c_folder()) dos.drives[2] = DosDrive{c->string(), true, {}};
  for (const auto& option : machine.config.drives) {
    if (option.size() < 3 || option[1] != ':') continue;
    const char letter = upper_ascii(option[0]);
    if (letter < 'A' || letter > 'Z') continue;
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(option.substr(2)), ec);
    dos.drives[letter - 'A'] = DosDrive{(ec ? fs::path(option.substr(2)) : folder).string(), false, {}};
  }
  for (int d = 0; d < dos_drive_count; ++d) {
    if (dos.drives[d].folder.empty()) continue;
    if (auto inside = components_inside(dos.drives[d].folder, start)) {
      dos.current_drive = d;
      dos.drives[d].current = *inside;
      return;
    }
  }
  for (int d = 0; d < dos_drive_count; ++d) {
    if (dos.drives[d].folder.empty()) {
      dos.drives[d] = DosDrive{start.string(), false, {}};
      dos.current_drive = d;
      return;
    }
  }
  dos.current_drive = 0;
}

}  // namespace

// --- names ---

std::optional<std::string> dos_name_form(std::string_view name, bool wildcards) {
  if (name == "." || name == "..") return std::string(name);
  const std::size_t dot = name.find('.');
  std::string base = upper(name.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? std::string() : upper(name.substr(dot + 1));
  if (base.empty() || ext.find('.') != std::string::npos) return std::nullopt;
  for (const char c : base + ext)
    if (!name_character(c, wildcards)) return std::nullopt;
  base.resize(std::min<std::size_t>(base.size(), 8));
  ext.resize(std::min<std::size_t>(ext.size(), 3));
  return ext.empty() ? base : base + "." + ext;
}

std::optional<std::string> dos_visible_name(std::string_view host_name) {
  if (host_name == "." || host_name == "..") return std::nullopt;
  auto form = dos_name_form(host_name);
  if (!form || *form != upper(host_name)) return std::nullopt;
  return form;
}

std::string dos_fcb_form(std::string_view name) {
  if (name == "." || name == "..") {
    std::string out(name);
    out.resize(11, ' ');
    return out;
  }
  std::string out(11, ' ');
  const std::size_t dot = name.find('.');
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(at + i), out.begin() + static_cast<std::ptrdiff_t>(at + width), '?');
        return;
      }
      out[at + i] = upper_ascii(part[i]);
    }
  };
  fill(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
  return out;
}

bool dos_name_matches(std::string_view pattern, std::string_view name) {
  const std::string p = dos_fcb_form(pattern), n = dos_fcb_form(name);
  for (std::size_t i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

bool dos_has_wildcards(std::string_view name) { return name.find_first_of("?*") != std::string_view::npos; }

std::string dos_apply_pattern(std::string_view pattern, std::string_view name) {
  const std::string p = dos_fcb_form(pattern), n = dos_fcb_form(name);
  std::string made(11, ' ');
  for (std::size_t i = 0; i < 11; ++i) made[i] = p[i] == '?' ? n[i] : p[i];
  auto trim = [](std::string s) {
    s.erase(std::find(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  const std::string base = trim(made.substr(0, 8)), ext = trim(made.substr(8));
  return ext.empty() ? base : base + "." + ext;
}

// --- drives and the current directory ---

std::optional<fs::path> dos_drive_folder(int drive) {
  ensure_drives();
  if (drive < 0 || drive >= dos_drive_count) return std::nullopt;
  const DosDrive& d = machine.dos.drives[drive];
  if (d.folder.empty()) return std::nullopt;
  Cache& c = cache();
  if (c.scopes > 0 && c.drive_checked[static_cast<std::size_t>(drive)]) return fs::path(d.folder);
  std::error_code ec;
  if (d.create_when_used && !fs::exists(d.folder, ec)) fs::create_directories(d.folder, ec);
  if (!fs::is_directory(d.folder, ec)) return std::nullopt;
  if (c.scopes > 0) c.drive_checked[static_cast<std::size_t>(drive)] = true;
  return fs::path(d.folder);
}

int dos_current_drive() {
  ensure_drives();
  return machine.dos.current_drive;
}

DosError dos_set_current_drive(int drive) {
  if (!dos_drive_folder(drive)) return DosError::invalid_drive;
  machine.dos.current_drive = drive;
  return DosError::none;
}

const std::vector<std::string>& dos_drive_directory(int drive) {
  ensure_drives();
  static const std::vector<std::string> none;
  if (drive < 0 || drive >= dos_drive_count) return none;
  return machine.dos.drives[drive].current;
}

bool dos_folder_path_fits(const DosPath& path) {
  std::size_t length = path.components.empty() ? 0 : path.components.size() - 1;
  for (const std::string& name : path.components) length += name.size();
  return length <= dos_folder_path_limit;
}

DosError dos_change_directory(const DosPath& path) {
  if (!dos_folder_path_fits(path)) return DosError::path_not_found;
  const ResolvedPath at = dos_resolve(path);
  if (at.error != DosError::none) return DosError::path_not_found;
  std::error_code ec;
  if (!fs::is_directory(at.host_path, ec)) return DosError::path_not_found;
  machine.dos.drives[path.drive].current = path.components;
  return DosError::none;
}

std::string dos_path_text(const DosPath& path) {
  std::string out{static_cast<char>('A' + path.drive), ':', '\\'};
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    if (i) out += '\\';
    out += path.components[i];
  }
  return out;
}

fs::path dos_current_directory() {
  const int drive = dos_current_drive();
  const ResolvedPath at = dos_resolve(DosPath{drive, machine.dos.drives[drive].current});
  if (at.error == DosError::none) return at.host_path;
  return machine.dos.drives[drive].folder;
}

// --- resolving names ---

namespace {

// The drive a DOS name names (its letter, else the current drive), or -1 for a letter that
// is none; the name is left without its "X:".
int named_drive(std::string_view& name) {
  int drive = dos_current_drive();
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = upper_ascii(name[0]);
    if (letter < 'A' || letter > 'Z') return -1;
    drive = letter - 'A';
    name.remove_prefix(2);
  }
  return drive;
}

// dos_parse_path after the drive's check: the name (without its "X:") on `drive`.
ParsedPath parse_on_drive(int drive, std::string_view name) {
  ParsedPath out;
  out.path.drive = drive;
  out.trailing_backslash = name.empty() || name.back() == '\\' || name.back() == '/';
  if (!name.empty() && (name.front() == '\\' || name.front() == '/')) {
    name.remove_prefix(1);
  } else {
    out.path.components = machine.dos.drives[drive].current;
  }
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (from <= name.size()) {
    const std::size_t to = std::min(name.find_first_of("\\/", from), name.size());
    if (to > from) parts.push_back(name.substr(from, to - from));
    from = to + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      if (out.path.components.empty()) return {DosError::path_not_found, {}, false};  // above the root
      out.path.components.pop_back();
      continue;
    }
    auto form = dos_name_form(parts[i], last);
    if (!form) return {last ? DosError::file_not_found : DosError::path_not_found, {}, false};
    out.path.components.push_back(*form);
  }
  return out;
}

}  // namespace

ParsedPath dos_parse_path(std::string_view name) {
  const int drive = named_drive(name);
  if (drive < 0 || !dos_drive_folder(drive)) return {DosError::invalid_drive, {}, false};
  return parse_on_drive(drive, name);
}

bool dos_inside_drive(int drive, const fs::path& host_path) {
  const auto root = dos_drive_folder(drive);
  if (!root) return false;
  Cache& c = cache();
  fs::path r;
  if (c.scopes > 0) {
    auto& kept = c.canonical_roots[root->string()];
    if (kept.empty()) kept = canonical_or_self(*root);
    r = kept;
  } else {
    r = canonical_or_self(*root);
  }
  const fs::path p = canonical_or_self(host_path);
  auto ri = r.begin(), pi = p.begin();
  for (; ri != r.end(); ++ri, ++pi) {
    if (ri->empty()) continue;
    if (pi == p.end() || *ri != *pi) return false;
  }
  return true;
}

bool dos_entry_inside_drive(int drive, const DosEntry& entry) {
  return !entry.link || dos_inside_drive(drive, entry.host_path);
}

namespace {

// dos_resolve from the drive's root folder `root`. With `root_unchecked`, the root has not been
// looked at yet: the listing of it that the first name is looked up in shows that it is a
// folder, and only a root that cannot be listed costs a status call, which then decides as
// dos_drive_folder would have.
ResolvedPath resolve_from(const DosPath& path, fs::path at, bool root_unchecked) {
  bool through_link = false;  // only a link on the way can lead out of the drive
  bool regular_file = false;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const bool last = i + 1 == path.components.size();
    const DosError missing = last ? DosError::file_not_found : DosError::path_not_found;
    if (dos_has_wildcards(path.components[i])) {
      if (root_unchecked && !dos_drive_folder(path.drive)) return {DosError::invalid_drive, {}};
      return {missing, {}};
    }
    bool listed = true;
    auto found = listing::find_entry(at, path.components[i], listed);
    if (root_unchecked) {
      if (!listed && !dos_drive_folder(path.drive)) return {DosError::invalid_drive, {}};
      if (listed) cache().drive_checked[static_cast<std::size_t>(path.drive)] = true;
      root_unchecked = false;
    }
    if (!found) return {missing, {}};
    if (!last && !found->directory) return {DosError::path_not_found, {}};
    through_link = through_link || found->link;
    regular_file = last && !found->directory && !found->special && !found->link;
    at = std::move(found->host_path);
  }
  if (root_unchecked && !dos_drive_folder(path.drive)) return {DosError::invalid_drive, {}};
  if (through_link && !dos_inside_drive(path.drive, at)) return {DosError::path_not_found, {}};
  // Within one scope of an open the listings are its own; an outer scope may have kept them
  // for a while.
  return {DosError::none, at, regular_file && cache().scopes <= 1};
}

}  // namespace

ResolvedPath dos_resolve(const DosPath& path) {
  const auto root = dos_drive_folder(path.drive);
  if (!root) return {DosError::invalid_drive, {}};
  return resolve_from(path, *root, false);
}

ResolvedPath dos_resolve_existing(std::string_view dos_name) {
  const int drive = named_drive(dos_name);
  if (drive < 0) return {DosError::invalid_drive, {}};
  const DosDrive& d = machine.dos.drives[static_cast<std::size_t>(drive)];
  // Inside a scope the drive's folder is known to be there from the listing the name is looked
  // up in (the default C: folder, made on first use, is looked at first as before).
  const Cache& c = cache();
  const bool by_listing = c.scopes > 0 && !d.folder.empty() && !d.create_when_used &&
                          !c.drive_checked[static_cast<std::size_t>(drive)];
  if (!by_listing) {
    if (!dos_drive_folder(drive)) return {DosError::invalid_drive, {}};
    const ParsedPath parsed = parse_on_drive(drive, dos_name);
    if (parsed.error != DosError::none) return {parsed.error, {}};
    return dos_resolve(parsed.path);
  }
  const ParsedPath parsed = parse_on_drive(drive, dos_name);
  if (parsed.error != DosError::none) {
    if (!dos_drive_folder(drive)) return {DosError::invalid_drive, {}};
    return {parsed.error, {}};
  }
  return resolve_from(parsed.path, fs::path(d.folder), true);
}

ResolvedPath dos_resolve_for_create(const DosPath& path) {
  if (path.components.empty()) return dos_resolve(path);
  DosPath parent = path;
  parent.components.pop_back();
  const ResolvedPath folder = dos_resolve(parent);
  if (folder.error != DosError::none) return {DosError::path_not_found, {}};
  std::error_code ec;
  if (!fs::is_directory(folder.host_path, ec)) return {DosError::path_not_found, {}};
  const std::string& name = path.components.back();
  if (dos_has_wildcards(name) || name == "." || name == "..") return {DosError::file_not_found, {}};
  if (const auto e = dos_find_entry(folder.host_path, name)) {
    if (!dos_entry_inside_drive(path.drive, *e)) return {DosError::access_denied, {}};
    return {DosError::none, e->host_path};
  }
  return {DosError::none, folder.host_path / name};
}

void dos_note_missing(const DosPath& path) {
  MissingFile missing;
  if (!path.components.empty()) {
    missing.name = path.components.back();
    DosPath parent = path;
    parent.components.pop_back();
    const ResolvedPath folder = dos_resolve(parent);
    std::error_code ec;
    if (folder.error == DosError::none && fs::is_directory(folder.host_path, ec))
      missing.host_folder = folder.host_path.string();
  }
  machine.dos.last_missing = std::move(missing);
}

}  // namespace vornake::pc
