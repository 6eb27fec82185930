// The disk of drive C: on a POSIX host. The root of C: is the host's "/", its
// current directory the process's working directory. Every DOS component is
// matched against the host directory's entries without letter case, as 8.3
// names; an entry without an 8.3 name is seen under its alias (see
// short_names.h); host names that begin with a dot are never seen, listed or
// deleted. Files created get the DOS component, in capitals, as host name.
//
// Read-only means the owner write bit is clear, also for root. Open takes a
// non-blocking POSIX record lock (shared for input, exclusive for output);
// such locks belong to the process, so two channels of this process on one
// file never conflict, while a lock held by another process gives
// kPermissionDenied.
#ifndef TAVLORIX_PLATFORM_POSIX_FILE_SYSTEM_H_
#define TAVLORIX_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/file_system.h"
#include "platform/host_error.h"

namespace tavlorix {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() = default;

  std::string CurrentDirectory() override;
  std::unique_ptr<HostFile> OpenInput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenOutput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenReplacement(const FullName& name) override;
  std::vector<FullName> Match(const FullName& pattern) override;
  void Delete(const FullName& name) override;
  std::vector<DirEntry> List(const FullName& directory) override;
  bool IsDirectory(const FullName& name) override;
  std::uint64_t FreeBytes() override;

  // Delete, which also gives back a descriptor of the file deleted when its
  // room on the disk is given back only as that is closed (some hosts wait
  // for the disk then); -1 when there is none. Whoever closes it frees the
  // room, which can take a while.
  int DeleteKeepingData(const FullName& name);

  // The host path of the existing entry that a full name means. Raises
  // kPathNotFound when an entry on the way, or the entry itself, is missing.
  std::string HostPath(const FullName& name);

  // The directory of the entries that OpenInput opens, as read now, so that
  // other threads can find entries in it: its host path and its table, with
  // the directory's descriptor.
  struct InputDirectory {
    std::string host;
    std::shared_ptr<const DirectoryTable> table;
  };
  // The directory of name's last component. None whenever anything stands in
  // the way (a pattern, no such directory, one that cannot be read, a
  // failure). Raises nothing.
  std::optional<InputDirectory> FindInputDirectory(const FullName& name);
  // The existing entry of name in directory, as OpenInput would open it:
  // its host name reaches it from the table's descriptor. None when there is
  // no such entry. May be called on any thread; the entry lives as long as
  // the table.
  static const DirectoryTable::Entry* FindInput(const InputDirectory& directory,
                                                const ShortName& name);
  // The host path that a file opened from the entry names in a failure
  // (HostFile::HostPath).
  static std::string InputPath(const InputDirectory& directory, const DirectoryTable::Entry& entry);

  // Runs job(i) for every i below count, in any order and on any thread.
  using ForEach =
      std::function<void(std::size_t count, const std::function<void(std::size_t)>& job)>;
  // List, with the host asked for the entries' sizes and dates through for_each.
  std::vector<DirEntry> List(const FullName& directory, const ForEach& for_each);

 private:
  // The working directory: its DOS components, and for every i the host path
  // of its first i components (hosts[0] is "/").
  struct Working {
    std::vector<ShortName> dos;
    std::vector<std::string> hosts;
    std::string text;  // the DOS form, "\\" or "\\DIR\\SUB"
  };

  // The working directory and its names are taken at the first use and kept:
  // the run never changes its working directory, and a change among its
  // parents' other entries (which can move an alias) must never make a name
  // of the run mean another directory.
  const Working& WorkingDirectory();
  Working NameWorkingDirectory(const std::optional<std::string>& host);
  ShortName DosNameOf(const std::string& dir, const std::string& host_name);
  // The host path of the directory that the first depth components name.
  // find says what a failure on the way is: HostError(find, errno).
  std::string Walk(const FullName& name, std::size_t depth, HostCall find);
  const DirectoryTable& Table(const std::string& dir, HostCall find);
  // The host name of a DOS name in dir; none when it has no entry there.
  struct Located {
    std::string host;  // the entry's host name
    std::string path;  // what reaches it from dir_fd
    int dir_fd;
  };
  std::optional<Located> Locate(const std::string& dir, const ShortName& name, bool hidden_too,
                                HostCall find);
  std::optional<std::string> Lookup(const std::string& dir, const ShortName& name, bool hidden_too,
                                    HostCall find);
  std::optional<std::string> Probe(const std::string& dir, const ShortName& name, HostCall find);
  // Opens the existing entry of name in dir; -1 with errno set (ENOENT when
  // there is no entry).
  int OpenEntry(const std::string& dir, const ShortName& name, int flags, HostCall find);
  int Create(const std::string& dir, const ShortName& name);
  std::string EntryPath(const std::string& dir, const ShortName& name);

  // The directory that the last Walk reached by the tables alone, without
  // reading one: while no table is read or dropped since, the same components
  // reach it again. A run opens thousands of files in one directory.
  struct Walked {
    std::vector<ShortName> dos;
    std::string host;
    std::uint64_t generation;
  };
  bool IsWalked(const FullName& name, std::size_t depth) const;
  // The visible entries of a table read before.
  std::vector<DirEntry> ListTable(const DirectoryTable& table, const ForEach& for_each);

  DirectoryCache cache_;
  Working working_;
  bool working_known_ = false;
  std::optional<Walked> walked_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_FILE_SYSTEM_H_
