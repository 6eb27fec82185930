#include "platform/posix/host_path_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "platform/posix/host_error.h"
#include "platform/posix/posix_host_file.h"

namespace tavlorix {
namespace {

// The bytes of a new file, put in place at the commit: a file that the
// tosser finds under its name is whole.
class NewHostFile : public PosixHostFile {
 public:
  NewHostFile(int fd, std::string path, std::string temporary)
      : PosixHostFile(fd, temporary), path_(std::move(path)), temporary_(std::move(temporary)) {}
  ~NewHostFile() override {
    if (!committed_) ::unlink(temporary_.c_str());
  }

  // Synced before it takes its name, so that a crash leaves the whole file
  // or none under it.
  void Commit() override {
    if (RetryInterrupted([&] { return ::fsync(fd()); }) < 0) {
      int error = errno;
      bool full = error == ENOSPC || error == EDQUOT;
      RaiseHost(full ? kDiskFull : kDeviceIoError, temporary_, error);
    }
    // A link, not a rename: a file that took the name meanwhile stays.
    if (::link(temporary_.c_str(), path_.c_str()) < 0) RaiseFor(HostCall::kRename, errno, path_);
    ::unlink(temporary_.c_str());
    committed_ = true;
  }

 private:
  std::string path_;
  std::string temporary_;
  bool committed_ = false;
};

}  // namespace

std::string NewFileTemporary(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + "." + path.substr(start) + ".tavlorix";
}

std::string ReadWholeHostFile(const std::string& path) {
  int fd = OpenRetrying(path, O_RDONLY | kOpenFlags, 0);
  if (fd < 0) RaiseFor(HostCall::kOpenInput, errno, path);
  PosixHostFile file(fd, path);
  struct stat st;
  if (::fstat(fd, &st) < 0) RaiseFor(HostCall::kOpenInput, errno, path);
  if (!S_ISREG(st.st_mode)) {
    RaiseHost(kPathFileAccessError, path, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  }
  // No wait for a writer that is not there.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string bytes;
  char buffer[64 << 10];
  while (std::size_t got = file.Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

std::unique_ptr<HostFile> MakeNewHostFile(const std::string& path) {
  std::string temporary = NewFileTemporary(path);
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int fd = OpenRetrying(temporary, flags, 0666);
  if (fd < 0) RaiseFor(HostCall::kOpenOutput, errno, temporary);
  return std::make_unique<NewHostFile>(fd, path, temporary);
}

bool HostEntryIsThere(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

WriteRefusal ProbeNewFileIn(const std::string& directory) {
  struct stat st;
  if (::stat(directory.c_str(), &st) < 0) return WriteRefusal::kNoDirectory;
  if (!S_ISDIR(st.st_mode)) return WriteRefusal::kNotAFile;
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) < 0) {
    return WriteRefusal::kDirectory;
  }
  return WriteRefusal::kNone;
}

}  // namespace tavlorix
