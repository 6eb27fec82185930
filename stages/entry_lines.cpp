#include "stages/entry_lines.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace tavlorix {
namespace {

constexpr std::size_t kDescriptionWidth = kLastColumn - kDescriptionColumn + 1;
constexpr std::string_view kCutMark = "...";

void TrimEnd(std::string& line) {
  line.erase(line.find_last_not_of(' ') + 1);
}

// The pieces of text that fit the description's width, broken at the last
// blank that lets a piece fit, or inside a word longer than the width.
std::vector<std::string_view> Wrapped(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (text.size() > kDescriptionWidth) {
    std::size_t blank = text.rfind(' ', kDescriptionWidth);
    std::size_t end = blank == std::string_view::npos || blank == 0 ? kDescriptionWidth : blank;
    std::string_view piece = text.substr(0, end);
    piece.remove_suffix(piece.size() - (piece.find_last_not_of(' ') + 1));
    pieces.push_back(piece);
    text.remove_prefix(end);
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ')));
  }
  if (!text.empty()) pieces.push_back(text);
  return pieces;
}

// The name and size columns and the blanks up to the description.
std::string Columns(std::string_view name, const std::optional<std::uint64_t>& size) {
  std::string line(name);
  line.resize(kNameColumns + 1, ' ');
  std::string digits = size ? std::to_string(*size) : "";
  line.append(kSizeColumns - std::min(kSizeColumns, digits.size()), ' ').append(digits);
  line.resize(kDescriptionColumn - 1, ' ');
  return line;
}

}  // namespace

std::vector<std::string> EntryLines(const FileEntry& entry) {
  std::vector<std::string> lines;
  std::string_view name = entry.name;
  if (name.size() > kNameColumns) {
    std::string own(name.substr(0, kLastColumn));
    if (name.size() > kLastColumn)
      own.replace(kLastColumn - kCutMark.size(), kCutMark.size(), kCutMark);
    lines.push_back(std::move(own));
    name = {};
  }
  std::string line = Columns(name, entry.size);
  for (const std::string& text : entry.description) {
    for (std::string_view piece : Wrapped(text)) {
      line.append(piece);
      lines.push_back(std::move(line));
      line.assign(kDescriptionColumn - 1, ' ');
    }
  }
  if (entry.description.empty()) {
    TrimEnd(line);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string TotalLine(std::size_t files, std::uint64_t bytes) {
  return std::to_string(files) + (files == 1 ? " FILE, " : " FILES, ") + std::to_string(bytes) +
         (bytes == 1 ? " BYTE" : " BYTES");
}

}  // namespace tavlorix
