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
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/short_names.h"

namespace tavlorix {

class DirectoryTable;

// One request's worth of a directory's entries as the host handed them
// over, while the rest of the directory is still being read: the host can
// be asked about these meanwhile. Made on the reading thread; then any
// thread may read it.
class HostRecords {
 public:
  // The place in the HostDirectory of the first entry here; "." and ".."
  // are left out, as there.
  std::size_t first() const { return first_; }
  std::size_t size() const { return names_.size(); }
  // A name is followed by a NUL.
  std::string_view name(std::size_t i) const {
    return std::string_view(bytes_.get() + names_[i].offset, names_[i].size);
  }
  unsigned char type(std::size_t i) const { return names_[i].type; }

 private:
  friend class HostDirectory;
  struct Name {
    std::uint32_t offset;  // of the name in bytes_
    std::uint16_t size;
    unsigned char type;
  };
  HostRecords(std::size_t bytes, std::size_t first) : bytes_(new char[bytes]), first_(first) {}

  std::unique_ptr<char[]> bytes_;  // the records, as the host wrote them
  std::vector<Name> names_;
  std::size_t first_;
};

// The host names of one directory as read, before they are named: naming
// them takes a while, and the host can be asked about the entries meanwhile.
// Made on one thread; then any thread may read it, and one calls Name.
class HostDirectory {
 public:
  // The entries of the open directory dir, which it owns from now on (and
  // closes when it cannot be read: nullptr with errno set).
  static std::unique_ptr<HostDirectory> Read(DIR* dir);
  // Whether this host hands a directory's entries over in requests.
#ifdef __linux__
  static constexpr bool kReadsInRequests = true;
#else
  static constexpr bool kReadsInRequests = false;
#endif
  // The open directory dir, owned from now on, not read yet: ReadInRequests
  // reads it (kReadsInRequests only).
  static std::unique_ptr<HostDirectory> Unread(DIR* dir);
  // Reads the entries in requests of request_bytes: each request's entries
  // go to seen once they are added, before the next request is made, on
  // this thread. false with errno set when the directory cannot be read.
  // Once only, and on a HostDirectory from Unread only.
  using RequestSeen = std::function<void(std::unique_ptr<HostRecords>)>;
  bool ReadInRequests(std::size_t request_bytes, const RequestSeen& seen);
  ~HostDirectory();
  HostDirectory(const HostDirectory&) = delete;
  HostDirectory& operator=(const HostDirectory&) = delete;

  // Every entry but "." and "..", in the order the host gave them: the host
  // can be asked about them before they are sorted.
  std::size_t size() const {
    return names_.size();
  }
  std::string_view name(std::size_t i) const {
    return std::string_view(bytes_).substr(names_[i].offset, names_[i].size);
  }
  unsigned char type(std::size_t i) const {
    return names_[i].type;
  }
  // A descriptor of the directory, for the *at calls.
  int fd() const;

  // The table of these entries; the directory goes over to it. Once only.
  std::unique_ptr<DirectoryTable> Name();

  // The places of these entries in byte order of their host names.
  std::vector<std::uint32_t> ByteOrder() const;

 private:
  struct HostName {
    std::uint64_t key;  // the first 8 bytes, the first the highest
    std::uint32_t offset;
    std::uint16_t size;  // a host name has at most 255 bytes
    unsigned char type;  // the d_type the host reported
  };

  explicit HostDirectory(DIR* dir) : dir_(dir) {}
  bool ReadNames();
  void Reserve();
  bool Add(std::string_view name, unsigned char type);

  DIR* dir_;
  // The names end to end in one buffer: one allocation for them all, and a
  // sort that moves 16 bytes a name.
  std::string bytes_;
  std::vector<HostName> names_;
};

// A directory opened to reach its entries by their host names, not read.
class OpenDirectory {
 public:
  // The directory at path; nullptr with errno set when it cannot be opened.
  static std::unique_ptr<OpenDirectory> Open(const std::string& path);
  ~OpenDirectory();
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;

  int fd() const { return fd_; }

 private:
  explicit OpenDirectory(int fd) : fd_(fd) {}
  int fd_;
};

// The entries of one host directory under their DOS names, and the open
// directory itself, through which its entries are reached.
class DirectoryTable {
 public:
  struct Entry {
    NamedEntry named;
    unsigned char type;        // the d_type the host reported (DT_UNKNOWN when none)
    std::uint32_t host_order;  // its place in the HostDirectory it was named from
  };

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
  friend class HostDirectory;
  // dir: the open directory of host, owned from now on.
  DirectoryTable(DIR* dir, const HostDirectory& host);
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
  // The table of path when there is one, without reading it.
  const DirectoryTable* Known(const std::string& path) const;
  // Reads the host names of path, for a table that Keep takes later: the
  // table known is dropped as by Reload. nullptr with errno set when it
  // cannot be read.
  std::unique_ptr<HostDirectory> ReadNames(const std::string& path);
  // As ReadNames, but the directory is only opened: its caller reads it
  // (HostDirectory::ReadInRequests).
  std::unique_ptr<HostDirectory> OpenNames(const std::string& path);
  const DirectoryTable* Keep(const std::string& path, std::unique_ptr<DirectoryTable> table);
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
