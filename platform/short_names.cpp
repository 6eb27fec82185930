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

// The names that entries keep, and the aliases given so far.
class TakenNames {
 public:
  // kept: the indexes of the entries that keep their 8.3 name, in DosBefore
  // order of their names.
  TakenNames(const std::vector<ShortName>& names, std::vector<std::size_t> kept)
      : names_(names), kept_(std::move(kept)) {}

  // Takes name unless it is already taken.
  bool Take(const ShortName& name) {
    auto it = std::lower_bound(
        kept_.begin(), kept_.end(), name,
        [this](std::size_t i, const ShortName& key) { return DosBefore(names_[i], key); });
    if (it != kept_.end() && names_[*it] == name) return false;
    return aliases_.insert(name.ToString()).second;
  }

 private:
  const std::vector<ShortName>& names_;
  std::vector<std::size_t> kept_;
  std::unordered_set<std::string> aliases_;
};

// Gives entry i the next free alias of its stem.
void AssignAlias(std::string_view host, ShortName& name, std::map<std::string, int>& counters,
                 TakenNames& taken) {
  AliasParts parts = AliasPartsOf(host);
  int& counter = counters[parts.stem];
  do {
    name = MakeAlias(parts, ++counter);
  } while (!taken.Take(name));
}

// The indexes of the entries with a valid name that another entry, earlier
// in byte order of host names, has too; valid is in host order and becomes
// the indexes of those that keep theirs, in DosBefore order.
std::vector<std::size_t> SharedNames(const std::vector<ShortName>& names,
                                     std::vector<std::size_t>& valid) {
  auto before = [&names](std::size_t a, std::size_t b) { return DosBefore(names[a], names[b]); };
  // Names in capitals (the usual case) are in that order already.
  if (!std::is_sorted(valid.begin(), valid.end(), before)) {
    std::stable_sort(valid.begin(), valid.end(), before);
  }
  std::vector<std::size_t> shared;
  auto same = [&names](std::size_t a, std::size_t b) { return names[a] == names[b]; };
  auto kept = valid.begin();
  for (auto it = valid.begin(); it != valid.end(); ++it) {
    if (it != valid.begin() && same(*(kept - 1), *it)) {
      shared.push_back(*it);
    } else {
      *kept++ = *it;
    }
  }
  valid.erase(kept, valid.end());
  return shared;
}

}  // namespace

bool DosBefore(const ShortName& a, const ShortName& b) {
  std::size_t n = std::min(a.base.size(), b.base.size());
  int order = std::string_view(a.base).substr(0, n).compare(std::string_view(b.base).substr(0, n));
  if (order != 0) return order < 0;
  if (a.base.size() == b.base.size()) return a.ext < b.ext;
  if (a.base.size() < b.base.size()) {
    return a.ext.empty() || '.' < static_cast<unsigned char>(b.base[n]);
  }
  return !b.ext.empty() && static_cast<unsigned char>(a.base[n]) < '.';
}

std::optional<ShortName> ValidShortName(std::string_view host_name) {
  std::size_t dot = host_name.find('.');
  std::string_view base = host_name.substr(0, dot);
  std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : host_name.substr(dot + 1);
  if (dot != std::string_view::npos && ext.empty())
    return std::nullopt;  // "ABC." is not how DOS writes ABC
  // Upper-casing changes no byte that these tests look at.
  if (!IsValidPart(base, 1, kBaseWidth) || !IsValidPart(ext, 0, kExtWidth) ||
      ext.find('.') != std::string_view::npos) {
    return std::nullopt;
  }
  return ShortName{Upper(base), Upper(ext)};
}

std::vector<ShortName> NameSorted(const std::vector<std::string_view>& hosts) {
  std::vector<ShortName> names(hosts.size());
  std::vector<std::size_t> valid;
  valid.reserve(hosts.size());
  std::vector<std::size_t> need_alias;
  std::vector<std::size_t> hidden;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!hosts[i].empty() && hosts[i][0] == '.') {
      hidden.push_back(i);
    } else if (std::optional<ShortName> name = ValidShortName(hosts[i])) {
      names[i] = std::move(*name);
      valid.push_back(i);
    } else {
      need_alias.push_back(i);
    }
  }
  std::vector<std::size_t> shared = SharedNames(names, valid);
  if (!shared.empty()) {
    need_alias.insert(need_alias.end(), shared.begin(), shared.end());
    std::sort(need_alias.begin(), need_alias.end());
  }
  need_alias.insert(need_alias.end(), hidden.begin(), hidden.end());
  TakenNames taken(names, std::move(valid));
  std::map<std::string, int> counters;
  for (std::size_t i : need_alias) AssignAlias(hosts[i], names[i], counters, taken);
  return names;
}

std::vector<NamedEntry> NameEntries(std::vector<std::string> host_names) {
  if (!std::is_sorted(host_names.begin(), host_names.end())) {
    std::sort(host_names.begin(), host_names.end());
  }
  std::vector<std::string_view> hosts(host_names.begin(), host_names.end());
  std::vector<ShortName> names = NameSorted(hosts);
  std::vector<NamedEntry> entries;
  entries.reserve(host_names.size());
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    bool hidden = !host_names[i].empty() && host_names[i][0] == '.';
    entries.push_back(NamedEntry{std::move(host_names[i]), std::move(names[i]), hidden});
  }
  return entries;
}

ShortName NameAlone(std::string_view host_name) {
  std::optional<ShortName> valid = ValidShortName(host_name);
  return valid ? *valid : MakeAlias(AliasPartsOf(host_name), 1);
}

}  // namespace tavlorix
