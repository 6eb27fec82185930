#include "stages/area_table.h"

#include <cstring>

#include "common/text.h"

namespace tavlorix {

namespace {

// Big enough for a record of three fields of the longest line each.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstIndexSize = 64;

std::uint64_t Word(const char* bytes, std::size_t size) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, size);
  return word;
}

// Eight bytes at a time, each step one-to-one, so that two keys of one
// length never have the same hash; the last steps spread every bit over all
// of them, as the slot and the tag are taken from different bits.
std::uint64_t HashOf(std::string_view key) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;
  std::uint64_t hash = key.size() * kOdd;
  std::size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) hash = (hash ^ Word(key.data() + i, 8)) * kOdd;
  if (i < key.size()) hash = (hash ^ Word(key.data() + i, key.size() - i)) * kOdd;
  hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9;
  hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EB;
  return hash ^ (hash >> 31);
}

}  // namespace

AreaTable::AreaTable(FileSystem& fs) : files_(fs), index_(kFirstIndexSize, 0) {}

AreaTable::~AreaTable() {
  files_.CloseAll();
}

AreaTable::Search AreaTable::Find(std::string_view item) {
  std::uint32_t known = index_[Slot(item, HashOf(item))];
  if (known != 0) return Answer(known - 1);
  while (ReadRecord()) {
    if (RecordAt(records_.size() - 1).key == item) return Answer(records_.size() - 1);
  }
  Search search;
  search.records = records_.size();
  if (failure_) {
    search.failure = &*failure_;
    search.failed_read = failed_read_;
  }
  return search;
}

AreaTable::Search AreaTable::Answer(std::size_t index) const {
  Search search;
  search.records = index + 1;
  search.match = RecordAt(index);
  return search;
}

bool AreaTable::ReadRecord() {
  if (stopped_) return false;
  try {
    if (!opened_) {
      files_.Open("TAVLORIX.DAT", 1, Mode::kInput);
      opened_ = true;
    }
    if (files_.AtEnd(1)) {
      stopped_ = true;
      files_.Close(1);
      return false;
    }
  } catch (const Error& error) {
    Fail(error, kEndTest);
    return false;
  }
  if (!ReadField(kKey, &key_) || !ReadField(kHeading, &heading_) || !ReadField(kBlock, &block_)) {
    return false;
  }
  Store(key_, heading_, block_);
  return true;
}

bool AreaTable::ReadField(Read read, std::string* field) {
  try {
    files_.ReadField(1, field);
  } catch (const Error& error) {
    Fail(error, read);
    return false;
  }
  UpperInPlace(field);
  return true;
}

void AreaTable::Fail(const Error& error, Read read) {
  failure_ = error;
  failed_read_ = read;
  stopped_ = true;
  files_.CloseAll();
}

void AreaTable::Store(const std::string& key, const std::string& heading,
                      const std::string& block) {
  std::size_t size = key.size() + heading.size() + block.size();
  char* at = Reserve(size);
  std::uint64_t hash = HashOf(key);
  Span span{(blocks_.size() - 1) * kBlockBytes + used_, static_cast<std::uint16_t>(key.size()),
            static_cast<std::uint16_t>(heading.size()), static_cast<std::uint16_t>(block.size()),
            Tag(hash)};
  std::memcpy(at, key.data(), key.size());
  std::memcpy(at + key.size(), heading.data(), heading.size());
  std::memcpy(at + key.size() + heading.size(), block.data(), block.size());
  used_ += size;
  records_.push_back(span);
  std::size_t slot = Slot(key, hash);
  if (index_[slot] != 0) return;  // an earlier record has this key and stays its match
  index_[slot] = static_cast<std::uint32_t>(records_.size());
  if (++keys_ * 2 > index_.size()) GrowIndex();
}

// Records never straddle two blocks, so each one's fields are one run of bytes.
char* AreaTable::Reserve(std::size_t size) {
  if (blocks_.empty() || used_ + size > kBlockBytes) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    used_ = 0;
  }
  return blocks_.back().get() + used_;
}

AreaTable::AreaRecord AreaTable::RecordAt(std::size_t index) const {
  const Span& span = records_[index];
  const char* at = blocks_[span.start / kBlockBytes].get() + span.start % kBlockBytes;
  return AreaRecord{std::string_view(at, span.key), std::string_view(at + span.key, span.heading),
                    std::string_view(at + span.key + span.heading, span.block)};
}

std::size_t AreaTable::Slot(std::string_view key, std::uint64_t hash) const {
  std::size_t mask = index_.size() - 1;
  std::uint16_t tag = Tag(hash);
  std::size_t slot = static_cast<std::size_t>(hash >> 16) & mask;
  while (index_[slot] != 0 && !IsKey(index_[slot] - 1, tag, key)) slot = (slot + 1) & mask;
  return slot;
}

bool AreaTable::IsKey(std::size_t index, std::uint16_t tag, std::string_view key) const {
  return records_[index].tag == tag && RecordAt(index).key == key;
}

void AreaTable::GrowIndex() {
  std::vector<std::uint32_t> old(index_.size() * 2, 0);
  old.swap(index_);
  for (std::uint32_t entry : old) {
    if (entry == 0) continue;
    std::string_view key = RecordAt(entry - 1).key;
    index_[Slot(key, HashOf(key))] = entry;
  }
}

}  // namespace tavlorix
