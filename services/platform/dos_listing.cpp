// SPDX-License-Identifier: GPL-2.0-or-later
// Folder listings as DOS sees them: each entry kept in 16 bytes (its 8.3 name, which of its
// letters the host name has in lower case, its kind), sorted by name, and walked one DosEntry
// at a time. A command over 200,000 files keeps 16 bytes for each of them and no more.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <system_error>

#include "services/platform/dos_listing.h"
#include "services/platform/dos_paths.h"
#include "services/platform/host_port.h"
#include "services/platform/machine.h"

namespace vornake::pc {
namespace fs = std::filesystem;

namespace listing {

// One entry as a listing keeps it. The host name is the DOS name with the letters of `lower`
// in lower case: a host name that DOS sees upper-cases to its DOS name, letter for letter.
struct Kept {
  std::array<char, 12> name;  // the DOS name, padded with NUL: it compares as the name does
  std::uint16_t lower;        // bit i: character i is a lower-case letter on the host
  std::uint8_t kind;
};
static_assert(sizeof(Kept) == 16);

constexpr std::uint8_t directory_kind = 1, special_kind = 2, link_kind = 4;

std::string_view name_of(const Kept& k) {
  return {k.name.data(), static_cast<std::size_t>(std::find(k.name.begin(), k.name.end(), '\0') - k.name.begin())};
}

std::string host_name_of(const Kept& k) {
  std::string out(name_of(k));
  for (std::size_t i = 0; i < out.size(); ++i)
    if (k.lower >> i & 1) out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

// Bytes of a name as one number, the first byte highest: numbers compare as the bytes do (the
// compiler makes each one load).
namespace {
std::uint64_t byte_at(const char* at, int i) { return static_cast<unsigned char>(at[i]); }
std::uint64_t eight_bytes(const char* at) {
  return byte_at(at, 0) << 56 | byte_at(at, 1) << 48 | byte_at(at, 2) << 40 | byte_at(at, 3) << 32 |
         byte_at(at, 4) << 24 | byte_at(at, 5) << 16 | byte_at(at, 6) << 8 | byte_at(at, 7);
}
std::uint64_t four_bytes(const char* at) {
  return byte_at(at, 0) << 24 | byte_at(at, 1) << 16 | byte_at(at, 2) << 8 | byte_at(at, 3);
}
}  // namespace

// -1, 0 or 1 as memcmp orders the two names, in two comparisons: a listing is searched by
// name for every file a command copies.
int name_order(const Kept& a, const Kept& b) {
  const std::uint64_t a_head = eight_bytes(a.name.data()), b_head = eight_bytes(b.name.data());
  if (a_head != b_head) return a_head < b_head ? -1 : 1;
  const std::uint64_t a_tail = four_bytes(a.name.data() + 8), b_tail = four_bytes(b.name.data() + 8);
  return a_tail == b_tail ? 0 : a_tail < b_tail ? -1 : 1;
}

bool name_before(const Kept& a, const Kept& b) { return name_order(a, b) < 0; }

// Two host names for one DOS name: the earlier in host name order is the one DOS sees. They
// differ only in case, and at the first letter where they differ the lower-case one is later.
bool host_name_before(const Kept& a, const Kept& b) {
  const int order = name_order(a, b);
  if (order != 0) return order < 0;
  const unsigned differ = static_cast<unsigned>(a.lower ^ b.lower);
  return differ != 0 && (b.lower & (differ & (0u - differ))) != 0;
}

// The kept form of a host name DOS sees; nothing for one it does not see.
std::optional<Kept> kept_of(std::string_view host_name, std::uint8_t kind) {
  const auto name = dos_visible_name(host_name);
  if (!name) return std::nullopt;
  Kept k{{}, 0, kind};
  std::memcpy(k.name.data(), name->data(), name->size());
  for (std::size_t i = 0; i < host_name.size(); ++i)
    if (host_name[i] >= 'a' && host_name[i] <= 'z') k.lower = static_cast<std::uint16_t>(k.lower | 1u << i);
  return k;
}

// The kind bits of an entry (a link's target's, for a link).
std::uint8_t kind_of(bool directory, bool regular, bool link) {
  return static_cast<std::uint8_t>((directory ? directory_kind : 0) | (!directory && !regular ? special_kind : 0) |
                                   (link ? link_kind : 0));
}

// The kept form of one entry the standard library's iterator lists; nothing when DOS does not
// see it (no 8.3 name, a broken link). The type comes with the folder listing: only a link
// costs a status call.
std::optional<Kept> kept_of(const fs::directory_entry& it) {
  const std::string& whole = it.path().native();  // the folder's name, a separator, the entry's
  std::optional<Kept> k = kept_of(std::string_view(whole).substr(whole.rfind('/') + 1), 0);
  if (!k) return std::nullopt;
  std::error_code ec;
  const bool link = it.is_symlink(ec);
  if (ec || (link && !it.exists(ec))) return std::nullopt;  // a broken link
  const bool directory = it.is_directory(ec);
  const bool regular = !directory && it.is_regular_file(ec);
  if (ec) return std::nullopt;
  k->kind = kind_of(directory, regular, link);
  return k;
}

// The entries of a listing, in blocks: a listing grows, and is merged into, without ever being
// moved as a whole (a moved array would need twice its memory for a moment).
using Entries = std::deque<Kept>;

// Writes that go into `written` until there are this many; then they are merged into
// `listed`, so that a note costs at most a move of this many entries.
constexpr std::size_t written_before_merge = 4096;

// One folder's listing: the entries as the host listed them, and the command's own writes
// since, which stand in for a listed entry of the same name. While a walk of an earlier
// snapshot holds `listed`, it is not changed where it stands: a merge makes a new one.
struct Folder : std::enable_shared_from_this<Folder> {
  std::shared_ptr<Entries> listed;
  std::vector<Kept> written;  // sorted by name
  bool opened = false;        // the host listed the folder (it is there, and a folder)

  std::optional<Kept> find(std::string_view name) const {
    if (name.size() > 12) return std::nullopt;
    Kept probe{{}, 0, 0};
    std::memcpy(probe.name.data(), name.data(), name.size());
    const auto w = std::lower_bound(written.begin(), written.end(), probe, name_before);
    if (w != written.end() && !name_before(probe, *w)) return *w;
    const auto l = std::lower_bound(listed->begin(), listed->end(), probe, name_before);
    if (l != listed->end() && !name_before(probe, *l)) return *l;
    return std::nullopt;
  }

  void write(const Kept& k) {
    const auto at = std::lower_bound(written.begin(), written.end(), k, name_before);
    if (at != written.end() && !name_before(k, *at))
      *at = k;
    else
      written.insert(at, k);
    if (written.size() >= written_before_merge) merge();
  }

  void merge() {
    if (listed.use_count() == 1) {
      merge_in_place();
    } else {
      auto merged = std::make_shared<Entries>(*listed);
      listed = std::move(merged);
      merge_in_place();
    }
    written.clear();
    written.shrink_to_fit();
  }

  // From the back: the merged listing is as long as both less the names written over, and
  // each entry moves at most once, into room that is free by then.
  void merge_in_place() {
    Entries& l = *listed;
    std::size_t over = 0;
    for (const Kept& k : written)
      if (std::binary_search(l.begin(), l.end(), k, name_before)) ++over;
    std::size_t i = l.size(), j = written.size(), at = l.size() + written.size() - over;
    l.resize(at);
    while (j > 0) {
      const Kept& w = written[j - 1];
      if (i > 0 && name_before(w, l[i - 1])) {
        l[--at] = l[--i];
      } else {
        if (i > 0 && !name_before(l[i - 1], w)) --i;  // the write stands in for it
        l[--at] = w;
        --j;
      }
    }
  }
};

Cache& cache() {
  static Cache c;
  return c;
}

namespace {

// Lists the folder into `entries`: through the host when it lists folders itself, else with
// the standard library's iterator. Whether the folder could be listed.
bool list_into(const fs::path& host_folder, Entries& entries) {
  if (machine.host) {
    const auto visit = [](void* context, const HostFolderEntry& e) {
      if (auto k = kept_of(e.name, kind_of(e.directory, e.regular, e.link))) static_cast<Entries*>(context)->push_back(*k);
    };
    if (const std::optional<bool> listed = machine.host->list_folder(host_folder.native(), visit, &entries))
      return *listed;
  }
  std::error_code ec;
  fs::directory_iterator it(host_folder, ec);
  const bool opened = !ec;
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec))
    if (auto k = kept_of(*it)) entries.push_back(*k);
  return opened;
}

std::shared_ptr<Folder> read_folder(const fs::path& host_folder) {
  auto folder = std::make_shared<Folder>();
  auto listed = std::make_shared<Entries>();
  Entries& entries = *listed;
  folder->opened = list_into(host_folder, entries);
  std::sort(entries.begin(), entries.end(), host_name_before);
  // Of two host names for one DOS name the first in host name order counts.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Kept& a, const Kept& b) { return !name_before(a, b) && !name_before(b, a); }),
                entries.end());
  entries.shrink_to_fit();
  folder->listed = std::move(listed);
  return folder;
}

// A folder named with or without separators at its end is one folder (the root keeps its
// own), as path::parent_path() takes them off, without making a path of it.
std::string folder_key(const fs::path& folder) {
  std::string_view named = folder.native();
  if (named.empty() || named.back() != '/') return std::string(named);
  while (named.size() > 1 && named.back() == '/') named.remove_suffix(1);
  return std::string(named);
}

// The kept listing of the folder of this key, if there is one. A copy of many files asks for
// the same folder's listing again and again: the last one found is asked first.
Folder* kept_folder(std::string_view key) {
  Cache& c = cache();
  if (c.last_folder && key == c.last_folder_key) return c.last_folder;
  if (c.folders.empty()) return nullptr;  // an open's first look: nothing kept yet
  const auto kept = c.folders.find(std::string(key));
  if (kept == c.folders.end()) return nullptr;
  c.last_folder_key = key;
  c.last_folder = kept->second.get();
  return c.last_folder;
}

// The listing of a folder: the kept one inside a scope, else a fresh one.
std::shared_ptr<Folder> folder_of(const fs::path& host_folder) {
  Cache& c = cache();
  if (c.scopes == 0) return read_folder(host_folder);
  // A folder named without a separator at its end is its own key.
  const std::string& named = host_folder.native();
  if (!named.empty() && named.back() != '/')
    if (Folder* kept = kept_folder(named)) return kept->shared_from_this();
  auto& kept = c.folders[folder_key(host_folder)];
  if (!kept) kept = read_folder(host_folder);
  return kept;
}

DosEntry entry_of(const fs::path& host_folder, const Kept& k) {
  return DosEntry{std::string(name_of(k)), host_folder / host_name_of(k), (k.kind & directory_kind) != 0,
                  (k.kind & special_kind) != 0, (k.kind & link_kind) != 0};
}

}  // namespace
}  // namespace listing

