// Locks of a replacement. Every call below comes from the run's thread but
// two: the background syncs (a worker of the pool, under
// BackgroundSync::State's mutex, taking no file lock) and the last close of
// the file replaced (a worker, through WorkerPool::CutAndClose).
// - The file replaced, when there is one: its exclusive lock, taken by the
//   drive's open for output before Make, is held by existing_ from Make
//   until the replacement is destroyed; after a commit its descriptor goes
//   to a worker, whose close ends the lock, and without one the run's thread
//   closes it.
// - The temporary file: Make creates it (O_EXCL) and takes its exclusive
//   lock on the new file's own descriptor, held until the replacement is
//   destroyed, across the rename: from the commit on it is the target's
//   lock. Another run that finds the temporary file locked
//   (LockedElsewhere) is refused with kPermissionDenied: that run is still
//   writing it.
// - No other descriptor of the temporary file is closed before the commit:
//   where the host has only a process's locks, any close of the file gives
//   the lock up. The space past the end is freed through a duplicate
//   made only once the file is in place (ReleaseUnusedSpace).
#include "platform/posix/replacement_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/posix/host_error.h"

namespace tavlorix {

namespace {

#ifdef FALLOC_FL_KEEP_SIZE
// Whether a file may grow to size bytes under the process's file size limit.
bool WithinSizeLimit(std::uint64_t size) {
  struct rlimit limit;
  return ::getrlimit(RLIMIT_FSIZE, &limit) < 0 || limit.rlim_cur == RLIM_INFINITY ||
         size <= limit.rlim_cur;
}
#endif

// Whether another process holds a lock on the file at path: a run that is
// still writing its replacement there.
bool LockedElsewhere(const std::string& path) {
  int fd = OpenRetrying(path, O_WRONLY | O_NOFOLLOW | kOpenFlags, 0);
  if (fd < 0) return false;
  struct stat st;
  bool held = false;
  bool locked = ::fstat(fd, &st) == 0 && LockOpenFile(fd, st, true, &held) != 0;
  ::close(fd);
  return locked;
}

std::string TemporaryPath(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return dir + "." + base + ".tavlorix";
}

// As many links as the host follows in one name.
constexpr int kMostLinks = 40;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What the link at path holds; none when it cannot be read.
std::optional<std::string> ReadLink(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::size_t ReplacementFile::Write(const char* buffer, std::size_t n) {
  finished_ = false;
  std::uint64_t end = written_ + held_.size() + n;
  if (reserving_ && (end <= reserved_ || Reserve(end))) {
    held_.append(buffer, n);
    if (held_.size() >= kHeldRun) WriteHeld();
    return n;
  }
  WriteHeld();
  return Store(buffer, n);
}

bool ReplacementFile::Reserve(std::uint64_t end) {
  std::uint64_t to = (end + kHeldRun - 1) / kHeldRun * kHeldRun;
  auto from = static_cast<off_t>(reserved_);
  auto size = static_cast<off_t>(to - reserved_);
#ifdef FALLOC_FL_KEEP_SIZE
  // Space past the end is not held to the file size limit; the bytes are.
  if (!WithinSizeLimit(to)) {
    reserving_ = false;
    return false;
  }
  if (::fallocate(fd(), FALLOC_FL_KEEP_SIZE, from, size) == 0) {
    space_past_end_ = true;
    reserved_ = to;
    return true;
  }
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    reserving_ = false;
    return false;
  }
#endif
  if (!space_past_end_ && ::posix_fallocate(fd(), from, size) == 0) {
    reserved_ = to;
    return true;
  }
  reserving_ = false;
  return false;
}

void ReplacementFile::WriteHeld() {
  if (held_.empty()) return;
  if (Store(held_.data(), held_.size()) < held_.size()) {
    RaiseHost(kDiskFull, HostPath(), ENOSPC);
  }
  held_.clear();
}

std::size_t ReplacementFile::Store(const char* buffer, std::size_t n) {
  std::size_t put = PosixHostFile::Write(buffer, n);
  written_ += put;
  unsynced_ += put;
  if (unsynced_ >= sync_after_) {
    unsynced_ = 0;
    sync_after_ = kSyncRun;
    sync_.Request();
  }
  return put;
}

void ReplacementFile::Truncate() {
  finished_ = false;
  held_.clear();
  PosixHostFile::Truncate();
  written_ = 0;
  reserved_ = 0;
}

std::unique_ptr<ReplacementFile> ReplacementFile::Make(const std::string& target,
                                                       std::unique_ptr<PosixHostFile>* existing,
                                                       WorkerPool& pool) {
  std::string temporary = TemporaryPath(target);
  if (LockedElsewhere(temporary)) RaiseHost(kPermissionDenied, target, EAGAIN);
  ::unlink(temporary.c_str());  // left by a run that was killed
  int fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666);
  if (fd < 0) return nullptr;
  struct stat st = {};
  bool held = false;
  if (::fstat(fd, &st) == 0) LockOpenFile(fd, st, true, &held);
  Kept kept;
  if (*existing != nullptr && ::stat(target.c_str(), &st) == 0) {
    kept = {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  }
  return std::make_unique<ReplacementFile>(fd, target, std::move(temporary), std::move(*existing),
                                           kept, pool);
}

// Space set aside and not used is cut off again.
void ReplacementFile::Complete() {
  WriteHeld();
  if (space_past_end_) return;
  if (reserved_ > written_ && ::ftruncate(fd(), static_cast<off_t>(written_)) < 0) {
    RaiseFor(HostCall::kCutSpace, errno, target_);
  }
  reserved_ = written_;
}

void ReplacementFile::Finished() {
  try {
    Complete();
  } catch (const Error& error) {
    failed_ = error;
    return;
  }
  sync_.Request();
  finished_ = true;
}

void ReplacementFile::Commit() {
  if (failed_) throw *failed_;
  Complete();
  // The bytes are on the disk before the name leads to them.
  if (!finished_ || !sync_.Finish()) {
    sync_.Stop();
    ::fsync(fd());
  }
  TakeOver();
  if (::rename(temporary_.c_str(), target_.c_str()) < 0) {
    RaiseFor(HostCall::kRename, errno, target_);
  }
  committed_ = true;
  ReleaseUnusedSpace();
}

// Root may give the file any owner; another user only a group he is in, and
// where even that is refused the file stays his, with his group (or the
// directory's). The bits go last: a change of owner clears the set-id bits.
void ReplacementFile::TakeOver() {
  if (existing_ == nullptr || kept_.mode == 0) return;
  struct stat st;
  if (::fstat(fd(), &st) == 0 && (st.st_uid != kept_.owner || st.st_gid != kept_.group)) {
    if (::fchown(fd(), kept_.owner, kept_.group) < 0)
      ::fchown(fd(), static_cast<uid_t>(-1), kept_.group);
  }
  ::fchmod(fd(), kept_.mode);
}

// Once the file is in place, the space left past its end goes back while the
// run ends, through a descriptor of its own, which a worker of the pool closes. Not
// before: closing any descriptor of the file gives up this process's lock on
// it, which keeps another run from taking the copy for a killed run's.
void ReplacementFile::ReleaseUnusedSpace() {
  if (!space_past_end_ || reserved_ <= written_) return;
  int copy = ::fcntl(fd(), F_DUPFD_CLOEXEC, 0);
  if (copy >= 0) pool_.CutAndClose(copy, static_cast<off_t>(written_));
  reserved_ = written_;
}

std::string FollowLink(const std::string& path) {
  std::string at = path;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat st;
    if (::lstat(at.c_str(), &st) < 0 || !S_ISLNK(st.st_mode)) break;
    std::optional<std::string> to = ReadLink(at);
    if (!to || to->empty()) break;
    at = to->front() == '/' ? *to : JoinPath(DirectoryOf(at), *to);
  }
  if (at == path) return path;
  // Named by the real path of its directory, as messages show it.
  std::size_t slash = at.rfind('/');
  char* real = ::realpath(DirectoryOf(at).c_str(), nullptr);
  if (real == nullptr) return at;
  std::string resolved = JoinPath(real, slash == std::string::npos ? at : at.substr(slash + 1));
  std::free(real);
  return resolved;
}

}  // namespace tavlorix
