#include "platform/staged_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "common/error.h"
#include "platform/host_error.h"

namespace tavlorix {

namespace {

constexpr std::size_t kCopyRun = std::size_t{64} << 10;

std::string StagingDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

StagedReplacement::StagedReplacement(int staging, std::unique_ptr<PosixHostFile> bulletin)
    : PosixHostFile(staging, bulletin->HostPath()), bulletin_(std::move(bulletin)) {}

std::unique_ptr<HostFile> StagedReplacement::Make(std::unique_ptr<PosixHostFile> bulletin) {
  std::string name = JoinPath(StagingDirectory(), "tavlorix-XXXXXX");
  int fd = ::mkstemp(name.data());
  if (fd < 0) return bulletin;
  // Without a name the file goes with the run, however the run ends.
  ::unlink(name.c_str());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return std::make_unique<StagedReplacement>(fd, std::move(bulletin));
}

void StagedReplacement::Commit() {
  struct stat st;
  if (::fstat(fd(), &st) < 0) RaiseFor(HostCall::kRead, errno, HostPath());
  Reserve(st.st_size);
  CopyOver(st.st_size);
  if (RetryInterrupted([&] { return ::ftruncate(bulletin_->fd(), st.st_size); }) < 0) {
    RaiseFor(HostCall::kTruncate, errno, HostPath());
  }
  ::fsync(bulletin_->fd());
}

// The room is set aside past the bulletin's end, which stays where it is.
void StagedReplacement::Reserve(off_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
  if (size > 0 && ::fallocate(bulletin_->fd(), FALLOC_FL_KEEP_SIZE, 0, size) < 0 &&
      HostError(HostCall::kWrite, errno) == 0) {
    RaiseHost(kDiskFull, HostPath(), errno);
  }
#else
  (void)size;
#endif
}

void StagedReplacement::CopyOver(off_t size) {
  std::string buffer(kCopyRun, '\0');
  if (::lseek(bulletin_->fd(), 0, SEEK_SET) < 0) RaiseFor(HostCall::kRead, errno, HostPath());
  for (off_t at = 0; at < size;) {
    auto want = static_cast<std::size_t>(std::min<off_t>(size - at, kCopyRun));
    ssize_t got = RetryInterrupted([&] { return ::pread(fd(), buffer.data(), want, at); });
    if (got <= 0) RaiseFor(HostCall::kRead, got < 0 ? errno : EIO, HostPath());
    auto n = static_cast<std::size_t>(got);
    if (bulletin_->Write(buffer.data(), n) < n) RaiseHost(kDiskFull, HostPath(), ENOSPC);
    at += got;
  }
}

}  // namespace tavlorix
