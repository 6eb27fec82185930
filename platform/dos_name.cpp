#include "platform/dos_name.h"

#include <algorithm>
#include <array>

#include "common/error.h"
#include "common/text.h"

namespace tavlorix {

namespace {

constexpr std::size_t kMaxFullName = 129;
constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtWidth = 3;

bool IsDeviceName(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  static constexpr std::array<std::string_view, 9> kDevices = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  std::string head = Upper(name.substr(0, 4));
  return std::find(kDevices.begin(), kDevices.end(), head) != kDevices.end();
}

bool IsRefusedByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 ||
         std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos;
}

std::string TrimTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Splits at backslashes and slashes onto parts, then applies "." and "..";
// empty parts (doubled or trailing separators) are dropped like ".".
void SplitPath(std::string_view path, std::vector<std::string_view>* parts) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts->empty()) Raise(kBadFileName);
      parts->pop_back();
      continue;
    }
    if (part[0] == '.') Raise(kBadFileName);
    parts->push_back(part);
  }
}

// One component in its 8.3 form. A ninth base byte without a dot before it
// begins the extension, as if a dot stood there; the extension keeps three.
ShortName ParseComponent(std::string_view part, bool last, bool* pattern) {
  std::string base;
  std::string ext;
  bool in_ext = false;
  for (char c : part) {
    if (IsRefusedByte(c)) Raise(kBadFileName);
    if (c == '*' || c == '?') {
      if (!last) Raise(kBadFileName);
      *pattern = true;
    }
    if (c == '.') {
      if (in_ext) Raise(kBadFileName);
      in_ext = true;
    } else if (!in_ext && base.size() < kBaseWidth) {
      base.push_back(c);
    } else {
      in_ext = true;
      if (ext.size() < kExtWidth) ext.push_back(c);
    }
  }
  ShortName name{TrimTrailingBlanks(std::move(base)), TrimTrailingBlanks(std::move(ext))};
  if (name.base.empty()) Raise(kBadFileName);
  return name;
}

// The size of FullName::ToString(), without building it.
std::size_t TextSize(const FullName& full) {
  std::size_t size = 3;  // "C:\"
  for (const ShortName& name : full.components) {
    size += name.base.size() + (name.ext.empty() ? 0 : 1 + name.ext.size());
  }
  return size + (full.components.empty() ? 0 : full.components.size() - 1);
}

bool MatchesPart(std::string_view pattern, std::string_view name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    char p = i < pattern.size() ? pattern[i] : ' ';
    char n = i < name.size() ? name[i] : ' ';
    if (p == '*') return true;
    if (p != '?' && p != n) return false;
  }
  return true;
}

}  // namespace

std::string ShortName::ToString() const {
  return ext.empty() ? base : base + "." + ext;
}

std::string FullName::ToString() const {
  std::string text{drive, ':', '\\'};
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) text.push_back('\\');
    text += components[i].ToString();
  }
  return text;
}

// A relative name goes on from the current directory's components; the parts
// point into upper and current_directory.
FullName ResolveName(std::string_view name, std::string_view current_directory) {
  if (name.empty()) Raise(kBadFileNameOrNumber);
  if (IsDeviceName(name)) Raise(kDeviceUnavailable);
  std::string upper = Upper(name);
  FullName full;
  std::string_view rest = upper;
  if (rest.size() >= 2 && rest[1] == ':' && rest[0] >= 'A' && rest[0] <= 'Z') {
    full.drive = rest[0];
    rest.remove_prefix(2);
  }
  std::vector<std::string_view> parts;
  parts.reserve(8);
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
    if (full.drive != 'C') Raise(kDeviceUnavailable);
    SplitPath(current_directory, &parts);
  }
  SplitPath(rest, &parts);
  full.components.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    full.components.push_back(ParseComponent(parts[i], i + 1 == parts.size(), &full.pattern));
  }
  if (TextSize(full) > kMaxFullName) Raise(kBadFileName);
  return full;
}

bool MatchesPattern(const ShortName& pattern, const ShortName& name) {
  return MatchesPart(pattern.base, name.base, kBaseWidth) &&
         MatchesPart(pattern.ext, name.ext, kExtWidth);
}

}  // namespace tavlorix
