/*
 * Turns names into a drive and 8.3 components, and compares such components with patterns.
 * ResolveName upper-cases the text, takes the drive off, lets SplitPath gather the parts that
 * remain after "." and "..", and has ParseComponent check and cut each one. NameResolver runs the
 * same path but remembers the directory text and the result of a name, so that a neighbour needs
 * only its last component parsed. Names that break a rule leave through Raise.
 */
#include "dos/dos_name.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/error.h"
#include "common/text.h"

namespace tavlorix {

namespace {

constexpr std::size_t kMaxFullName = 129;
constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtWidth = 3;

// The colon has to be the fifth byte: "LPT1:" and "cons:x" name devices, "LPT1" alone is an
// ordinary component.
bool IsDeviceName(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  static constexpr std::array<std::string_view, 9> kDevices = {
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"};
  std::string head = Upper(name.substr(0, 4));
  return std::find(kDevices.begin(), kDevices.end(), head) != kDevices.end();
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Splits at backslashes and slashes onto parts, then applies "." and "..";
// empty parts (doubled or trailing separators) are dropped like ".".
void SplitPath(std::string_view path, std::vector<std::string_view>* parts) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view part = path.substr(start, end - start);
    // Steps past the separator; after the last part start becomes path.size() + 1, which ends the
    // loop.
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // parts may already hold the current directory, so "..\A" from "\X\Y" drops Y and gives X,
      // A.
      if (parts->empty()) Raise(kBadFileName);
      parts->pop_back();
      continue;
    }
    if (part[0] == '.') Raise(kBadFileName);
    parts->push_back(part);
  }
}

// One component in its 8.3 form. A ninth base byte without a dot before it
// begins the extension, as if a dot stood there, so a dot after it is a
// second one; the extension keeps three.
ShortName ParseComponent(std::string_view part, bool last, bool* pattern) {
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (IsRefusedByte(c)) Raise(kBadFileName);
    if (c == '*' || c == '?') {
      if (!last) Raise(kBadFileName);
      *pattern = true;
    }
    if (c == '.') {
      // Index 8 is the last place for a dot: "ABCDEFGH.TXT" passes, "ABCDEFGHI.TXT" has its dot at
      // 9 and is refused.
      if (dot != std::string_view::npos || i > kBaseWidth) Raise(kBadFileName);
      dot = i;
    }
  }
  // Without a dot, "ABCDEFGHIJK" is cut at 8 into ABCDEFGH and IJK; a shorter name gets an empty
  // extension.
  std::size_t base_end = dot != std::string_view::npos ? dot : std::min(part.size(), kBaseWidth);
  std::size_t ext_start = dot != std::string_view::npos ? dot + 1 : base_end;
  std::string_view base = TrimTrailingBlanks(part.substr(0, base_end));
  std::string_view ext = TrimTrailingBlanks(part.substr(ext_start).substr(0, kExtWidth));
  if (base.empty()) Raise(kBadFileName);
  return ShortName(base, ext);
}

// The size of FullName::ToString(), without building it.
std::size_t TextSize(const FullName& full) {
  // "C:\IN\ABC.TIC" counts 3 + 2 + 7 and one separator, 13.
  std::size_t size = 3;  // "C:\"
  for (const ShortName& name : full.components) {
    size += name.base().size() + (name.ext().empty() ? 0 : 1 + name.ext().size());
  }
  return size + (full.components.empty() ? 0 : full.components.size() - 1);
}

void AppendShortName(const ShortName& name, std::string* text) {
  *text += name.base();
  if (name.ext().empty()) return;
  text->push_back('.');
  *text += name.ext();
}

bool MatchesPart(std::string_view pattern, std::string_view name, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    // Positions past either text count as blanks, so "AB?" matches "AB" but "T?" does not match
    // "TIC".
    char p = i < pattern.size() ? pattern[i] : ' ';
    char n = i < name.size() ? name[i] : ' ';
    if (p == '*') return true;
    if (p != '?' && p != n) return false;
  }
  return true;
}

}  // namespace

std::string ShortName::ToString() const {
  std::string text;
  AppendShortName(*this, &text);
  return text;
}

std::string FullName::ToString() const {
  std::string text;
  text.reserve(TextSize(*this));
  text.push_back(drive);
  text += ":\\";
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) text.push_back('\\');
    AppendShortName(components[i], &text);
  }
  return text;
}

// A relative name goes on from the current directory's components; the parts
// point into upper and current_directory.
FullName ResolveName(std::string_view name, std::string_view current_directory) {
  if (name.empty()) Raise(kBadFileNameOrNumber);
  // Asked before parsing, where the colon would raise kBadFileName instead.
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
  // A bare "C:" leaves rest empty and so names the current directory itself.
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
    if (full.drive != 'C') Raise(kDeviceUnavailable);
    SplitPath(current_directory, &parts);
  }
  SplitPath(rest, &parts);
  full.components.reserve(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Parsing waits until ".." is applied, so "A*\..\B" passes: its starred part is already gone.
    full.components.push_back(ParseComponent(parts[i], i + 1 == parts.size(), &full.pattern));
  }
  if (TextSize(full) > kMaxFullName) Raise(kBadFileName);
  return full;
}

NameResolver::NameResolver(std::string current_directory)
    : current_directory_(std::move(current_directory)) {}

FullName NameResolver::Resolve(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/");
  std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  // A last part "", "." or ".." changes the directory, and a dot first is refused.
  bool ordinary = cut != std::string_view::npos && !last.empty() && last[0] != '.';
  // The comparison is byte for byte; "in\" after "IN\" takes the long way to the same result.
  if (ordinary && !directory_.empty() && name.substr(0, cut + 1) == directory_ &&
      !IsDeviceName(name)) {
    FullName full;
    full.drive = last_.drive;
    full.components.reserve(last_.components.size());
    // last_ ends in an ordinary component whenever directory_ is set, so there is one to leave
    // off. last_ itself stays as it is, since only its directory is used.
    full.components.assign(last_.components.begin(), last_.components.end() - 1);
    full.components.push_back(ParseComponent(Upper(last), true, &full.pattern));
    if (TextSize(full) > kMaxFullName) Raise(kBadFileName);
    return full;
  }
  // Cleared first, so that a name that raises leaves no directory behind for the next one.
  directory_.clear();
  FullName full = ResolveName(name, current_directory_);
  if (ordinary) {
    directory_ = name.substr(0, cut + 1);
    last_ = full;
  }
  return full;
}

bool MatchesPattern(const ShortName& pattern, const ShortName& name) {
  return MatchesPart(pattern.base(), name.base(), kBaseWidth) &&
         MatchesPart(pattern.ext(), name.ext(), kExtWidth);
}

}  // namespace tavlorix
