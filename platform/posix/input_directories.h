// What the read-ahead (prefetched_inputs.h) needs of drive C: to open inputs
// on its workers, and all it reaches of the drive: the directory of a name,
// as the run's own open would look the name up in it now, and later whether
// that is still so. Private to the POSIX layer; HostDrive implements it.
//
// Threads: the methods of InputDirectories are called from the run's thread
// alone. An InputDirectory, once made, is read-only but for checked_at, which
// the run's thread alone touches: its other members and its const methods may
// be used from any thread, as long as it lives.
#ifndef TAVLORIX_PLATFORM_POSIX_INPUT_DIRECTORIES_H_
#define TAVLORIX_PLATFORM_POSIX_INPUT_DIRECTORIES_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_name.h"
#include "platform/posix/directory_cache.h"

namespace tavlorix {

// A host directory whose entries the run opens for input, as it was when it
// was found: its host path, and its table as read then, or none when its
// names are looked for by their capitals.
struct InputDirectory {
  std::string host;
  std::shared_ptr<const DirectoryTable> table;
  std::shared_ptr<const OpenDirectory> opened;  // the directory, without a table
  // Its links are the run's own open to judge (ConfineLinks): a file opened
  // ahead is opened without following one.
  bool confined = false;
  // The drive's count of tables read or dropped when the table was last
  // found to be the run's; the run's thread's alone.
  std::uint64_t checked_at = std::numeric_limits<std::uint64_t>::max();

  // The directory's descriptor, for openat.
  int fd() const { return table != nullptr ? table->fd() : opened->fd(); }
  // The host name by which the run's open would open name's existing entry
  // from fd(): the table's entry, or for a directory without a table the
  // capitals of name, in *capitals, when an entry of that name would be
  // name's (whether there is one, the open tells). nullptr when there is
  // none. A table's name lives as long as the table.
  const char* HostNameOf(const ShortName& name, std::string* capitals) const;
  // The host path that a file opened by that host name names in a failure
  // (HostFile::HostPath).
  std::string PathOf(std::string_view host_name) const;
};

class InputDirectories {
 public:
  virtual ~InputDirectories() = default;

  // The directory of name's last component. A directory not read yet is not
  // read for it when an entry bears exactly name's capitals (the names
  // expected there mostly do): its entries are then opened by their
  // capitals, and a name without such an entry is for the run's own open.
  // None whenever anything stands in the way (a pattern, no such directory,
  // one that cannot be read, a failure). Raises nothing.
  virtual std::optional<InputDirectory> DirectoryOfInput(const FullName& name) = 0;

  // Whether the run's own opens still look names up in directory as it was
  // found: its table has not been read again or dropped since (a directory
  // without a table is looked up by the capitals of its names, which no
  // reading changes). Raises nothing.
  virtual bool StillAsFound(InputDirectory& directory) = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_INPUT_DIRECTORIES_H_
