#include "platform/posix_host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"

namespace tavlorix {

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path += dir;
  if (dir != "/") path += '/';
  return path += name;
}

// path is what the call was made for.
[[noreturn]] void RaiseFor(HostCall call, int error, const std::string& path) {
  RaiseHost(HostError(call, error), path, error);
}

// PosixFileSystem::GiveBack, through freer when there is one.
void FreeThrough(const PosixFileSystem::Freer& freer, int fd, off_t length) {
  if (freer) {
    freer(fd, length);
  } else {
    PosixFileSystem::GiveBack(fd, length);
  }
}

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  return RetryInterrupted([&] { return ::open(path.c_str(), flags, mode); });
}

std::size_t PosixHostFile::Read(char* buffer, std::size_t n) {
  ssize_t got = reads_.Read(fd_, buffer, n);
  if (got < 0) RaiseHost(kDeviceIoError, path_, errno);
  return static_cast<std::size_t>(got);
}

// A full disk or a file grown past its limit stores fewer bytes; the caller
// reports that as a full disk.
std::size_t PosixHostFile::Write(const char* buffer, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = RetryInterrupted([&] { return ::write(fd_, buffer + done, n - done); });
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put == 0) break;
    int number = HostError(HostCall::kWrite, errno);
    if (number == 0) break;
    RaiseHost(number, path_, errno);
  }
  return done;
}

// An empty file (one just made, mostly) is left as it is: cutting a file to
// nothing makes some hosts write all of it out when it is closed, so that it
// is not found empty after a crash.
void PosixHostFile::Truncate() {
  struct stat st;
  bool empty = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  if (!empty && RetryInterrupted([&] { return ::ftruncate(fd_, 0); }) < 0) {
    RaiseFor(HostCall::kTruncate, errno, path_);
  }
  ::lseek(fd_, 0, SEEK_SET);
}

void PosixHostFile::Prepare(bool output) {
  struct stat st;
  if (::fstat(fd_, &st) < 0) RaiseHost(output ? kTooManyFiles : kFileNotFound, path_, errno);
  if (!S_ISREG(st.st_mode))
    RaiseHost(kPathFileAccessError, path_, S_ISDIR(st.st_mode) ? EISDIR : 0);
  if (output && (st.st_mode & S_IWUSR) == 0) RaiseHost(kPathFileAccessError, path_, EACCES);
  // O_NONBLOCK, which kept the open from waiting on a FIFO, does nothing to a
  // regular file, so it stays set.
  struct flock lock = {};
  lock.l_type = output ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  // A host without record locks (ENOLCK, EINVAL) leaves the file unlocked.
  if (RetryInterrupted([&] { return ::fcntl(fd_, F_SETLK, &lock); }) < 0) {
    int number = HostError(HostCall::kLock, errno);
    if (number != 0) RaiseHost(number, path_, errno);
  }
}

}  // namespace tavlorix
