// Private to the POSIX file system (posix_file_system.h, which says what a
// name means and what a lock is): the disk of drive C: as the caller's thread
// alone reaches it, with the hooks that the file system's read-ahead
// (read_ahead.h) uses to make host calls on its workers.
#ifndef TAVLORIX_PLATFORM_POSIX_DISK_H_
#define TAVLORIX_PLATFORM_POSIX_DISK_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/background_sync.h"
#include "platform/posix/directory_cache.h"
#include "platform/file_system.h"
#include "platform/posix/host_error.h"

namespace tavlorix {

class PosixDisk : public FileSystem {
 public:
  PosixDisk() = default;

  // The host path of the existing entry that a full name means. Raises
  // kPathNotFound when an entry on the way, or the entry itself, is missing.
  std::string HostPath(const FullName& name);

  std::string CurrentDirectory() override;
  std::unique_ptr<HostFile> OpenInput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenOutput(const FullName& name) override;
  std::unique_ptr<HostFile> OpenReplacement(const FullName& name) override;
  void RemoveLink(const FullName& name) override;
  std::unique_ptr<HostFile> OpenHostReplacement(const std::string& path) override;
  void ConfineLinks(const std::optional<FullName>& directory) override;
  std::vector<FullName> Match(const FullName& pattern) override;
  void Delete(const FullName& name) override;
  std::vector<DirEntry> List(const FullName& directory) override;
  bool IsDirectory(const FullName& name) override;
  WriteRefusal ProbeWrite(const FullName& name) override;
  bool WritesInPlaceUnstaged(const FullName& name) override;
  std::optional<ShortName> SeenAs(const FullName& directory, std::string_view host_name) override;
  std::uint64_t FreeBytes() override;

  // Takes the descriptors whose close gives a file's room back to the disk,
  // which some hosts wait for (a file deleted, the file a replacement took
  // the place of, and the room a replacement set aside past its end), and
  // does with each what GiveBack does; GiveBack is done at once until a
  // freer is set. A replacement made while one is set must be gone before
  // it can no longer be called.
  using Freer = std::function<void(int fd, off_t length)>;
  void SetFreer(Freer freer) { freer_ = std::move(freer); }
  // Runs the background syncs of replacements on another thread; without
  // it a replacement is synced whole at its commit. A replacement made while
  // one is set must be gone before it can no longer be called.
  void SetScheduler(BackgroundSync::Scheduler schedule) { schedule_ = std::move(schedule); }
  // Cuts the file of fd to length (unless length is -1), which gives back
  // the room past that, and closes fd. Raises nothing.
  static void GiveBack(int fd, off_t length);

  // The directory of the entries that OpenInput opens, as it is now, so
  // that other threads can open entries in it: its host path, and its table
  // as read now, or none when its names are looked for by their capitals
  // (see FindInputDirectory).
  struct InputDirectory {
    std::string host;
    std::shared_ptr<const DirectoryTable> table;
    std::shared_ptr<const OpenDirectory> opened;  // the directory, without a table
    // Its links are the run's own open to judge (ConfineLinks): a file
    // opened ahead is opened without following one.
    bool confined = false;
    // The directory's descriptor, for openat.
    int fd() const { return table != nullptr ? table->fd() : opened->fd(); }
  };
  // The directory of name's last component. A directory not read yet is not
  // read for it when an entry bears exactly name's capitals (the names
  // expected there mostly do): its entries are then opened by their
  // capitals, and a name without such an entry is for the run's own open.
  // None whenever anything stands in the way (a pattern, no such directory,
  // one that cannot be read, a failure). Raises nothing.
  std::optional<InputDirectory> FindInputDirectory(const FullName& name);
  // The host name by which OpenInput would open name's existing entry from
  // directory.fd(): the table's entry, or for a directory without a table
  // the capitals of name, in *capitals, when an entry of that name would be
  // name's (whether there is one, the open tells). nullptr when there is
  // none. May be called on any thread; a table's name lives as long as the
  // table.
  static const char* FindInput(const InputDirectory& directory, const ShortName& name,
                               std::string* capitals);
  // Whether directory is still as the run's own opens see it: its table has
  // not been read again or dropped since (a directory without a table is
  // looked up by the capitals of its names, which no reading changes).
  // Changes whenever a directory's table is read or dropped: while it stays
  // the same, IsCurrent gives what it gave.
  std::uint64_t TablesGeneration() const { return cache_.generation(); }
  bool IsCurrent(const InputDirectory& directory) const {
    return directory.table == nullptr || cache_.Known(directory.host) == directory.table.get();
  }
  // The host path that a file opened by that host name names in a failure
  // (HostFile::HostPath).
  static std::string InputPath(const InputDirectory& directory, std::string_view host_name);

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
  // The host path of name's entry in dir when it is a link whose file is
  // missing (the open found none).
  std::optional<std::string> DanglingLink(const std::string& dir, const ShortName& name);
  // RemoveLink of the entry name in the host directory dir. Raises what a
  // look-up of the name raises.
  void RemoveLinkIn(const std::string& dir, const ShortName& name);
  // The host path of the entry that bears exactly name's capitals in dir,
  // when there is one: that entry is name's, whatever else dir holds, and
  // it is found without reading dir.
  static std::optional<std::string> EntryOfCapitals(const std::string& dir, const ShortName& name);
  // Opens the existing entry of name in dir; -1 with errno set (ENOENT when
  // there is no entry). *path: the entry's host path, or the one a file made
  // there gets (the name in capitals) when there is none.
  int OpenEntry(const std::string& dir, const ShortName& name, int flags, HostCall find,
                std::string* path);
  int Create(const std::string& dir, const ShortName& name);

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
  std::vector<DirEntry> ListTable(const std::string& dir, const DirectoryTable& table,
                                  const ForEach& for_each);

  // The directory of ConfineLinks, fully resolved, when dir is it; else
  // nullptr.
  const std::string* ConfinedIn(const std::string& dir) const;

  // ConfineLinks: the directory as a walk reaches it, and fully resolved;
  // empty when links are followed everywhere.
  std::string confined_host_;
  std::string confined_real_;
  Freer freer_;
  BackgroundSync::Scheduler schedule_;
  DirectoryCache cache_;
  Working working_;
  bool working_known_ = false;
  std::optional<Walked> walked_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_DISK_H_
