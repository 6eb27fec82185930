#include "run/file_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

namespace tavlorix {
namespace {

// Where an entry goes. The areas are put in the order of their hashes, which
// sorts numbers only: only the order within an area shows, and the entries
// of one hash are mostly those of one area.
struct Order {
  std::uint64_t area_hash;
  std::uint32_t index;  // the entry's place in the order they were added
};

}  // namespace

void FileList::Add(const FileEntry& entry, std::string_view lines) {
  Kept kept;
  kept.area = Keep(entry.area);
  kept.key = Keep(entry.key);
  kept.name = entry.name == entry.key ? kept.key : Keep(entry.name);
  kept.size = entry.size.value_or(0);
  kept.lines = Keep(lines);
  entries_.push_back(kept);
}

void FileList::Clear() {
  blocks_.clear();
  free_ = nullptr;
  free_bytes_ = 0;
  entries_.clear();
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

// Of the entries of one area and key, the one added last is kept. Sorted by
// key, the entries are sorted by name as well unless a long name stands for
// one.
void FileList::Sort() {
  std::vector<Order> order(entries_.size());
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    order[i] = {std::hash<std::string_view>{}(entries_[i].area), static_cast<std::uint32_t>(i)};
    bytes += entries_[i].lines.size();
  }
  std::sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
    return std::tie(a.area_hash, a.index) < std::tie(b.area_hash, b.index);
  });
  auto by_key = [this](const Order& a, const Order& b) {
    const Kept& x = entries_[a.index];
    const Kept& y = entries_[b.index];
    return std::tie(x.area, x.key, a.index) < std::tie(y.area, y.key, b.index);
  };
  auto by_name = [](const Kept* x, const Kept* y) {
    return std::tie(x->area, x->name, x->key) < std::tie(y->area, y->name, y->key);
  };
  lines_.clear();
  lines_.reserve(bytes);
  areas_.clear();
  areas_.reserve(order.size());
  std::vector<const Kept*> kept;
  for (auto first = order.begin(); first != order.end();) {
    auto last = std::find_if(first, order.end(),
                             [&](const Order& o) { return o.area_hash != first->area_hash; });
    std::sort(first, last, by_key);
    kept.clear();
    bool long_names = false;
    for (auto it = first; it != last; ++it) {
      const Kept& entry = entries_[it->index];
      auto next = it + 1;
      if (next != last && entries_[next->index].area == entry.area &&
          entries_[next->index].key == entry.key) {
        continue;
      }
      kept.push_back(&entry);
      long_names = long_names || entry.name != entry.key;
    }
    if (long_names) std::sort(kept.begin(), kept.end(), by_name);
    Place* place = nullptr;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i == 0 || kept[i]->area != kept[i - 1]->area) {
        place = &areas_[std::string(kept[i]->area)];
        place->first = lines_.size();
      }
      lines_.append(kept[i]->lines);
      place->size = lines_.size() - place->first;
      ++place->files;
      place->bytes += kept[i]->size;
    }
    first = last;
  }
}

FileList::Area FileList::Of(std::string_view area) const {
  auto found = areas_.find(area);
  if (found == areas_.end()) return {};
  const Place& place = found->second;
  return {std::string_view(lines_).substr(place.first, place.size), place.files, place.bytes};
}

}  // namespace tavlorix
