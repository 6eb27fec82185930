#include "run/file_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

namespace tavlorix {

void FileList::Add(const FileEntry& entry) {
  FileEntry kept;
  kept.area = Keep(entry.area);
  kept.key = Keep(entry.key);
  kept.name = entry.name == entry.key ? kept.key : Keep(entry.name);
  kept.size = entry.size;
  kept.description = Keep(entry.description);
  order_.push_back(
      {std::hash<std::string_view>{}(kept.area), static_cast<std::uint32_t>(entries_.size())});
  lines_room_ += 2 * kept.description.size() + kept.name.size() + 64;
  entries_.push_back(kept);
}

void FileList::Reserve(std::size_t entries) {
  entries_.reserve(entries);
  order_.reserve(entries);
}

void FileList::Clear() {
  blocks_.clear();
  free_ = nullptr;
  free_bytes_ = 0;
  entries_.clear();
  order_.clear();
  lines_room_ = 0;
  lines_.clear();
  areas_.clear();
}

std::string_view FileList::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > free_bytes_) {
    std::size_t size = std::max(kBlockBytes, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    free_bytes_ = size;
  }
  std::memcpy(free_, text.data(), text.size());
  std::string_view kept(free_, text.size());
  free_ += text.size();
  free_bytes_ -= text.size();
  return kept;
}

void FileList::Sort(const LayOut& lay_out) {
  std::sort(order_.begin(), order_.end(), [](const Order& a, const Order& b) {
    return std::tie(a.area_hash, a.index) < std::tie(b.area_hash, b.index);
  });
  lines_.clear();
  lines_.reserve(lines_room_);
  areas_.clear();
  areas_.reserve(order_.size());
  std::vector<const FileEntry*> kept;
  for (auto first = order_.begin(); first != order_.end();) {
    auto last = std::find_if(first, order_.end(),
                             [&](const Order& o) { return o.area_hash != first->area_hash; });
    KeptOf(first, last, &kept);
    LayOutAreas(kept, lay_out);
    first = last;
  }
}

// Of the entries of one area and key, the one added last is kept. Sorted by
// key, the entries are sorted by name as well unless a long name stands for
// one.
void FileList::KeptOf(std::vector<Order>::iterator first, std::vector<Order>::iterator last,
                      std::vector<const FileEntry*>* kept) const {
  std::sort(first, last, [this](const Order& a, const Order& b) {
    const FileEntry& x = entries_[a.index];
    const FileEntry& y = entries_[b.index];
    return std::tie(x.area, x.key, a.index) < std::tie(y.area, y.key, b.index);
  });
  kept->clear();
  bool long_names = false;
  for (auto it = first; it != last; ++it) {
    const FileEntry& entry = entries_[it->index];
    auto next = it + 1;
    if (next != last && entries_[next->index].area == entry.area &&
        entries_[next->index].key == entry.key) {
      continue;
    }
    kept->push_back(&entry);
    long_names = long_names || entry.name != entry.key;
  }
  if (!long_names) return;
  std::sort(kept->begin(), kept->end(), [](const FileEntry* x, const FileEntry* y) {
    return std::tie(x->area, x->name, x->key) < std::tie(y->area, y->name, y->key);
  });
}

void FileList::LayOutAreas(const std::vector<const FileEntry*>& kept, const LayOut& lay_out) {
  Place* place = nullptr;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i == 0 || kept[i]->area != kept[i - 1]->area) {
      place = &areas_[std::string(kept[i]->area)];
      place->first = lines_.size();
    }
    lay_out(*kept[i], &lines_);
    place->size = lines_.size() - place->first;
    ++place->files;
    place->bytes += kept[i]->size.value_or(0);
  }
}

FileList::Area FileList::Of(std::string_view area) const {
  auto found = areas_.find(area);
  if (found == areas_.end()) return {};
  const Place& place = found->second;
  return {std::string_view(lines_).substr(place.first, place.size), place.files, place.bytes};
}

}  // namespace tavlorix
