// The disk of drive C: on a POSIX host. The root of C: is the host's "/", its
// current directory the process's working directory. Every DOS component is
// matched against the host directory's entries without letter case, as 8.3
// names; an entry without an 8.3 name is seen under its alias (see
// short_names.h); host names that begin with a dot are never seen, listed or
// deleted. Files created get the DOS component, in capitals, as host name.
//
// Read-only means the owner write bit is clear, also for root. Open takes a
// non-blocking record lock (shared for input, exclusive for output) held by
// the open file itself where the host has such locks, so that closing one
// channel never drops the lock of another on the same file; two channels of
// this process on one file never conflict, while a lock held by another
// process gives kPermissionDenied (see LockOpenFile in posix_host_file.h).
//
// With the read-ahead, the slow host calls of the inputs a hint expects, of
// a listing, of the disk space freed and of the bulletin's syncs
// while it is written are made on one pool of threads of the file system's
// own (worker_pool.h), on the CPUs the process may use, while the run goes
// on; every result is what the caller's own call would have given. Without
// it, or with one CPU, every host call is made on the caller's thread, and a
// replacement is synced whole at its commit.
//
// Its parts, private to the POSIX layer: the pool; drive C: over the host's
// directories (HostDrive, host_drive.h), given the pool; and the inputs read
// ahead (PrefetchedInputs, prefetched_inputs.h), given the pool and reaching
// the drive through InputDirectories alone. This class hands each call to
// them; none of them calls another back.
#ifndef TAVLORIX_PLATFORM_POSIX_FILE_SYSTEM_H_
#define TAVLORIX_PLATFORM_POSIX_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tavlorix {

class HostDrive;
class PrefetchedInputs;
class WorkerPool;

class PosixFileSystem : public FileSystem {
 public:
  enum class ReadAheadMode { kOff, kOn };
  explicit PosixFileSystem(ReadAheadMode read_ahead = ReadAheadMode::kOff);
  // The names of a hint that make workers with tables of descriptors of
  // their own worth their start (PrefetchedInputs' readers): fewer opens
  // hardly wait for each other at the process's table.
  static constexpr std::size_t kNamesForReaders = 1024;
  // With up to threads workers (none: no read-ahead), one more for every
  // work_per_thread items of work asked for at once; hints of at least
  // names_for_readers names are read on workers with tables of their own,
  // where the host has them.
  PosixFileSystem(unsigned threads, std::size_t work_per_thread,
                  std::size_t names_for_readers = kNamesForReaders);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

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
  // Completes the copy-over of a bulletin written in place that a run
  // killed during its commit left, before a run does anything else (see
  // README "The output file"). Raises nothing.
  static void FinishInterruptedWrites();
  std::optional<ShortName> SeenAs(const FullName& directory, std::string_view host_name) override;
  std::optional<std::time_t> ModifiedAt(const FullName& name) override;
  std::optional<std::uint64_t> SizeOf(const FullName& name) override;
  std::optional<std::string> HostPathOf(const FullName& name) override;
  std::uint64_t FreeBytes() override;
  void ExpectInput(const std::vector<FullName>& names, std::size_t bytes, bool whole) override;
  // Host::RunInParallel, on the pool's workers.
  using RangeJob = std::function<void(std::size_t first, std::size_t last)>;
  void RunInParallel(std::size_t count, const RangeJob& job);
  std::string ReadHostFile(const std::string& path) override;
  std::unique_ptr<HostFile> OpenNewHostFile(const std::string& path) override;
  bool HostEntryExists(const std::string& path) override;
  WriteRefusal ProbeHostDirectory(const std::string& directory) override;

  // The host path of the existing entry that a full name means. Raises
  // kPathNotFound when an entry on the way, or the entry itself, is missing.
  std::string HostPath(const FullName& name);

  // The inputs read ahead, for tests; none without the read-ahead.
  PrefetchedInputs* read_ahead() { return inputs_.get(); }
  // Until the workers are at rest, for tests (PrefetchedInputs::Settled).
  void Settle();

 private:
  // In this order, so that each goes before what it uses.
  std::unique_ptr<WorkerPool> pool_;
  std::unique_ptr<WorkerPool> readers_;  // with tables of their own; none where the host cannot
  std::unique_ptr<HostDrive> drive_;
  std::unique_ptr<PrefetchedInputs> inputs_;  // none without the read-ahead
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_FILE_SYSTEM_H_
