#include "platform/posix/posix_host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/error.h"
#include "platform/posix/host_open.h"
#include "platform/thread_annotations.h"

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

int OpenRetrying(const std::string& path, int flags, mode_t mode) {
  return OpenHost(AT_FDCWD, path.c_str(), flags, mode);
}

namespace {

// The files that this process's own open files hold locks on, by device and
// inode, each as often as it is held. Files are opened and closed on the
// run's thread and the read-ahead's workers alike.
class OwnLocks {
 public:
  void Add(dev_t dev, ino_t ino) {
    MutexLock lock(&mutex_);
    held_.emplace_back(dev, ino);
  }
  void Remove(dev_t dev, ino_t ino) {
    MutexLock lock(&mutex_);
    auto found = std::find(held_.begin(), held_.end(), std::make_pair(dev, ino));
    if (found != held_.end()) held_.erase(found);
  }
  bool Has(dev_t dev, ino_t ino) {
    MutexLock lock(&mutex_);
    return std::find(held_.begin(), held_.end(), std::make_pair(dev, ino)) != held_.end();
  }

 private:
  Mutex mutex_;
  std::vector<std::pair<dev_t, ino_t>> held_ GUARDED_BY(mutex_);
};

OwnLocks& OwnLocksOfThisProcess() {
  static OwnLocks* locks = new OwnLocks();  // never destroyed: workers may close late
  return *locks;
}

// *of_the_file: whether the lock asked for is the open file's.
int SetLock(int fd, bool output, bool* of_the_file) {
  struct flock lock = {};
  lock.l_type = output ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  *of_the_file = true;
  int done = RetryInterrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
  if (done == 0 || errno != EINVAL) return done;
#endif
  *of_the_file = false;
  return RetryInterrupted([&] { return ::fcntl(fd, F_SETLK, &lock); });
}

}  // namespace

int LockOpenFile(int fd, const struct stat& st, bool output, bool* held, bool* of_the_file) {
  *held = false;
  bool open_file_lock = false;
  if (SetLock(fd, output, &open_file_lock) == 0) {
    *held = true;
    if (of_the_file != nullptr) *of_the_file = open_file_lock;
    return 0;
  }
  int error = errno;
  // A host without record locks (ENOLCK, EINVAL) leaves the file unlocked.
  int number = HostError(HostCall::kLock, error);
  if (number != 0 && OwnLocksOfThisProcess().Has(st.st_dev, st.st_ino)) return 0;
  errno = error;
  return number;
}

void CheckAndLock(OpenedFile* file, bool output) {
  auto refuse = [file](int number, int host_errno) {
    ::close(file->fd);
    file->fd = -1;
    file->number = number;
    file->host_errno = host_errno;
  };
  if (::fstat(file->fd, &file->st) < 0) {
    refuse(output ? kTooManyFiles : kFileNotFound, errno);
    return;
  }
  if (!S_ISREG(file->st.st_mode)) {
    refuse(kPathFileAccessError, S_ISDIR(file->st.st_mode) ? EISDIR : 0);
    return;
  }
  if (output && (file->st.st_mode & S_IWUSR) == 0) {
    refuse(kPathFileAccessError, EACCES);
    return;
  }
  // O_NONBLOCK, which kept the open from waiting on a FIFO, does nothing to a
  // regular file, so it stays set.
  if (int number =
          LockOpenFile(file->fd, file->st, output, &file->locked, &file->lock_of_the_file)) {
    refuse(number, errno);
  }
}

OpenedFile OpenChecked(int dir_fd, const char* path, int flags) {
  OpenedFile file;
  file.fd = OpenHost(dir_fd, path, flags | kOpenFlags);
  if (file.fd < 0) {
    file.host_errno = errno;
    return file;
  }
  CheckAndLock(&file, (flags & O_ACCMODE) != O_RDONLY);
  return file;
}

PosixHostFile::PosixHostFile(const OpenedFile& opened, std::string path)
    : fd_(opened.fd), path_(std::move(path)) {
  Hold(opened);
}

PosixHostFile::PosixHostFile(const OpenedFile& opened,
                             std::shared_ptr<const InputDirectory> directory, const char* entry,
                             const ShortName& capitals, std::string_view first_bytes, bool at_end,
                             Closer closer)
    : fd_(opened.fd),
      directory_(std::move(directory)),
      entry_(entry),
      capitals_(capitals),
      first_bytes_(first_bytes),
      at_end_(at_end),
      closer_(std::move(closer)) {
  Hold(opened);
}

std::string PosixHostFile::HostPath() const {
  if (directory_ == nullptr) return path_;
  return entry_ != nullptr ? directory_->PathOf(entry_) : directory_->PathOf(capitals_.ToString());
}

void PosixHostFile::Hold(const OpenedFile& opened) {
  modified_ = Nanoseconds(opened.st.st_mtim);
  if (!opened.locked) return;
  locked_ = true;
  dev_ = opened.st.st_dev;
  ino_ = opened.st.st_ino;
  OwnLocksOfThisProcess().Add(dev_, ino_);
}

PosixHostFile::~PosixHostFile() {
  int fd = Release();
  if (fd < 0) return;
  if (closer_) {
    closer_(fd);
  } else {
    ::close(fd);
  }
}

int PosixHostFile::Release() {
  if (locked_) OwnLocksOfThisProcess().Remove(dev_, ino_);
  locked_ = false;
  return std::exchange(fd_, -1);
}

std::size_t PosixHostFile::Read(char* buffer, std::size_t n) {
  if (first_read_ < first_bytes_.size()) {
    std::size_t count = std::min(n, first_bytes_.size() - first_read_);
    std::memcpy(buffer, first_bytes_.data() + first_read_, count);
    first_read_ += count;
    return count;
  }
  if (at_end_) return 0;
  ssize_t got = reads_.Read(fd_, buffer, n);
  if (got < 0) RaiseFor(HostCall::kRead, errno, HostPath());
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
    RaiseHost(number, HostPath(), errno);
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
    RaiseFor(HostCall::kTruncate, errno, HostPath());
  }
  ::lseek(fd_, 0, SEEK_SET);
}

void PosixHostFile::Prepare(bool output) {
  OpenedFile file;
  file.fd = fd_;
  CheckAndLock(&file, output);
  if (file.fd < 0) {
    fd_ = -1;  // closed
    RaiseHost(file.number, HostPath(), file.host_errno);
  }
  Hold(file);
}

}  // namespace tavlorix
