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

// A text as the bulletin shows it, into *shown: control bytes (DEL among
// them) made blanks, then the blanks at its end gone, and those at its start
// too unless keep_start, upper-cased. An LDesc line keeps its start, so that
// a description drawn in characters keeps its shape.
void Show(std::string_view text, std::string* shown, bool keep_start = false) {
  shown->assign(text);
  for (char& c : *shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  shown->erase(shown->find_last_not_of(' ') + 1);
  if (!keep_start) shown->erase(0, shown->find_first_not_of(' '));
  UpperInPlace(shown);
}

}  // namespace

void TicKeywords::Take(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  if (end == line.size() || end == 0) return;
  std::string_view word = line.substr(0, end);
  std::string_view value = line.substr(end + 1);
  if (IsKeyword(word, "File")) {
    // A File line that names nothing is no File line.
    if (has_file_) return;
    Show(value, &file_);
    file_.resize(std::min(file_.size(), kMaxName));
    has_file_ = !file_.empty();
  } else if (IsKeyword(word, "Fullname")) {
    if (has_full_name_) return;
    has_full_name_ = true;
    Show(value, &full_name_);
    full_name_.resize(std::min(full_name_.size(), kMaxName));
  } else if (IsKeyword(word, "Size")) {
    if (!size_seen_) size_ = SizeOf(value);
    size_seen_ = true;
  } else if (IsKeyword(word, "Desc")) {
    Show(value, &shown_);
    desc_.Add(shown_);
  } else if (IsKeyword(word, "LDesc")) {
    Show(value, &shown_, true);
    long_desc_.Add(shown_);
  }
}

void TicKeywords::Clear() {
  has_file_ = false;
  file_.clear();
  has_full_name_ = false;
  full_name_.clear();
  size_.reset();
  size_seen_ = false;
  desc_.Clear();
  long_desc_.Clear();
}

FileEntry TicKeywords::Entry(std::string_view area, std::optional<std::uint64_t> size) const {
  FileEntry entry;
  entry.area = area;
  entry.key = file_;
  entry.name = has_full_name_ && !full_name_.empty() ? full_name_ : file_;
  entry.size = size;
  entry.description = long_desc_.lines == 0 ? desc_.text : long_desc_.text;
  return entry;
}

// An empty line shows nothing and is not kept. A line that passes a bound is
// cut there, or, at the line bound, the last line kept ends in the mark.
void TicKeywords::DescriptionLines::Add(std::string_view line) {
  if (cut || line.empty()) return;
  std::size_t room = kMaxBytes - bytes;
  if (lines < kMaxLines && line.size() <= room) {
    bytes += line.size();
    ++lines;
    text.append(line).push_back('\n');
    return;
  }
  cut = true;
  if (lines < kMaxLines && room > kCutMark.size()) {
    line = line.substr(0, room - kCutMark.size());
    line.remove_suffix(line.size() - (line.find_last_not_of(' ') + 1));
    ++lines;
    text.append(line).append(kCutMark).push_back('\n');
    return;
  }
  text.pop_back();  // the last line's end
  std::size_t last = text.size() - (text.rfind('\n') + 1);
  std::size_t over = kCutMark.size() - std::min(kCutMark.size(), room);
  text.resize(text.size() - std::min(last, over));
  text.append(kCutMark).push_back('\n');
}

void TicKeywords::DescriptionLines::Clear() {
  text.clear();
  lines = 0;
  bytes = 0;
  cut = false;
}

}  // namespace tavlorix
