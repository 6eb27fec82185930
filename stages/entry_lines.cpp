#include "stages/entry_lines.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tavlorix {
namespace {

constexpr std::size_t kDescriptionWidth = kLastColumn - kDescriptionColumn + 1;
constexpr std::string_view kCutMark = "...";

void TrimEnd(std::string_view* text) {
  text->remove_suffix(text->size() - (text->find_last_not_of(' ') + 1));
}

// The first piece of text that fits the description's width, broken at the
// last blank that lets it fit, or inside a word longer than the width; text
// is left with what follows, without its leading blanks.
std::string_view NextPiece(std::string_view* text) {
  // The blanks an LDesc line begins with are kept, but are no place to
  // break it; a whole line of them shows nothing.
  std::size_t start = text->find_first_not_of(' ');
  if (start != std::string_view::npos && start >= kDescriptionWidth) {
    text->remove_prefix(start);
    start = 0;
  }
  if (text->size() <= kDescriptionWidth) {
    std::string_view piece = *text;
    *text = {};
    return piece;
  }
  std::size_t blank = text->rfind(' ', kDescriptionWidth);
  std::size_t end = blank == std::string_view::npos || blank <= start ? kDescriptionWidth : blank;
  std::string_view piece = text->substr(0, end);
  TrimEnd(&piece);
  text->remove_prefix(end);
  text->remove_prefix(std::min(text->size(), text->find_first_not_of(' ')));
  return piece;
}

// The name and size columns and the blanks up to the description.
void AppendColumns(std::string_view name, const std::optional<std::uint64_t>& size,
                   std::string* text) {
  text->append(name).append(kNameColumns + 1 - name.size(), ' ');
  std::string digits = size ? std::to_string(*size) : "";
  text->append(kSizeColumns - std::min(kSizeColumns, digits.size()), ' ').append(digits);
  text->append(kDescriptionColumn - 1 - kNameColumns - 1 - kSizeColumns, ' ');
}

}  // namespace

void AppendEntryLines(const FileEntry& entry, std::string* text) {
  std::string_view name = entry.name;
  if (name.size() > kNameColumns) {
    std::size_t own = text->size();
    text->append(name.substr(0, kLastColumn));
    if (name.size() > kLastColumn) {
      text->replace(own + kLastColumn - kCutMark.size(), kCutMark.size(), kCutMark);
    }
    text->push_back('\n');
    // Nothing more to show: no line of blanks after the name.
    if (!entry.size && entry.description.empty()) return;
    name = {};
  }
  std::size_t line = text->size();
  AppendColumns(name, entry.size, text);
  if (entry.description.empty()) {
    std::string_view columns(text->data() + line, text->size() - line);
    TrimEnd(&columns);
    text->resize(line + columns.size());
    text->push_back('\n');
    return;
  }
  bool first = true;
  std::string_view lines = entry.description;
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view rest = lines.substr(0, end);
    lines.remove_prefix(std::min(lines.size(), end + 1));
    while (!rest.empty()) {
      if (!first) text->append(kDescriptionColumn - 1, ' ');
      first = false;
      text->append(NextPiece(&rest)).push_back('\n');
    }
  }
}

namespace {

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "2 FILES, 20351 BYTES", and "(1 OF UNKNOWN SIZE)" where some sizes are
// not known.
std::string FilesAndBytes(const EntryTotal& total) {
  std::string text =
      Counted(total.files, "FILE", "FILES") + ", " + Counted(total.bytes, "BYTE", "BYTES");
  if (total.unknown > 0) text += " (" + std::to_string(total.unknown) + " OF UNKNOWN SIZE)";
  return text;
}

}  // namespace

std::string TotalLine(const EntryTotal& total) {
  return FilesAndBytes(total);
}

std::string GrandTotalLine(const EntryTotal& total, std::size_t areas) {
  return "TOTAL: " + FilesAndBytes(total) + " IN " + Counted(areas, "AREA", "AREAS");
}

}  // namespace tavlorix
