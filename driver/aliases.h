// Names that stay put: a name of the configuration or the area table that
// reaches its host entry only through a generated alias (STEM~N.EXT) means
// another entry once a new long name comes before it in its directory, and
// the advice that gives the entry a name of its own.
#ifndef TAVLORIX_DRIVER_ALIASES_H_
#define TAVLORIX_DRIVER_ALIASES_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tavlorix {

// What to do for an entry with a long host name that a name reaches only
// as an alias: "give it a name of its own (ln -s 'fidonet-ticweek'
// FIDONETT, then write FIDONETT where), or rename it". directory is where
// the entry lies; written is the name as given, and part the bytes of it
// that stand for the entry; where says where it is written.
std::string LinkAdvice(FileSystem& fs, const FullName& directory, const std::string& host_name,
                       std::string_view written, std::string_view part, std::string_view where);

// What to say of a name as written that reaches its host entry only through
// a generated alias: "reaches fidonet-ticweek only through FIDONE~1, ...: give
// it a name of its own ...". None when every part of the name is an entry's
// own name, or when the name reaches nothing.
std::optional<std::string> AliasWarning(FileSystem& fs, std::string_view name,
                                        std::string_view where);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_ALIASES_H_
