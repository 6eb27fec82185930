// The one open of the POSIX layer: every file and directory it opens, for
// the run or on a worker, is opened here. Private to the POSIX layer.
#ifndef TAVLORIX_PLATFORM_POSIX_HOST_OPEN_H_
#define TAVLORIX_PLATFORM_POSIX_HOST_OPEN_H_

#include <fcntl.h>
#include <sys/types.h>

namespace tavlorix {

// Opens path from the directory dir_fd (AT_FDCWD: the working directory, or
// path alone when it is absolute) with flags and, for a file made, mode;
// never inherited by a program the run starts (O_CLOEXEC). Retried while a
// signal interrupts it. Returns the descriptor, or -1 with errno set. May
// be called from any thread.
int OpenHost(int dir_fd, const char* path, int flags, mode_t mode = 0);

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_HOST_OPEN_H_
