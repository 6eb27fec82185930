// The open host file of the POSIX file system, and the few host calls its
// files share. Private to the platform layer.
#ifndef TAVLORIX_PLATFORM_POSIX_HOST_FILE_H_
#define TAVLORIX_PLATFORM_POSIX_HOST_FILE_H_

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/host_error.h"
#include "platform/posix_file_system.h"
#include "platform/read_buffer.h"

namespace tavlorix {

// Nothing may hang at open (a FIFO without a writer) or take the terminal.
inline constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// name in the host directory dir.
std::string JoinPath(const std::string& dir, std::string_view name);

int OpenRetrying(const std::string& path, int flags, mode_t mode);

// path is what the call was made for.
[[noreturn]] void RaiseFor(HostCall call, int error, const std::string& path);

// PosixFileSystem::GiveBack, through freer when there is one.
void FreeThrough(const PosixFileSystem::Freer& freer, int fd, off_t length);

class PosixHostFile : public HostFile {
 public:
  PosixHostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixHostFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixHostFile(const PosixHostFile&) = delete;
  PosixHostFile& operator=(const PosixHostFile&) = delete;

  std::size_t Read(char* buffer, std::size_t n) override;
  std::size_t Write(const char* buffer, std::size_t n) override;
  void Truncate() override;
  std::string HostPath() const override { return path_; }

  // Refuses anything but a regular file (and a read-only one for output) and
  // takes the lock. The open file itself is asked, not its directory's
  // listing: the entry may have been replaced since (by a FIFO, a directory).
  void Prepare(bool output);
  // The descriptor, which the caller closes from now on.
  int Release() { return std::exchange(fd_, -1); }
  // The descriptor, for the host calls the other files of the layer make.
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string path_;
  ReadBuffer reads_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_HOST_FILE_H_
