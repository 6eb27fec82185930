// Drive C: over the host's directories, as the POSIX file system
// (posix_file_system.h, which says what a name means and what a lock is)
// reaches it: names looked up in the directory tables, opens, locks,
// listings, replacements. Private to the POSIX layer.
//
// Threads: every FileSystem call and every InputDirectories call comes from
// the run's thread. The drive hands the host calls the run need not wait for
// (the closes that free a file's disk space, a replacement's syncs, the
// entries of a listing) to the pool it was made with.
#ifndef TAVLORIX_PLATFORM_POSIX_HOST_DRIVE_H_
#define TAVLORIX_PLATFORM_POSIX_HOST_DRIVE_H_

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/directory_cache.h"
#include "platform/posix/host_error.h"
#include "platform/posix/input_directories.h"
#include "platform/posix/worker_pool.h"

namespace tavlorix {

class HostDrive : public FileSystem, public InputDirectories {
 public:
  // pool must outlive the drive and every file it opens.
  explicit HostDrive(WorkerPool& pool = WorkerPool::None()) : pool_(pool) {}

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

  std::optional<InputDirectory> DirectoryOfInput(const FullName& name) override;
  bool StillAsFound(InputDirectory& directory) override;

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
  struct LastWalk {
    std::vector<ShortName> dos;
    std::string host;
    std::uint64_t generation;
  };
  bool IsLastWalk(const FullName& name, std::size_t depth) const;
  // The listing of dir, not read before: read whole (host: its entries),
  // or in requests.
  std::vector<DirEntry> ListRead(const std::string& dir, std::unique_ptr<HostDirectory> host);
  std::vector<DirEntry> ListInRequests(const std::string& dir);
  // The visible entries of a table read before.
  std::vector<DirEntry> ListTable(const std::string& dir, const DirectoryTable& table);

  // The directory of ConfineLinks, fully resolved, when dir is it; else
  // nullptr.
  const std::string* ConfinedIn(const std::string& dir) const;

  // ConfineLinks: the directory as a walk reaches it, and fully resolved;
  // empty when links are followed everywhere.
  std::string confined_host_;
  std::string confined_real_;
  WorkerPool& pool_;
  DirectoryCache cache_;
  Working working_;
  bool working_known_ = false;
  std::optional<LastWalk> last_walk_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_HOST_DRIVE_H_
