// SPDX-License-Identifier: GPL-2.0-or-later
#include "services/platform/dos_environment.h"

#include <algorithm>

namespace vornake::pc {
namespace {

std::string upper_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = dos_upper(c);
  return out;
}

std::string_view name_of(std::string_view text) { return text.substr(0, text.find('=')); }

}  // namespace

DosEnvironment::DosEnvironment(const std::vector<std::string>& strings) {
  for (const std::string& s : strings) add(s);
  limit_ = std::max(dos_environment_limit, bytes_);
}

void DosEnvironment::add(std::string text) {
  bytes_ += text.size() + 1;
  by_name_[upper_name(name_of(text))].push_back(slots_.size());
  slots_.emplace_back(std::move(text));
}

std::optional<std::string_view> DosEnvironment::value(std::string_view name) const {
  const auto found = by_name_.find(name);
  if (found == by_name_.end() || found->second.empty()) return std::nullopt;
  const std::string& text = *slots_[found->second.front()];
  return std::string_view(text).substr(std::min(text.size(), name.size() + 1));
}

bool DosEnvironment::set(std::string_view name, std::string_view value) {
  const auto found = by_name_.find(name);
  std::size_t freed = 0;
  if (found != by_name_.end())
    for (const std::size_t slot : found->second) freed += slots_[slot]->size() + 1;
  const std::size_t added = value.empty() ? 0 : name.size() + value.size() + 2;
  if (bytes_ - freed + added > limit_ && added > freed) return false;
  if (found != by_name_.end()) {
    // The one string of that name is the block's last already: it changes where it stands,
    // which is where the new string would go (a loop sets the same variable again and again).
    std::vector<std::size_t>& own = found->second;
    if (!value.empty() && own.size() == 1 && own.front() + 1 == slots_.size()) {
      std::string& text = *slots_.back();
      text.assign(name);
      for (char& c : text) c = dos_upper(c);
      text.append(1, '=').append(value);
      bytes_ = bytes_ - freed + added;
      return true;
    }
    for (const std::size_t slot : own) slots_[slot].reset();
    removed_ += own.size();
    bytes_ -= freed;
    if (!value.empty()) {
      own.assign(1, slots_.size());  // the index entry is kept for the new string
      bytes_ += added;
      slots_.emplace_back(upper_name(name) + "=" + std::string(value));
      if (removed_ > 16 && removed_ > slots_.size() / 2) compact();
      return true;
    }
    by_name_.erase(found);
  }
  if (!value.empty()) add(upper_name(name) + "=" + std::string(value));
  if (removed_ > 16 && removed_ > slots_.size() / 2) compact();
  return true;
}

std::vector<std::string> DosEnvironment::strings() const {
  std::vector<std::string> out;
  out.reserve(slots_.size() - removed_);
  for (const auto& s : slots_)
    if (s) out.push_back(*s);
  return out;
}

// Drops the removed slots and numbers the index anew: rare enough that a SET stays cheap.
void DosEnvironment::compact() {
  const std::vector<std::string> live = strings();
  slots_.clear();
  by_name_.clear();
  removed_ = 0;
  bytes_ = 1;
  for (const std::string& s : live) add(s);
}

}  // namespace vornake::pc
