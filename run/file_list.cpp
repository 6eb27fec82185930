#include "run/file_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <tuple>

namespace tavlorix {

void FileList::Add(const FileEntry& entry) {
  std::string_view name = entry.name == entry.key ? std::string_view() : entry.name;
  std::size_t bytes = entry.area.size() + entry.key.size() + name.size() + entry.description.size();
  char* text = Allocate(bytes);
  char* end = text;
  for (std::string_view part : {entry.area, entry.key, name, entry.description}) {
    if (!part.empty()) std::memcpy(end, part.data(), part.size());
    end += part.size();
  }
  PackedEntry packed{text,
                     static_cast<std::uint32_t>(entry.area.size()),
                     static_cast<std::uint32_t>(entry.key.size()),
                     static_cast<std::uint32_t>(name.size()),
                     static_cast<std::uint32_t>(entry.description.size()),
                     entry.size.value_or(kNoSize),
                     entry.modified};
  order_.push_back(
      {std::hash<std::string_view>{}(entry.area), static_cast<std::uint32_t>(entries_.size())});
  entries_.push_back(packed);
}

FileEntry FileList::PackedEntry::View() const {
  FileEntry entry;
  entry.area = {text, area};
  entry.key = {text + area, key};
  entry.name = name == 0 ? entry.key : std::string_view(text + area + key, name);
  if (size != kNoSize) entry.size = size;
  entry.description = {text + area + key + name, description};
  entry.modified = modified;
  return entry;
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
  lines_.clear();
  rows_.clear();
  areas_.clear();
  area_slots_.clear();
}

char* FileList::Allocate(std::size_t bytes) {
  if (bytes > free_bytes_) {
    std::size_t size = std::max(kBlockBytes, bytes);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    free_bytes_ = size;
  }
  char* space = free_;
  free_ += bytes;
  free_bytes_ -= bytes;
  return space;
}

namespace {

// Entries a share holds at most when there are enough for every thread
// to take many shares.
constexpr std::size_t kEntriesPerShare = 32;
constexpr std::size_t kMaxShares = 1024;

}  // namespace

void FileList::Sort(const LayOut& lay_out, Host& host, const LayOut& rows) {
  std::size_t shares = std::clamp<std::size_t>(entries_.size() / kEntriesPerShare, 1, kMaxShares);
  std::vector<std::size_t> starts;
  std::vector<Order> order = InShares(shares, &starts);
  std::vector<Share> done(shares);
  host.RunInParallel(shares, [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      SortShare(order.begin() + static_cast<std::ptrdiff_t>(starts[k]),
                order.begin() + static_cast<std::ptrdiff_t>(starts[k + 1]), lay_out, rows,
                &done[k]);
    }
  });
  lines_.clear();
  rows_.clear();
  areas_.clear();
  std::size_t areas = 0;
  for (const Share& share : done) areas += share.areas.size();
  areas_.reserve(areas);
  area_slots_.assign(std::bit_ceil(2 * areas + 1), 0);
  for (Share& share : done) {
    lines_.push_back(std::move(share.lines));
    rows_.push_back(std::move(share.rows));
    std::string_view lines = lines_.back();
    std::string_view row_text = rows_.back();
    for (const Share::AreaSpan& area : share.areas) {
      std::uint32_t& slot = area_slots_[SlotOf(area.area, area.hash)];
      if (slot != 0) continue;  // an area has one span; the first is kept
      areas_.push_back({area.hash, area.area,
                        AreaEntries{lines.substr(area.first, area.size),
                                    row_text.substr(area.first_row, area.rows_size), area.files,
                                    area.bytes, area.unknown}});
      slot = static_cast<std::uint32_t>(areas_.size());
    }
  }
}