using listing::Kept;

// What a walk sees: the listing and the writes as they stood when the range was made, and
// what narrows it.
struct DosFolderEntries::Snapshot {
  fs::path host_folder;
  std::shared_ptr<const listing::Entries> listed;
  std::vector<Kept> written;
  Kinds kinds = Kinds::all;
  bool any_name = true;
  std::string pattern;  // the eleven-character form
  int inside_drive = -1;

  bool shown(const Kept& k) const {
    const bool directory = k.kind & listing::directory_kind;
    if ((kinds == Kinds::files && directory) || (kinds == Kinds::folders && !directory)) return false;
    if (!any_name) {
      const std::string n = dos_fcb_form(listing::name_of(k));
      for (std::size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != n[i]) return false;
    }
    return inside_drive < 0 || !(k.kind & listing::link_kind) ||
           dos_entry_inside_drive(inside_drive, listing::entry_of(host_folder, k));
  }
  // The entry a walk standing at (l, w) is at: a write stands in for a listed entry of its name.
  const Kept* at(std::size_t l, std::size_t w) const {
    const bool listed_left = l < listed->size(), written_left = w < written.size();
    if (!written_left) return listed_left ? &(*listed)[l] : nullptr;
    if (!listed_left || !listing::name_before((*listed)[l], written[w])) return &written[w];
    return &(*listed)[l];
  }
};

