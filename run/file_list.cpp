#include "run/file_list.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace tavlorix {

void FileList::Add(FileEntry entry) {
  std::string place = entry.area;
  place.push_back('\0');
  place += entry.key;
  auto [found, added] = places_.try_emplace(std::move(place), entries_.size());
  if (added) {
    entries_.push_back(std::move(entry));
  } else {
    entries_[found->second] = std::move(entry);
  }
}

void FileList::Sort() {
  places_ = {};
  std::sort(entries_.begin(), entries_.end(), [](const FileEntry& a, const FileEntry& b) {
    return std::tie(a.area, a.name, a.key) < std::tie(b.area, b.name, b.key);
  });
}

std::span<const FileEntry> FileList::Of(std::string_view area) const {
  auto first = std::lower_bound(entries_.begin(), entries_.end(), area,
                                [](const FileEntry& e, std::string_view a) { return e.area < a; });
  auto last = std::upper_bound(first, entries_.end(), area,
                               [](std::string_view a, const FileEntry& e) { return a < e.area; });
  return {first, last};
}

}  // namespace tavlorix
