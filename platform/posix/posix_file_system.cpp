/*
 * Answers a run's file calls by handing them to the drive, with a read-ahead in front where there
 * is one. The constructor settles once whether inputs_ exists, and the other methods test it for
 * null before using it. OpenInput asks the read-ahead first and falls back to the drive;
 * OpenOutput, OpenReplacement and Delete make it give up its copies of the name before the drive
 * acts. Calls that take a plain host path go to free functions or the drive, past the read-ahead.
 */
#include "platform/posix/posix_file_system.h"

#include <sys/stat.h>

#include "common/error.h"
#include "platform/posix/host_drive.h"
#include "platform/posix/host_path_files.h"
#include "platform/posix/own_descriptor_table.h"
#include "platform/posix/prefetched_inputs.h"
#include "platform/posix/staged_replacement.h"
#include "platform/posix/worker_pool.h"

namespace tavlorix {
namespace {

// What the host shows of name now, or nothing where it has no such entry.
std::optional<struct stat> StatOf(HostDrive& disk, const FullName& name) {
  // HostPath raises when the name has no entry; that becomes an empty result here, so callers can
  // ask about a name without handling an Error.
  std::string path;
  try {
    path = disk.HostPath(name);
  } catch (const Error&) {
    return std::nullopt;
  }
  struct stat st;
  // stat follows links, so a link is described by the file it leads to. An entry that vanished
  // since the look-up ends here, as nothing.
  if (::stat(path.c_str(), &st) < 0) return std::nullopt;
  return st;
}

}  // namespace

// kOff becomes a thread count of 0, at which the constructor below returns before it makes
// readers_ or inputs_.
PosixFileSystem::PosixFileSystem(ReadAheadMode read_ahead)
    : PosixFileSystem(read_ahead == ReadAheadMode::kOn ? WorkerPool::ThreadsForThisMachine() : 0,
                      PrefetchedInputs::kWorkPerThread) {}

// Where the process may hold no descriptors beyond the run's own, there are
// no workers either.
PosixFileSystem::PosixFileSystem(unsigned threads, std::size_t work_per_thread,
                                 std::size_t names_for_readers) {
  std::size_t share = PrefetchedInputs::DescriptorShare();
  if (share == 0) threads = 0;
  // Made even for 0 threads: the drive takes a reference to it, and RunInParallel and Settle use
  // it without a null test.
  pool_ = std::make_unique<WorkerPool>(threads, work_per_thread, PrefetchedInputs::kMostDescriptors,
                                       PrefetchedInputs::ClosesOf(share));
  drive_ = std::make_unique<HostDrive>(*pool_);
  if (threads == 0) return;
  // When the host refuses, readers_ stays null and the read-ahead below is handed a null pointer
  // in its place.
  if (CanLeaveProcessDescriptorTable()) {
    readers_ = std::make_unique<WorkerPool>(threads, work_per_thread, 0, 0, true);
  }
  // Last, because it is given the drive, the pool and a plain pointer to readers_, which stays
  // owned here.
  inputs_ = std::make_unique<PrefetchedInputs>(*drive_, *pool_, readers_.get(), names_for_readers);
}

// The read-ahead's jobs end before the drive goes, and the pool's workers
// are joined last.
PosixFileSystem::~PosixFileSystem() {
  // The same order as the members' own destruction, the reverse of their declaration. It must stay
  // so: inputs_ was given the other three, and drive_ was given the pool.
  inputs_.reset();
  drive_.reset();
  readers_.reset();
  pool_.reset();
}

std::string PosixFileSystem::CurrentDirectory() {
  return drive_->CurrentDirectory();
}

std::unique_ptr<HostFile> PosixFileSystem::OpenInput(const FullName& name) {
  // A null from Take is no failure: the drive then opens the name itself and raises whatever there
  // is to raise.
  if (inputs_ != nullptr) {
    if (std::unique_ptr<HostFile> file = inputs_->Take(name)) return file;
  }
  return drive_->OpenInput(name);
}

// The run's own output may lie in a directory of the names expected.
std::unique_ptr<HostFile> PosixFileSystem::OpenOutput(const FullName& name) {
  // Before the open, as Take is asked first: a copy read before the write could otherwise answer a
  // later OpenInput with old bytes.
  if (inputs_ != nullptr) inputs_->GiveUpCopiesOf(name);
  return drive_->OpenOutput(name);
}

std::unique_ptr<HostFile> PosixFileSystem::OpenReplacement(const FullName& name) {
  if (inputs_ != nullptr) inputs_->GiveUpCopiesOf(name);
  return drive_->OpenReplacement(name);
}

void PosixFileSystem::RemoveLink(const FullName& name) {
  drive_->RemoveLink(name);
}

// No file of a host path is read ahead.
std::unique_ptr<HostFile> PosixFileSystem::OpenHostReplacement(const std::string& path) {
  return drive_->OpenHostReplacement(path);
}

void PosixFileSystem::ConfineLinks(const std::optional<FullName>& directory) {
  drive_->ConfineLinks(directory);
}

std::vector<FullName> PosixFileSystem::Match(const FullName& pattern) {
  return drive_->Match(pattern);
}

void PosixFileSystem::Delete(const FullName& name) {
  // Given up first, or a later OpenInput could still be handed the file after its entry is gone.
  if (inputs_ != nullptr) inputs_->GiveUpCopiesOf(name);
  drive_->Delete(name);
}

std::vector<DirEntry> PosixFileSystem::List(const FullName& directory) {
  return drive_->List(directory);
}

bool PosixFileSystem::IsDirectory(const FullName& name) {
  return drive_->IsDirectory(name);
}

bool PosixFileSystem::WritesInPlaceUnstaged(const FullName& name) {
  return drive_->WritesInPlaceUnstaged(name);
}

// Static, so it can run before there is a file system object, without pool or drive.
void PosixFileSystem::FinishInterruptedWrites() {
  StagedReplacement::FinishInterrupted();
}

WriteRefusal PosixFileSystem::ProbeWrite(const FullName& name) {
  return drive_->ProbeWrite(name);
}

std::optional<ShortName> PosixFileSystem::SeenAs(const FullName& directory,
                                                 std::string_view host_name) {
  return drive_->SeenAs(directory, host_name);
}

// Asked of the disk: a file read ahead is the same file.
std::optional<std::time_t> PosixFileSystem::ModifiedAt(const FullName& name) {
  std::optional<struct stat> st = StatOf(*drive_, name);
  // A directory or device has no date here, even though its entry exists. The date is in whole
  // seconds; the host's finer part is dropped.
  if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
  return st->st_mtime;
}

std::optional<std::uint64_t> PosixFileSystem::SizeOf(const FullName& name) {
  std::optional<struct stat> st = StatOf(*drive_, name);
  if (!st) return std::nullopt;
  return static_cast<std::uint64_t>(st->st_size);
}

std::optional<std::string> PosixFileSystem::HostPathOf(const FullName& name) {
  try {
    return drive_->HostPath(name);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::uint64_t PosixFileSystem::FreeBytes() {
  return drive_->FreeBytes();
}

void PosixFileSystem::ExpectInput(const std::vector<FullName>& names, std::size_t bytes,
                                  bool whole) {
  // Without a read-ahead the hint is simply dropped, since OpenInput works the same for a name
  // never announced.
  if (inputs_ != nullptr) inputs_->Expect(names, bytes, whole);
}

void PosixFileSystem::RunInParallel(std::size_t count, const RangeJob& job) {
  pool_->RunInParallel(count, job);
}

void PosixFileSystem::Settle() {
  // The read-ahead comes before the pool, since its jobs are among those the pool runs.
  if (inputs_ != nullptr) inputs_->Settled();
  pool_->Settle();
}

std::string PosixFileSystem::ReadHostFile(const std::string& path) {
  return ReadWholeHostFile(path);
}

std::unique_ptr<HostFile> PosixFileSystem::OpenNewHostFile(const std::string& path) {
  return MakeNewHostFile(path);
}

bool PosixFileSystem::HostEntryExists(const std::string& path) {
  return HostEntryIsThere(path);
}

WriteRefusal PosixFileSystem::ProbeHostDirectory(const std::string& directory) {
  return ProbeNewFileIn(directory);
}

std::string PosixFileSystem::HostPath(const FullName& name) {
  return drive_->HostPath(name);
}

}  // namespace tavlorix