DosFolderEntries::iterator::iterator(const Snapshot* s, std::size_t listed, std::size_t written)
    : snapshot_(s), listed_(listed), written_(written) {
  settle();
}

void DosFolderEntries::iterator::settle() {
  while (const Kept* k = snapshot_->at(listed_, written_)) {
    if (snapshot_->shown(*k)) return;
    step();
  }
}

void DosFolderEntries::iterator::step() {
  const Snapshot& s = *snapshot_;
  if (written_ < s.written.size() && s.at(listed_, written_) == &s.written[written_]) {
    // A write of a listed name steps over that listed entry as well.
    if (listed_ < s.listed->size() && !listing::name_before(s.written[written_], (*s.listed)[listed_])) ++listed_;
    ++written_;
  } else {
    ++listed_;
  }
}

DosFolderEntries::iterator& DosFolderEntries::iterator::operator++() {
  step();
  settle();
  return *this;
}

DosEntry DosFolderEntries::iterator::operator*() const {
  return listing::entry_of(snapshot_->host_folder, *snapshot_->at(listed_, written_));
}

DosFolderEntries::DosFolderEntries() {
  auto empty = std::make_shared<Snapshot>();
  empty->listed = std::make_shared<const listing::Entries>();
  snapshot_ = std::move(empty);
}

