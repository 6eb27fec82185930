// The host directories as DOS sees them, read once and kept: opening
// thousands of files one by one from one directory must not read or even
// look at that directory again for every file, and the names of a listing
// keep meaning the entries they named when it was taken, even while another
// process adds files there.
#ifndef TAVLORIX_PLATFORM_DIRECTORY_CACHE_H_
#define TAVLORIX_PLATFORM_DIRECTORY_CACHE_H_

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/short_names.h"

namespace tavlorix {

// The entries of one host directory under their DOS names, and the open
// directory itself, through which its entries are reached.
class DirectoryTable {
 public:
  struct Entry {
    NamedEntry named;
    unsigned char type;  // the d_type the host reported (DT_UNKNOWN when none)
  };

  // The table of the open directory dir, which it owns from now on (and
  // closes when it cannot be read: nullptr with errno set).
  static std::unique_ptr<DirectoryTable> Read(DIR* dir);
  ~DirectoryTable();
  DirectoryTable(const DirectoryTable&) = delete;
  DirectoryTable& operator=(const DirectoryTable&) = delete;

  // The visible entries are entries()[0, visible_count()), in byte order of
  // their DOS names; the hidden ones follow.
  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t visible_count() const { return visible_count_; }
  // A descriptor of the directory, for the *at calls.
  int fd() const;

  // The entry of a DOS name; a hidden entry only when hidden_too.
  const Entry* Find(const ShortName& name, bool hidden_too) const;
  // The entry of a host name (a search through all: it is seldom asked).
  const Entry* FindHost(std::string_view host_name) const;

 private:
  struct HostNames;
  DirectoryTable(DIR* dir, const HostNames& host);
  void SortByDosName();
  // The entry of name among entries()[first, last), which are in its order.
  const Entry* Search(std::size_t first, std::size_t last, const ShortName& name) const;

  DIR* dir_;
  std::vector<Entry> entries_;
  std::size_t visible_count_ = 0;
};

class DirectoryCache {
 public:
  // The table of the host directory path, as read at its first use or since
  // it was last dropped. nullptr with errno set when it cannot be read
  // (ENOTDIR when it is no directory). The table stays valid until the next
  // call. *read (when given) tells whether it was read just now.
  const DirectoryTable* Get(const std::string& path, bool* read = nullptr);
  // Reads the table again (a name was not found in it).
  const DirectoryTable* Reload(const std::string& path);
  // The table of path as Get has it, owned with the cache: it stays valid
  // for its holder after the cache has dropped it. A table is never changed,
  // so any thread may search it.
  std::shared_ptr<const DirectoryTable> Share(const std::string& path);
  // Drops the table of path: this process created or deleted an entry in it.
  void Forget(const std::string& path) {
    tables_.erase(path);
    ++generation_;
  }
  // Changes whenever a table is read (or fails to be) or dropped: as long as
  // it stays the same, every table gives the answers it gave before.
  std::uint64_t generation() const { return generation_; }

 private:
  const DirectoryTable* Read(const std::string& path);

  std::unordered_map<std::string, std::shared_ptr<const DirectoryTable>> tables_;
  std::uint64_t generation_ = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_DIRECTORY_CACHE_H_
