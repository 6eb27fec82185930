// The open host file of the POSIX file system, and the few host calls its
// files share. Private to the platform layer.
#ifndef TAVLORIX_PLATFORM_POSIX_HOST_FILE_H_
#define TAVLORIX_PLATFORM_POSIX_HOST_FILE_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/posix/host_error.h"
#include "platform/posix/input_directories.h"
#include "platform/posix/read_buffer.h"

namespace tavlorix {

// Nothing may hang at open (a FIFO without a writer) or take the terminal.
inline constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// name in the host directory dir.
std::string JoinPath(const std::string& dir, std::string_view name);

int OpenRetrying(const std::string& path, int flags, mode_t mode);

// path is what the call was made for.
[[noreturn]] void RaiseFor(HostCall call, int error, const std::string& path);

// The lock of an open file, taken by the open file itself where the host
// can (an open file description's lock), so that closing another
// descriptor of the same file never drops it; a process's lock where the
// host has no such locks. Shared for input, exclusive for output, never
// waited for. A conflict with a lock that a file of this process holds (the
// bulletin, read as a block file while the run replaces it) is no conflict:
// the process's own lock already keeps the others away, and the file is
// used without one of its own, as a process's lock would have let it.
// Returns 0, or the error number of the refusal (0 as well where the host
// has no record locks). *held: whether the file holds a lock of its own now;
// *of_the_file (when given): whether that lock is the open file's (an open
// file description's), which no other descriptor's close drops.
int LockOpenFile(int fd, const struct stat& st, bool output, bool* held,
                 bool* of_the_file = nullptr);

// When a file's content last changed, in nanoseconds since the epoch.
inline std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// What the one open path gives: the open file, the lock it holds, and the
// error number and host reason when it is refused (fd -1 then).
struct OpenedFile {
  int fd = -1;
  struct stat st = {};
  bool locked = false;
  bool lock_of_the_file = false;  // the lock is the open file's, not the process's
  int number = 0;
  int host_errno = 0;
};
// Opens path from dir_fd (AT_FDCWD: path alone) with the flags of every open
// of the layer and flags (O_RDONLY or O_WRONLY), then CheckAndLock.
OpenedFile OpenChecked(int dir_fd, const char* path, int flags);
// Refuses anything but a regular file (and a read-only one for output) and
// takes the lock. The open file itself is asked, not its directory's
// listing: the entry may have been replaced since (by a FIFO, a directory).
// A refused file is closed (fd -1). A failed open gives number 0 and its
// errno in host_errno.
void CheckAndLock(OpenedFile* file, bool output);

// An open host file. It may start with bytes already read from it (by the
// read-ahead), which it gives first; where those reached the end, it does
// not ask the host again. closer, when set, takes the descriptor at the
// close instead of closing it.
class PosixHostFile : public HostFile {
 public:
  using Closer = std::function<void(int fd)>;
  // A file opened and not checked yet: see Prepare.
  PosixHostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Takes the open file over, its lock too.
  PosixHostFile(const OpenedFile& opened, std::string path);
  // A file read ahead from directory under the host name entry (a name of
  // its table, or for a directory without one nullptr and the capitals of
  // capitals), whose path is made only when asked for: most files read
  // ahead fail at nothing.
  PosixHostFile(const OpenedFile& opened, std::shared_ptr<const InputDirectory> directory,
                const char* entry, const ShortName& capitals, std::string_view first_bytes,
                bool at_end, Closer closer);
  ~PosixHostFile() override;
  PosixHostFile(const PosixHostFile&) = delete;
  PosixHostFile& operator=(const PosixHostFile&) = delete;

  std::size_t Read(char* buffer, std::size_t n) override;
  std::size_t Write(const char* buffer, std::size_t n) override;
  void Truncate() override;
  std::string HostPath() const override;
  std::int64_t Modified() const override { return modified_; }

  // CheckAndLock of the file, raising its refusal.
  void Prepare(bool output);
  // The descriptor, which the caller closes from now on; its lock no longer
  // counts as this process's.
  int Release();
  // The descriptor, for the host calls the other files of the layer make.
  int fd() const { return fd_; }
  bool InPlaceUnstaged() const override { return in_place_unstaged_; }
  void MarkInPlaceUnstaged() { in_place_unstaged_ = true; }

 private:
  void Hold(const OpenedFile& opened);

  int fd_;
  std::string path_;
  // For a file read ahead, where path_ is empty: its directory, and its
  // name there, the table's (which the directory keeps) or the capitals.
  std::shared_ptr<const InputDirectory> directory_;
  const char* entry_ = nullptr;
  ShortName capitals_;
  ReadBuffer reads_;
  std::string first_bytes_;     // read by a worker before the run's open
  std::size_t first_read_ = 0;  // of first_bytes_, given to the run
  bool at_end_ = false;
  bool in_place_unstaged_ = false;
  Closer closer_;
  // The file whose lock it holds, counted among this process's.
  bool locked_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::int64_t modified_ = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_HOST_FILE_H_