DosFolderEntries DosFolderEntries::narrowed(Kinds kinds, std::string_view pattern, int inside_drive) const {
  auto s = std::make_shared<Snapshot>(*snapshot_);
  s->kinds = kinds;
  s->any_name = pattern.empty();
  s->pattern = pattern.empty() ? std::string() : dos_fcb_form(pattern);
  s->inside_drive = inside_drive;
  DosFolderEntries out;
  out.snapshot_ = std::move(s);
  return out;
}

DosFolderEntries::iterator DosFolderEntries::begin() const { return iterator(snapshot_.get(), 0, 0); }

DosFolderEntries::iterator DosFolderEntries::end() const {
  return iterator(snapshot_.get(), snapshot_->listed->size(), snapshot_->written.size());
}

DosFolderEntries dos_list_folder(const fs::path& host_folder) {
  const auto folder = listing::folder_of(host_folder);
  auto s = std::make_shared<DosFolderEntries::Snapshot>();
  s->host_folder = host_folder;
  s->listed = folder->listed;
  s->written = folder->written;
  DosFolderEntries out;
  out.snapshot_ = std::move(s);
  return out;
}

std::optional<DosEntry> dos_find_entry(const fs::path& host_folder, std::string_view name) {
  bool listed = false;
  return listing::find_entry(host_folder, name, listed);
}

std::optional<DosEntry> listing::find_entry(const fs::path& host_folder, std::string_view name, bool& listed) {
  const auto folder = listing::folder_of(host_folder);
  listed = folder->opened;
  const auto found = folder->find(name);
  if (!found) return std::nullopt;
  return listing::entry_of(host_folder, *found);
}

DosListingScope::DosListingScope() { ++listing::cache().scopes; }

DosListingScope::~DosListingScope() {
  listing::Cache& c = listing::cache();
  if (--c.scopes == 0) {
    c.last_folder = nullptr;
    c.folders.clear();
    c.canonical_roots.clear();
    c.drive_checked = {};
  }
}

std::string_view dos_host_folder_of(const std::string& host_path) {
  std::string_view folder(host_path);
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string_view::npos) return {};
  folder = folder.substr(0, slash);
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  // The root keeps its separator.
  return folder.empty() ? std::string_view(host_path).substr(0, 1) : folder;
}

void dos_note_written(const fs::path& host_path, bool folder) {
  listing::Cache& c = listing::cache();
  if (c.scopes == 0) return;
  listing::Folder* kept = listing::kept_folder(dos_host_folder_of(host_path.native()));
  if (!kept) return;
  const std::string& whole = host_path.native();
  const std::string host_name = whole.substr(whole.rfind('/') + 1);
  const auto made = listing::kept_of(host_name, folder ? listing::directory_kind : 0);
  if (!made) return;
  // A new host name for a name DOS already sees changes nothing: the first host name counts.
  const auto now = kept->find(listing::name_of(*made));
  if (now && listing::host_name_of(*now) != host_name) return;
  kept->write(*made);
}

void dos_forget_listing(const fs::path& host_folder) {
  listing::Cache& c = listing::cache();
  if (c.scopes == 0) return;
  c.folders.erase(listing::folder_key(host_folder));
  c.last_folder = nullptr;
}

}  // namespace vornake::pc
