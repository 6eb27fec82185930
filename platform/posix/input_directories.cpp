/*
 * Finds the host name of a DOS name's entry, through the directory's table or else by the name's
 * capitals.
 */
#include "platform/posix/input_directories.h"

#include "dos/short_names.h"
#include "platform/posix/posix_host_file.h"

namespace tavlorix {

const char* InputDirectory::HostNameOf(const ShortName& name, std::string* capitals) const {
  if (table != nullptr) {
    const DirectoryTable::Entry* entry = table->Find(name, false);
    return entry != nullptr ? entry->named.host.c_str() : nullptr;
  }
  if (!SeenUnderItsText(name)) return nullptr;
  *capitals = name.ToString();
  // Points into the caller's string, so it ends with it.
  return capitals->c_str();
}

std::string InputDirectory::PathOf(std::string_view host_name) const {
  return JoinPath(host, host_name);
}

}  // namespace tavlorix
