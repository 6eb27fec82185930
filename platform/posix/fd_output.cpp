/*
 * Writes in a loop, dropping what each call took from the view; an empty string makes no call and
 * succeeds.
 */
#include "platform/posix/fd_output.h"

#include <unistd.h>

#include "platform/posix/host_error.h"

namespace tavlorix {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = RetryInterrupted([&] { return write(fd, bytes.data(), bytes.size()); });
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace tavlorix
