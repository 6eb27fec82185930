#include "stages/sort_stage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace tavlorix {
namespace {

constexpr std::uint16_t kUnit = 0x0004;
enum SortStep : std::uint16_t {
  kClearBeforeCount = 1,
  kCloseInputBeforeCount,
  kCloseOutputBeforeCount,
  kOpenForCount,
  kTestCountEnd,
  kReadCountedLine,
  kAddToCount,
  kCloseAfterCount,
  kCreateArray,
  kOpenForRead,
  kReadEntry,
  kNextEntryToRead,
  kCloseAfterRead,
  kCloseAtAfterRead,
  kSort,
  kOpenForWrite,
  kWriteEntry,
  kNextEntryToWrite,
  kCloseAfterWrite,
  kClearBeforeDeduplication,
  kCloseInputBeforeDeduplication,
  kCloseOutputBeforeDeduplication,
  kOpenSortedList,
  kOpenAreaText,
  kTestSortedEnd,
  kReadSortedLine,
  kWriteAreaText,
};

// The number of lines of TICAREA.DAT; channel 1 stays open.
std::int16_t CountStep(Run& run) {
  run.recovery = Recovery::kAfterCount;
  Step(run, {kUnit, kOpenForCount});
  run.channels.Open("TICAREA.DAT", 1, Mode::kInput);
  std::int16_t count = 0;
  std::string line;  // read and not kept
  for (;;) {
    Step(run, {kUnit, kTestCountEnd});
    if (run.channels.AtEnd(1)) return count;
    Step(run, {kUnit, kReadCountedLine});
    run.channels.ReadLine(1, &line);
    Step(run, {kUnit, kAddToCount});
    Increment(count);
  }
}

// Entries 1 to the area count, all empty. A count that was never set (0)
// gives no valid index. With --area-keyword every TIC file may lack an area
// line, and a counted 0 is an empty array. Creating the array again gives
// back what it held.
void CreateArray(Run& run, SortState& sort) {
  Step(run, {kUnit, kCreateArray});
  bool counted_empty = run.area_keyword && sort.area_count_set;
  if (sort.area_count < 1 && !counted_empty) Raise(kSubscriptOutOfRange);
  for (const std::string& entry : sort.areas) sort.text_store.Release(entry.size());
  sort.areas.assign(static_cast<std::size_t>(sort.area_count), std::string());
}

// An entry whose line finds no space in the text storage stays empty.
void StoreEntry(SortState& sort, std::int16_t i, const std::string& line) {
  std::string& entry = sort.areas[static_cast<std::size_t>(i - 1)];
  sort.text_store.Charge(line.size());
  sort.text_store.Release(entry.size());
  entry = line;
}

// Exactly as many lines as were counted, with no end test; the counter
// steps past the last entry as a 16-bit count does.
void ReadStep(Run& run, SortState& sort) {
  run.recovery = Recovery::kAfterRead;
  Step(run, {kUnit, kOpenForRead});
  run.channels.Open("TICAREA.DAT", 1, Mode::kInput);
  std::string line;
  for (std::int16_t i = 1; i <= sort.area_count;) {
    Step(run, {kUnit, kReadEntry});
    run.channels.ReadLine(1, &line);
    StoreEntry(sort, i, line);
    Step(run, {kUnit, kNextEntryToRead});
    Increment(i);
  }
  Step(run, {kUnit, kCloseAfterRead});
  run.channels.Close(1);
}

// An entry by its first 24 bytes, read as three big numbers so that comparing
// them compares the bytes in the order of texts (missing bytes count as 0),
// and by its length.
struct SortKey {
  static constexpr std::size_t kBytes = 24;
  std::uint64_t head[3];
  std::uint32_t size;
  std::uint32_t entry;
};

std::uint64_t BigEndian(const unsigned char* bytes) {
  std::uint64_t number = 0;
  for (int i = 0; i < 8; ++i) number = number << 8 | bytes[i];
  return number;
}

SortKey KeyOf(const std::string& text, std::uint32_t entry) {
  unsigned char head[SortKey::kBytes] = {};
  std::memcpy(head, text.data(), std::min(text.size(), sizeof head));
  return {{BigEndian(head), BigEndian(head + 8), BigEndian(head + 16)},
          static_cast<std::uint32_t>(text.size()),
          entry};
}

// Whether the entry of a comes before that of b. Equal heads with both texts
// inside them: the shorter text is the other's beginning, padded with zeros.
bool Before(const SortKey& a, const SortKey& b, const std::vector<std::string>& areas) {
  for (int i = 0; i < 3; ++i) {
    if (a.head[i] != b.head[i]) return a.head[i] < b.head[i];
  }
  if (a.size <= SortKey::kBytes && b.size <= SortKey::kBytes) return a.size < b.size;
  return CompareTexts(areas[a.entry], areas[b.entry]) < 0;
}

// Whether two keys are those of the same text: the key holds all of a text
// of up to 24 bytes.
bool SameText(const SortKey& a, const SortKey& b, const std::vector<std::string>& areas) {
  if (a.head[0] != b.head[0] || a.head[1] != b.head[1] || a.head[2] != b.head[2]) return false;
  if (a.size != b.size) return false;
  return a.size <= SortKey::kBytes || areas[a.entry] == areas[b.entry];
}

std::uint64_t HashOf(const SortKey& key) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;
  std::uint64_t hash = key.size * kOdd;
  for (std::uint64_t part : key.head) hash = (hash ^ part) * kOdd;
  return hash ^ (hash >> 32);
}

