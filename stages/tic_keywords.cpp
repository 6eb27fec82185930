#include "stages/tic_keywords.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace tavlorix {
namespace {

constexpr std::string_view kCutMark = "...";

// Whether word is keyword in any letter case; asked five times a line.
bool IsKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if ((word[i] | 0x20) != (keyword[i] | 0x20)) return false;
  }
  return true;
}

// A number up to kMaxSize, blanks and TABs around it allowed; none
// otherwise.
std::optional<std::uint64_t> SizeOf(std::string_view value) {
  std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  value = value.substr(first, value.find_last_not_of(" \t") + 1 - first);
  std::uint64_t size = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    size = size * 10 + static_cast<std::uint64_t>(c - '0');
    if (size > TicKeywords::kMaxSize) return std::nullopt;
  }
  return size;
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  shown.erase(shown.find_last_not_of(' ') + 1);
  shown.erase(0, shown.find_first_not_of(' '));
  UpperInPlace(&shown);
  return shown;
}

void TicKeywords::Take(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  if (end == line.size() || end == 0) return;
  std::string_view word = line.substr(0, end);
  std::string_view value = line.substr(end + 1);
  if (IsKeyword(word, "File")) {
    if (!file_) file_ = Shown(value).substr(0, kMaxName);
  } else if (IsKeyword(word, "Fullname")) {
    if (!full_name_) full_name_ = Shown(value).substr(0, kMaxName);
  } else if (IsKeyword(word, "Size")) {
    if (!size_seen_) size_ = SizeOf(value);
    size_seen_ = true;
  } else if (IsKeyword(word, "Desc")) {
    desc_.Add(Shown(value));
  } else if (IsKeyword(word, "LDesc")) {
    long_desc_.Add(Shown(value));
  }
}

FileEntry TicKeywords::Entry(std::string area, std::optional<std::uint64_t> size) && {
  FileEntry entry;
  entry.area = std::move(area);
  entry.key = *file_;
  entry.name = full_name_ && !full_name_->empty() ? *full_name_ : *file_;
  entry.size = size;
  entry.description = std::move(long_desc_.lines.empty() ? desc_.lines : long_desc_.lines);
  return entry;
}

// An empty line shows nothing and is not kept. A line that passes a bound is
// cut there, or, at the line bound, the last line kept ends in the mark.
void TicKeywords::Lines::Add(std::string line) {
  if (cut || line.empty()) return;
  std::size_t room = kMaxBytes - bytes;
  if (lines.size() < kMaxLines && line.size() <= room) {
    bytes += line.size();
    lines.push_back(std::move(line));
    return;
  }
  cut = true;
  if (lines.size() < kMaxLines && room > kCutMark.size()) {
    line.resize(room - kCutMark.size());
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line.append(kCutMark));
    return;
  }
  std::string& last = lines.back();
  std::size_t over = kCutMark.size() - std::min(kCutMark.size(), room);
  last.resize(last.size() - std::min(last.size(), over));
  last.append(kCutMark);
}

}  // namespace tavlorix
