#include "dos/short_names.h"

#include <algorithm>
#include <array>
#include <functional>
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

// Each byte as an 8.3 name holds it: its capital, or 0 where it cannot
// stand in a name (0 itself is a control byte).
std::array<char, 256> MakeNameBytes() {
  std::array<char, 256> bytes{};
  for (int i = 0; i < 256; ++i) {
    char c = static_cast<char>(i);
    if (!IsUnusableByte(c)) bytes[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return bytes;
}

const std::array<char, 256>& NameBytes() {
  static const std::array<char, 256> bytes = MakeNameBytes();
  return bytes;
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
  return ShortName(parts.stem.substr(0, room) + suffix, parts.ext);
}

using EntryOf = std::function<NamedEntry&(std::size_t)>;

// The names that entries keep, and the aliases given so far.
class TakenNames {
 public:
  // kept: the indexes of the entries that keep their 8.3 name, in DosBefore
  // order of their names.
  TakenNames(const EntryOf& entry, std::vector<std::size_t> kept)
      : entry_(entry), kept_(std::move(kept)) {}

  // Takes name unless it is already taken.
  bool Take(const ShortName& name) {
    auto it = std::lower_bound(
        kept_.begin(), kept_.end(), name,
        [this](std::size_t i, const ShortName& key) { return DosBefore(entry_(i).name, key); });
    if (it != kept_.end() && entry_(*it).name == name) return false;
    return aliases_.insert(name.ToString()).second;
  }

 private:
  const EntryOf& entry_;
  std::vector<std::size_t> kept_;
  std::unordered_set<std::string> aliases_;
};

// Gives entry the next free alias of its stem.
void AssignAlias(NamedEntry& entry, std::map<std::string, int>& counters, TakenNames& taken) {
  AliasParts parts = AliasPartsOf(entry.host);
  int& counter = counters[parts.stem];
  do {
    entry.name = MakeAlias(parts, ++counter);
  } while (!taken.Take(entry.name));
}

// The indexes of the entries with a valid name that another entry, earlier
// in byte order of host names, has too; valid is in host order and becomes
// the indexes of those that keep theirs, in DosBefore order. *in_order tells
// whether valid was in that order already.
std::vector<std::size_t> SharedNames(const EntryOf& entry, std::vector<std::size_t>& valid,
                                     bool* in_order) {
  // Each pass reaches an entry once and keeps the one before by reference.
  *in_order = true;
  const ShortName* before = nullptr;
  for (std::size_t i : valid) {
    const ShortName& name = entry(i).name;
    if (before != nullptr && DosBefore(name, *before)) {
      *in_order = false;
      break;
    }
    before = &name;
  }
  // Names in capitals (the usual case) are in that order already.
  if (!*in_order) {
    std::stable_sort(valid.begin(), valid.end(), [&entry](std::size_t a, std::size_t b) {
      return DosBefore(entry(a).name, entry(b).name);
    });
  }
  std::vector<std::size_t> shared;
  std::size_t kept = 0;
  const ShortName* last_kept = nullptr;
  for (std::size_t k = 0; k < valid.size(); ++k) {
    const ShortName& name = entry(valid[k]).name;
    if (last_kept != nullptr && *last_kept == name) {
      shared.push_back(valid[k]);
    } else {
      last_kept = &name;
      valid[kept++] = valid[k];
    }
  }
  valid.resize(kept);
  return shared;
}

}  // namespace

bool DosBefore(const ShortName& a, const ShortName& b) {
  std::string_view a_base = a.base();
  std::string_view b_base = b.base();
  std::size_t n = std::min(a_base.size(), b_base.size());
  int order = a_base.substr(0, n).compare(b_base.substr(0, n));
  if (order != 0) return order < 0;
  if (a_base.size() == b_base.size()) return a.ext() < b.ext();
  if (a_base.size() < b_base.size()) {
    return a.ext().empty() || '.' < static_cast<unsigned char>(b_base[n]);
  }
  return !b.ext().empty() && static_cast<unsigned char>(a_base[n]) < '.';
}

// Asked for every entry of every directory read, so one pass through a
// table of bytes.
std::optional<ShortName> ValidShortName(std::string_view host_name) {
  if (host_name.empty() || host_name.size() > kBaseWidth + 1 + kExtWidth) return std::nullopt;
  const std::array<char, 256>& name_bytes = NameBytes();
  char upper[kBaseWidth + 1 + kExtWidth];
  std::size_t dot = host_name.size();
  for (std::size_t i = 0; i < host_name.size(); ++i) {
    char c = host_name[i];
    if (c == '.') {
      if (dot != host_name.size()) return std::nullopt;  // DOS refuses a name with two dots
      dot = i;
    } else if ((upper[i] = name_bytes[static_cast<unsigned char>(c)]) == 0) {
      return std::nullopt;
    }
  }
  std::size_t ext_size = dot < host_name.size() ? host_name.size() - dot - 1 : 0;
  if (dot == 0 || dot > kBaseWidth || ext_size > kExtWidth || upper[dot - 1] == ' ') {
    return std::nullopt;
  }
  if (dot < host_name.size() && (ext_size == 0 || upper[host_name.size() - 1] == ' ')) {
    return std::nullopt;  // "ABC." is not how DOS writes ABC
  }
  const char* ext = dot < host_name.size() ? upper + dot + 1 : upper;
  return ShortName(std::string_view(upper, dot), std::string_view(ext, ext_size));
}

bool SeenUnderItsText(const ShortName& name) {
  return ValidShortName(name.ToString()) == name;
}

NamedEntry UnaliasedEntry(std::string_view host_name) {
  bool hidden = !host_name.empty() && host_name[0] == '.';
  std::optional<ShortName> valid = hidden ? std::nullopt : ValidShortName(host_name);
  return NamedEntry{std::string(host_name), valid ? *valid : ShortName{}, hidden};
}

bool GiveAliases(std::size_t count, const std::function<NamedEntry&(std::size_t)>& entry) {
  std::vector<std::size_t> valid;
  valid.reserve(count);
  std::vector<std::size_t> need_alias;
  std::vector<std::size_t> hidden;
  for (std::size_t i = 0; i < count; ++i) {
    const NamedEntry& named = entry(i);
    if (named.hidden) {
      hidden.push_back(i);
    } else {
      (named.name.empty() ? need_alias : valid).push_back(i);
    }
  }
  bool in_order = false;
  std::vector<std::size_t> shared = SharedNames(entry, valid, &in_order);
  if (need_alias.empty() && hidden.empty() && shared.empty()) return in_order;
  if (!shared.empty()) {
    need_alias.insert(need_alias.end(), shared.begin(), shared.end());
    std::sort(need_alias.begin(), need_alias.end());
  }
  need_alias.insert(need_alias.end(), hidden.begin(), hidden.end());
  TakenNames taken(entry, std::move(valid));
  std::map<std::string, int> counters;
  for (std::size_t i : need_alias) AssignAlias(entry(i), counters, taken);
  return false;
}

std::vector<NamedEntry> NameEntries(std::vector<std::string> host_names) {
  if (!std::is_sorted(host_names.begin(), host_names.end())) {
    std::sort(host_names.begin(), host_names.end());
  }
  std::vector<NamedEntry> entries;
  entries.reserve(host_names.size());
  for (const std::string& host : host_names) entries.push_back(UnaliasedEntry(host));
  GiveAliases(entries.size(), [&entries](std::size_t i) -> NamedEntry& { return entries[i]; });
  return entries;
}

ShortName NameAlone(std::string_view host_name) {
  std::optional<ShortName> valid = ValidShortName(host_name);
  return valid ? *valid : MakeAlias(AliasPartsOf(host_name), 1);
}

}  // namespace tavlorix
