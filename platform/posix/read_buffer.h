// Reads of an open regular file in order, with few requests to the host.
#ifndef TAVLORIX_PLATFORM_READ_BUFFER_H_
#define TAVLORIX_PLATFORM_READ_BUFFER_H_

#include <sys/types.h>

#include <cstddef>
#include <memory>

namespace tavlorix {

// The run reads its input files 512 bytes at a time. The first request of a
// file goes to the host as it is (most files are read with one); from the
// second on, the host is asked for kChunk bytes at once and the requests are
// served from those. The bytes come in the same order either way: only the
// number of host requests differs. A file that grows meanwhile gives its new
// bytes at a later request, as it would.
class ReadBuffer {
 public:
  static constexpr std::size_t kChunk = std::size_t{64} << 10;

  // Up to n bytes of the file of fd into buffer: their number, 0 at the end,
  // or -1 with errno set when the host fails. fd must be the same at every
  // call.
  ssize_t Read(int fd, char* buffer, std::size_t n);

 private:
  std::unique_ptr<char[]> chunk_;
  std::size_t have_ = 0;  // the bytes in chunk_
  std::size_t pos_ = 0;   // the next one to deliver
  bool asked_ = false;    // the first request has been made
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_READ_BUFFER_H_
