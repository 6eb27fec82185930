#include "platform/short_names.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "common/text.h"

namespace tavlorix {

namespace {

constexpr std::size_t kBaseWidth = 8;
constexpr std::size_t kExtWidth = 3;
constexpr std::size_t kStemWidth = 6;

// Bytes that cannot stand in an 8.3 part here: those DOS refuses, the
// wildcards and the path separators.
bool IsUnusableByte(char c) {
  return IsRefusedByte(c) || c == '*' || c == '?' || c == '/' || c == '\\';
}

bool IsValidPart(std::string_view part, std::size_t min, std::size_t max) {
  if (part.size() < min || part.size() > max) return false;
  if (!part.empty() && part.back() == ' ') return false;
  return std::none_of(part.begin(), part.end(), IsUnusableByte);
}

// The first n bytes of part that an alias may hold, upper-cased.
std::string UsableBytes(std::string_view part, std::size_t n) {
  std::string usable;
  for (char c : part) {
    if (usable.size() == n) break;
    if (c != ' ' && c != '.' && !IsUnusableByte(c)) usable.push_back(c);
  }
  return Upper(usable);
}

struct AliasParts {
  std::string stem;
  std::string ext;
};

AliasParts AliasPartsOf(std::string_view host_name) {
  std::size_t dot = host_name.rfind('.');
  std::string_view before = host_name.substr(0, dot);
  std::string_view after =
      dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
  AliasParts parts{UsableBytes(before, kStemWidth), UsableBytes(after, kExtWidth)};
  if (parts.stem.empty()) parts.stem = "_";
  return parts;
}

// STEM~N.EXT, the stem cut so that the base stays within 8 bytes.
ShortName MakeAlias(const AliasParts& parts, int number) {
  std::string suffix = "~" + std::to_string(number);
  std::size_t room = suffix.size() < kBaseWidth ? kBaseWidth - suffix.size() : 0;
  return ShortName{parts.stem.substr(0, room) + suffix, parts.ext};
}

// Gives entry the next free alias of its stem.
void AssignAlias(NamedEntry& entry, std::map<std::string, int>& counters,
                 std::unordered_set<std::string>& taken) {
  AliasParts parts = AliasPartsOf(entry.host);
  int& counter = counters[parts.stem];
  do {
    entry.name = MakeAlias(parts, ++counter);
  } while (!taken.insert(entry.name.ToString()).second);
}

}  // namespace

std::optional<ShortName> ValidShortName(std::string_view host_name) {
  std::string upper = Upper(host_name);
  std::string_view name = upper;
  std::size_t dot = name.find('.');
  ShortName result{std::string(name.substr(0, dot)), ""};
  if (dot != std::string_view::npos) {
    result.ext = std::string(name.substr(dot + 1));
    if (result.ext.empty()) return std::nullopt;  // "ABC." is not how DOS writes ABC
  }
  if (!IsValidPart(result.base, 1, kBaseWidth) || !IsValidPart(result.ext, 0, kExtWidth) ||
      result.ext.find('.') != std::string::npos) {
    return std::nullopt;
  }
  return result;
}

std::vector<NamedEntry> NameEntries(std::vector<std::string> host_names) {
  if (!std::is_sorted(host_names.begin(), host_names.end())) {
    std::sort(host_names.begin(), host_names.end());
  }
  std::vector<NamedEntry> entries;
  entries.reserve(host_names.size());
  std::unordered_set<std::string> taken;
  taken.reserve(host_names.size());
  std::vector<std::size_t> need_alias;
  for (std::string& host : host_names) {
    bool hidden = !host.empty() && host[0] == '.';
    std::optional<ShortName> valid = hidden ? std::nullopt : ValidShortName(host);
    if (!valid || !taken.insert(valid->ToString()).second) need_alias.push_back(entries.size());
    entries.push_back(NamedEntry{std::move(host), valid.value_or(ShortName{}), hidden});
  }
  std::stable_partition(need_alias.begin(), need_alias.end(),
                        [&](std::size_t i) { return !entries[i].hidden; });
  std::map<std::string, int> counters;
  for (std::size_t i : need_alias) AssignAlias(entries[i], counters, taken);
  return entries;
}

ShortName NameAlone(std::string_view host_name) {
  std::optional<ShortName> valid = ValidShortName(host_name);
  return valid ? *valid : MakeAlias(AliasPartsOf(host_name), 1);
}

}  // namespace tavlorix
