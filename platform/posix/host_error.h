// How a host call that failed becomes a DOS error number, and the retry of a
// call that a signal interrupted: the one place of the POSIX layer where errno
// decides what a failure is.
#ifndef TAVLORIX_PLATFORM_HOST_ERROR_H_
#define TAVLORIX_PLATFORM_HOST_ERROR_H_

#include <cerrno>

namespace tavlorix {

// What the failed host call was doing.
enum class HostCall {
  kFindInput,     // reading the directories on the way to a file to read
  kFindOutput,    // ... to a file to write
  kFindDelete,    // ... to a file to delete
  kFindListed,    // ... to a directory to list or to match names in
  kOpenInput,     // opening a file to read
  kOpenOutput,    // opening or creating a file to write
  kRead,          // reading an open file
  kWrite,         // writing to an open file
  kTruncate,      // cutting an open file to zero length
  kLock,          // taking a record lock on an open file
  kUnlink,        // deleting a file
  kStatDelete,    // asking for the type of a file to delete
  kCutSpace,      // cutting the space a replacement set aside off again
  kRename,        // putting a replacement in the place of its file
  kStartProgram,  // the pipe, fork or exec that start a host program
};

// The error number of a call that failed with host_errno. 0 where the failure
// is no error: a lock that the host cannot take at all (the file stays
// unlocked), a write that stopped at a full disk or a file size limit (the
// caller reports fewer bytes stored).
int HostError(HostCall call, int host_errno);

// Makes call again while it fails with EINTR; its last result, with errno as
// that call left it. call returns a negative value on failure.
template <typename Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_HOST_ERROR_H_
