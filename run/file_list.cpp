#include "run/file_list.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>

namespace tavlorix {

namespace {

// Where an entry goes, sorted without moving the entries themselves. The
// areas are put in the order of their hashes, which spares comparing their
// bytes: only the order within an area shows.
struct Order {
  std::uint64_t area_hash;
  std::string_view area;
  std::string_view key;
  std::string_view name;
  std::uint32_t index;  // the entry's place in the order they were added
};

std::uint64_t AreaHash(std::string_view area) {
  return std::hash<std::string_view>{}(area);
}

}  // namespace

// Of the entries of one area and key, the one added last is kept. Sorted by
// key, the entries are sorted by name as well unless a long name stands for
// one.
void FileList::Sort() {
  std::vector<Order> order;
  order.reserve(entries_.size());
  bool long_names = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const FileEntry& e = entries_[i];
    order.push_back({AreaHash(e.area), e.area, e.key, e.name, static_cast<std::uint32_t>(i)});
    long_names = long_names || e.name != e.key;
  }
  std::sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
    return std::tie(a.area_hash, a.area, a.key, a.index) <
           std::tie(b.area_hash, b.area, b.key, b.index);
  });
  auto kept = order.begin();
  for (auto it = order.begin(); it != order.end(); ++it) {
    auto next = it + 1;
    if (next != order.end() && next->area == it->area && next->key == it->key) continue;
    *kept++ = *it;
  }
  order.erase(kept, order.end());
  if (long_names) {
    std::sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
      return std::tie(a.area_hash, a.area, a.name, a.key) <
             std::tie(b.area_hash, b.area, b.name, b.key);
    });
  }
  std::vector<FileEntry> sorted;
  sorted.reserve(order.size());
  hashes_.clear();
  hashes_.reserve(order.size());
  for (const Order& o : order) {
    sorted.push_back(std::move(entries_[o.index]));
    hashes_.push_back(o.area_hash);
  }
  entries_ = std::move(sorted);
}

std::span<const FileEntry> FileList::Of(std::string_view area) const {
  if (hashes_.size() != entries_.size()) return {};
  std::uint64_t hash = AreaHash(area);
  auto before = [&](std::size_t i) {
    return hashes_[i] < hash || (hashes_[i] == hash && entries_[i].area < area);
  };
  auto after = [&](std::size_t i) {
    return hashes_[i] > hash || (hashes_[i] == hash && entries_[i].area > area);
  };
  std::size_t first = 0;
  for (std::size_t count = entries_.size(); count > 0;) {
    std::size_t half = count / 2;
    if (before(first + half)) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  std::size_t last = first;
  while (last < entries_.size() && !after(last)) ++last;
  return {entries_.data() + first, last - first};
}

}  // namespace tavlorix
