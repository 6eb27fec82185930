// The names under which DOS sees the entries of a host directory: an entry
// whose upper-cased host name is a valid 8.3 name keeps it; every other entry
// gets a generated alias STEM~N.EXT.
#ifndef TAVLORIX_DOS_SHORT_NAMES_H_
#define TAVLORIX_DOS_SHORT_NAMES_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_name.h"

namespace tavlorix {

// The 8.3 name that host_name, upper-cased, is: a base of 1 to 8 bytes and an
// extension of 0 to 3 (no dot when there is none), no byte DOS refuses in a
// name, no *, ?, slash or backslash, no blank at the end of a part.
std::optional<ShortName> ValidShortName(std::string_view host_name);

// Whether an entry whose host name is name's text (its capitals) is seen
// under name whatever else its directory holds: any other spelling of the
// name comes after it in byte order, and no alias takes a name an entry has.
bool SeenUnderItsText(const ShortName& name);

// Whether a comes before b in byte order of their forms "BASE.EXT" (as
// ShortName::ToString writes them); neither base may hold a dot.
bool DosBefore(const ShortName& a, const ShortName& b);

struct NamedEntry {
  std::string host;  // the name on the host
  ShortName name;    // the 8.3 name or the alias
  bool hidden;       // the host name begins with a dot
};

// Names the entries of one directory. host_names holds every entry once,
// without "." and "..", in any order; the result is in byte order of host
// names. Of the entries that share an upper-cased 8.3 name the first in byte
// order keeps it. Aliases count per stem from 1 in byte order of host names,
// skipping a number whose alias is already another entry's name; hidden
// entries are counted after all others, so they never move a visible alias.
std::vector<NamedEntry> NameEntries(std::vector<std::string> host_names);

// NameEntries in two steps, for entries kept elsewhere. First an entry of
// every host name: hidden when it begins with a dot, else with its 8.3 name
// when it has one, and no name otherwise.
NamedEntry UnaliasedEntry(std::string_view host_name);
// Then the aliases: entry(i) is entry i of count, in byte order of host names.
// True when every entry keeps its 8.3 name and byte order of host names is
// DosBefore order of those names too (as with host names in capitals): the
// entries need no sort by their DOS names then.
bool GiveAliases(std::size_t count, const std::function<NamedEntry&(std::size_t)>& entry);

// The name of an entry of a directory that cannot be read: its 8.3 name, or
// the first alias it would get.
ShortName NameAlone(std::string_view host_name);

}  // namespace tavlorix

#endif  // TAVLORIX_DOS_SHORT_NAMES_H_
