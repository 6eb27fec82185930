/*
 * Opens through openat, adding O_CLOEXEC to the caller's flags and repeating after EINTR.
 */
#include "platform/posix/host_open.h"

#include <fcntl.h>

#include "platform/posix/host_error.h"

namespace tavlorix {

int OpenHost(int dir_fd, const char* path, int flags, mode_t mode) {
  return RetryInterrupted([&] { return ::openat(dir_fd, path, flags | O_CLOEXEC, mode); });
}

}  // namespace tavlorix