// The entries of one text make a group, numbered in the order their texts
// first come: of every entry its group, and in *firsts the key of each
// group's first entry. Found through an open-addressing table of groups by
// their keys' hashes, at most half full.
std::vector<std::uint32_t> GroupsOf(const std::vector<std::string>& areas,
                                    std::vector<SortKey>* firsts) {
  std::vector<std::uint32_t> groups(areas.size());
  std::vector<std::uint32_t> slots(std::bit_ceil(2 * areas.size() + 1), 0);
  std::size_t mask = slots.size() - 1;
  for (std::uint32_t i = 0; i < areas.size(); ++i) {
    SortKey key = KeyOf(areas[i], i);
    std::size_t slot = static_cast<std::size_t>(HashOf(key)) & mask;
    while (slots[slot] != 0 && !SameText((*firsts)[slots[slot] - 1], key, areas)) {
      slot = (slot + 1) & mask;
    }
    if (slots[slot] == 0) {
      firsts->push_back(key);
      slots[slot] = static_cast<std::uint32_t>(firsts->size());
    }
    groups[i] = slots[slot] - 1;
  }
  return groups;
}

// Puts entry order[i] at place i, one cycle of places at a time, in the
// memory the entries already have; an entry in place names its own place.
void Permute(std::vector<std::uint32_t>& order, std::vector<std::string>* areas) {
  std::vector<std::string>& entries = *areas;
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    std::string held = std::move(entries[i]);
    std::uint32_t at = i;
    for (std::uint32_t from = order[at]; from != i; from = order[at]) {
      entries[at] = std::move(entries[from]);
      order[at] = at;
      at = from;
    }
    entries[at] = std::move(held);
    order[at] = at;
  }
}