// A counting sort by the share of each hash, which keeps the order in
// which the entries were added within a share.
std::vector<FileList::Order> FileList::InShares(std::size_t shares,
                                                std::vector<std::size_t>* starts) const {
  starts->assign(shares + 1, 0);
  for (const Order& o : order_) ++(*starts)[o.area_hash % shares + 1];
  for (std::size_t k = 0; k < shares; ++k) (*starts)[k + 1] += (*starts)[k];
  std::vector<std::size_t> next(starts->begin(), starts->end() - 1);
  std::vector<Order> order(order_.size());
  for (const Order& o : order_) order[next[o.area_hash % shares]++] = o;
  return order;
}

void FileList::SortShare(Orders first, Orders last, const LayOut& lay_out, const LayOut& rows,
                         Share* share) const {
  std::sort(first, last, [](const Order& a, const Order& b) {
    return std::tie(a.area_hash, a.index) < std::tie(b.area_hash, b.index);
  });
  std::size_t capacity = 0;
  for (Orders it = first; it != last; ++it) {
    const PackedEntry& entry = entries_[it->index];
    // Capacity enough for the lines of most entries, so that they are seldom
    // moved: capacity never written takes no memory.
    capacity += 2 * entry.description + entry.name + entry.key + 64;
  }
  share->lines.reserve(capacity);
  std::vector<FileEntry> kept;
  while (first != last) {
    Orders end =
        std::find_if(first, last, [&](const Order& o) { return o.area_hash != first->area_hash; });
    KeptOf(first, end, &kept);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (i == 0 || kept[i].area != kept[i - 1].area) {
        share->areas.push_back(
            {kept[i].area, first->area_hash, share->lines.size(), 0, share->rows.size(), 0});
      }
      Share::AreaSpan& area = share->areas.back();
      lay_out(kept[i], &share->lines);
      area.size = share->lines.size() - area.first;
      if (rows) {
        rows(kept[i], &share->rows);
        area.rows_size = share->rows.size() - area.first_row;
      }
      ++area.files;
      area.bytes += kept[i].size.value_or(0);
      area.unknown += kept[i].size ? 0 : 1;
    }
    first = end;
  }
}

// Of the entries of one area and key, the one of the latest time is kept, of
// those the one added last. Sorted by
// key, the entries are sorted by name as well unless a long name stands for
// one.
void FileList::KeptOf(Orders first, Orders last, std::vector<FileEntry>* kept) const {
  std::sort(first, last, [this](const Order& a, const Order& b) {
    FileEntry x = entries_[a.index].View();
    FileEntry y = entries_[b.index].View();
    return std::tie(x.area, x.key, a.index) < std::tie(y.area, y.key, b.index);
  });
  kept->clear();
  for (auto it = first; it != last; ++it) {
    FileEntry entry = entries_[it->index].View();
    if (!kept->empty() && kept->back().area == entry.area && kept->back().key == entry.key) {
      // A later arrival of the same file; the entries come in the order added.
      if (entry.modified >= kept->back().modified) kept->back() = entry;
      continue;
    }
    kept->push_back(entry);
  }
  bool long_names = false;
  for (const FileEntry& entry : *kept) long_names = long_names || entry.name != entry.key;
  if (!long_names) return;
  std::sort(kept->begin(), kept->end(), [](const FileEntry& x, const FileEntry& y) {
    return std::tie(x.area, x.name, x.key) < std::tie(y.area, y.name, y.key);
  });
}

FileList::AreaEntries FileList::Of(std::string_view area) const {
  if (area_slots_.empty()) return {};
  std::uint32_t place = area_slots_[SlotOf(area, std::hash<std::string_view>{}(area))];
  if (place == 0) return {};
  return areas_[place - 1].entries;
}

std::size_t FileList::SlotOf(std::string_view area, std::uint64_t hash) const {
  std::size_t mask = area_slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  for (std::uint32_t place; (place = area_slots_[slot]) != 0; slot = (slot + 1) & mask) {
    const KnownArea& known = areas_[place - 1];
    if (known.hash == hash && known.area == area) break;
  }
  return slot;
}

}  // namespace tavlorix
