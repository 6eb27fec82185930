#include "stages/upcoming_matches.h"

#include "common/text.h"

namespace tavlorix {
namespace {

char UpperByte(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Whether item is line upper-cased.
bool IsUpperOf(const std::string& item, const std::string& line) {
  if (item == line) return true;
  if (item.size() != line.size()) return false;
  for (std::size_t i = 0; i < item.size(); ++i) {
    if (item[i] != UpperByte(line[i])) return false;
  }
  return true;
}

// Whether a line of the area list is read back as exactly one item, itself.
bool IsPlainItem(const std::string& line) {
  return !line.empty() && line.find(',') == std::string::npos &&
         line.find('"') == std::string::npos && line.front() != ' ' && line.front() != '\t' &&
         line.back() != ' ';
}

}  // namespace

std::vector<std::string> UpcomingMatches::Foresee(const std::vector<std::string>& areas,
                                                  AreaTable& table) {
  std::vector<std::string> blocks;
  std::string item;
  std::string previous;  // left out again when repeated, as the de-duplication does
  items_.reserve(areas.size());
  for (const std::string& area : areas) {
    item.assign(area);
    UpperInPlace(&item);
    if (item == previous) continue;
    item.swap(previous);
    if (!IsPlainItem(previous)) continue;
    AreaTable::Search found = table.Find(previous);
    Add(area, found);
    if (found.match) blocks.emplace_back(found.match->block);
  }
  return blocks;
}

// A match's key is its item, the line upper-cased: compared there, the bytes
// read are those of the record about to be written, where a line of the area
// array lies anywhere on the heap, a cache miss at every match.
std::optional<AreaTable::Search> UpcomingMatches::Take(const std::string& item,
                                                       const AreaTable& table) {
  if (next_ == items_.size()) return std::nullopt;
  const Item& next = items_[next_];
  if (next.match == 0) {
    if (!IsUpperOf(item, *next.line)) return std::nullopt;
    ++next_;
    return unmatched_;
  }
  AreaTable::Search answer = table.Answer(next.match - 1);
  if (answer.match->key != item) return std::nullopt;
  ++next_;
  return answer;
}

// An answer is kept as its match's record number.
void UpcomingMatches::Add(const std::string& line, const AreaTable::Search& answer) {
  std::uint32_t match = 0;
  if (answer.match) {
    match = static_cast<std::uint32_t>(answer.records);
  } else {
    unmatched_ = answer;
  }
  items_.push_back({&line, match});
}

}  // namespace tavlorix