// Ascending in the order of texts. Equal entries are the same bytes, so which
// of them comes first cannot be seen and any sort gives the same list. Most
// areas arrive with several files, so only the first entry of each text is
// sorted, and the entries then go to their places text by text. Most
// entries are told apart by their keys; only long ones with equal heads
// compare the texts.
void SortStep(Run& run, SortState& sort) {
  Step(run, {kUnit, kSort});
  std::vector<std::string>& areas = sort.areas;
  std::vector<SortKey> firsts;
  std::vector<std::uint32_t> groups = GroupsOf(areas, &firsts);
  std::vector<std::uint32_t> ranked(firsts.size());
  for (std::uint32_t g = 0; g < ranked.size(); ++g) ranked[g] = g;
  std::sort(ranked.begin(), ranked.end(),
            [&](std::uint32_t a, std::uint32_t b) { return Before(firsts[a], firsts[b], areas); });
  // The entries of each group, then the place of its first entry.
  std::vector<std::uint32_t> next(firsts.size(), 0);
  for (std::uint32_t g : groups) ++next[g];
  std::uint32_t place = 0;
  for (std::uint32_t g : ranked) place += std::exchange(next[g], place);
  std::vector<std::uint32_t> order(areas.size());
  for (std::uint32_t i = 0; i < areas.size(); ++i) order[next[groups[i]]++] = i;
  Permute(order, &areas);
}

void WriteStep(Run& run, SortState& sort) {
  Step(run, {kUnit, kOpenForWrite});
  run.channels.Open("TICAREA.DAT", 1, Mode::kOutput);
  std::string line;
  for (std::int16_t i = 1; i <= sort.area_count;) {
    Step(run, {kUnit, kWriteEntry});
    line.assign(sort.areas[static_cast<std::size_t>(i - 1)]);
    UpperInPlace(&line);
    run.channels.WriteLine(1, line);
    Step(run, {kUnit, kNextEntryToWrite});
    Increment(i);
  }
  Step(run, {kUnit, kCloseAfterWrite});
  run.channels.Close(1);
}

// The previous-line value starts empty at every de-duplication, also the one
// repeated after a recovery, so that TICAREA.TXT is always written in full;
// empty lines, which sort first, are dropped by it.
void DeduplicationStep(Run& run) {
  std::string previous_line;
  run.report.distinct_areas = 0;
  Step(run, {kUnit, kOpenSortedList});
  run.channels.Open("TICAREA.DAT", 1, Mode::kInput);
  Step(run, {kUnit, kOpenAreaText});
  run.channels.Open("TICAREA.TXT", 2, Mode::kOutput);
  std::string line;
  for (;;) {
    Step(run, {kUnit, kTestSortedEnd});
    if (run.channels.AtEnd(1)) return;
    Step(run, {kUnit, kReadSortedLine});
    run.channels.ReadLine(1, &line);
    UpperInPlace(&line);
    if (CompareTexts(line, previous_line) == 0) continue;
    Step(run, {kUnit, kWriteAreaText});
    run.channels.WriteLine(2, line);
    ++run.report.distinct_areas;
    previous_line.swap(line);
  }
}

}  // namespace

void SortStage(Run& run, SortState& sort) {
  Step(run, {kUnit, kClearBeforeCount});
  run.console.ClearTextArea();
  Step(run, {kUnit, kCloseInputBeforeCount});
  run.channels.Close(1);
  Step(run, {kUnit, kCloseOutputBeforeCount});
  run.channels.Close(2);
  // The count reaches the sort state only when the count step returns.
  sort.area_count = CountStep(run);
  sort.area_count_set = true;
}

void SortFromAfterCount(Run& run, SortState& sort) {
  Step(run, {kUnit, kCloseAfterCount});
  run.channels.Close(1);
  CreateArray(run, sort);
  ReadStep(run, sort);
}

void SortFromAfterRead(Run& run, SortState& sort) {
  Step(run, {kUnit, kCloseAtAfterRead});
  run.channels.Close(1);
  SortStep(run, sort);
  WriteStep(run, sort);
  Step(run, {kUnit, kClearBeforeDeduplication});
  run.console.ClearTextArea();
  Step(run, {kUnit, kCloseInputBeforeDeduplication});
  run.channels.Close(1);
  Step(run, {kUnit, kCloseOutputBeforeDeduplication});
  run.channels.Close(2);
  // Channels 1 and 2 stay open; the header stage closes both.
  DeduplicationStep(run);
}

}  // namespace tavlorix
