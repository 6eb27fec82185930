/*
 * Serves what is left of the chunk first, and goes to the host only once pos_ has caught up with
 * have_.
 */
#include "platform/posix/read_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/host_error.h"

namespace tavlorix {

ssize_t ReadBuffer::Read(int fd, char* buffer, std::size_t n) {
  if (pos_ == have_) {
    if (!asked_ || n >= kChunk) {
      asked_ = true;
      return RetryInterrupted([&] { return ::read(fd, buffer, n); });
    }
    if (chunk_ == nullptr) chunk_ = std::make_unique_for_overwrite<char[]>(kChunk);
    ssize_t got = RetryInterrupted([&] { return ::read(fd, chunk_.get(), kChunk); });
    // pos_ and have_ stay equal here, so after an end or a failure the next call asks the host
    // again.
    if (got <= 0) return got;
    have_ = static_cast<std::size_t>(got);
    pos_ = 0;
  }
  std::size_t count = std::min(n, have_ - pos_);
  std::memcpy(buffer, chunk_.get() + pos_, count);
  pos_ += count;
  return static_cast<ssize_t>(count);
}

}  // namespace tavlorix
