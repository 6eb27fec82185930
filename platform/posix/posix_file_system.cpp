#include "platform/posix/posix_file_system.h"

#include <sys/stat.h>

#include "common/error.h"
#include "platform/posix/host_path_files.h"
#include "platform/posix/posix_disk.h"
#include "platform/posix/read_ahead.h"
#include "platform/posix/staged_replacement.h"

namespace tavlorix {
namespace {

// What the host shows of name now, or nothing where it has no such entry.
std::optional<struct stat> StatOf(PosixDisk& disk, const FullName& name) {
  std::string path;
  try {
    path = disk.HostPath(name);
  } catch (const Error&) {
    return std::nullopt;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) < 0) return std::nullopt;
  return st;
}

}  // namespace

PosixFileSystem::PosixFileSystem(ReadAheadMode read_ahead)
    : disk_(std::make_unique<PosixDisk>()), top_(disk_.get()) {
  if (read_ahead == ReadAheadMode::kOff) return;
  read_ahead_ = std::make_unique<ReadAhead>(*disk_, ReadAhead::ThreadsForThisMachine(),
                                            ReadAhead::kWorkPerThread);
  top_ = read_ahead_.get();
}

// The workers stop and are joined before the disk they use goes.
PosixFileSystem::~PosixFileSystem() {
  read_ahead_.reset();
}

std::string PosixFileSystem::CurrentDirectory() {
  return top_->CurrentDirectory();
}

std::unique_ptr<HostFile> PosixFileSystem::OpenInput(const FullName& name) {
  return top_->OpenInput(name);
}

std::unique_ptr<HostFile> PosixFileSystem::OpenOutput(const FullName& name) {
  return top_->OpenOutput(name);
}

std::unique_ptr<HostFile> PosixFileSystem::OpenReplacement(const FullName& name) {
  return top_->OpenReplacement(name);
}

void PosixFileSystem::RemoveLink(const FullName& name) {
  top_->RemoveLink(name);
}

// No file of a host path is read ahead.
std::unique_ptr<HostFile> PosixFileSystem::OpenHostReplacement(const std::string& path) {
  return disk_->OpenHostReplacement(path);
}

void PosixFileSystem::ConfineLinks(const std::optional<FullName>& directory) {
  top_->ConfineLinks(directory);
}

std::vector<FullName> PosixFileSystem::Match(const FullName& pattern) {
  return top_->Match(pattern);
}

void PosixFileSystem::Delete(const FullName& name) {
  top_->Delete(name);
}

std::vector<DirEntry> PosixFileSystem::List(const FullName& directory) {
  return top_->List(directory);
}

bool PosixFileSystem::IsDirectory(const FullName& name) {
  return top_->IsDirectory(name);
}

bool PosixFileSystem::WritesInPlaceUnstaged(const FullName& name) {
  return top_->WritesInPlaceUnstaged(name);
}

void PosixFileSystem::FinishInterruptedWrites() {
  StagedReplacement::FinishInterrupted();
}

WriteRefusal PosixFileSystem::ProbeWrite(const FullName& name) {
  return top_->ProbeWrite(name);
}

std::optional<ShortName> PosixFileSystem::SeenAs(const FullName& directory,
                                                 std::string_view host_name) {
  return top_->SeenAs(directory, host_name);
}

// Asked of the disk: a file read ahead is the same file.
std::optional<std::time_t> PosixFileSystem::ModifiedAt(const FullName& name) {
  std::optional<struct stat> st = StatOf(*disk_, name);
  if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
  return st->st_mtime;
}

std::optional<std::uint64_t> PosixFileSystem::SizeOf(const FullName& name) {
  std::optional<struct stat> st = StatOf(*disk_, name);
  if (!st) return std::nullopt;
  return static_cast<std::uint64_t>(st->st_size);
}

std::optional<std::string> PosixFileSystem::HostPathOf(const FullName& name) {
  try {
    return disk_->HostPath(name);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::uint64_t PosixFileSystem::FreeBytes() {
  return top_->FreeBytes();
}

void PosixFileSystem::ExpectInput(const std::vector<FullName>& names, std::size_t bytes,
                                  bool whole) {
  top_->ExpectInput(names, bytes, whole);
}

void PosixFileSystem::RunInParallel(std::size_t count, const RangeJob& job) {
  top_->RunInParallel(count, job);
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
  return disk_->HostPath(name);
}

}  // namespace tavlorix
