#include "platform/posix/host_error.h"

#include "common/error.h"

namespace tavlorix {

namespace {

bool IsMissing(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// What DOS reports as an access error when a file cannot be opened or deleted.
bool IsRefusal(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EISDIR || error == ENXIO ||
         error == ENODEV || error == ETXTBSY;
}

// A lock of another process on the file.
bool IsLockConflict(int error) {
  return error == EAGAIN || error == EACCES;
}

bool IsDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

// A directory on the way that is not there, that may not be read, or any
// other failure.
int FindError(int error, int missing, int refused, int other) {
  if (IsMissing(error)) return missing;
  if (error == EACCES || error == EPERM) return refused;
  return other;
}

// A directory of the name missing is a missing path for both opens; the
// entry itself missing only for a file to read.
int OpenError(int error, int missing, int other) {
  if (error == ENOTDIR) return kPathNotFound;
  if (error == ENOENT) return missing;
  if (error == EAGAIN || error == EWOULDBLOCK) return kPermissionDenied;
  if (IsRefusal(error)) return kPathFileAccessError;
  return other;
}

}  // namespace

int HostError(HostCall call, int host_errno) {
  switch (call) {
    case HostCall::kFindInput:
      return FindError(host_errno, kPathNotFound, kPathFileAccessError, kFileNotFound);
    case HostCall::kFindOutput:
      return FindError(host_errno, kPathNotFound, kPathFileAccessError, kTooManyFiles);
    case HostCall::kFindDelete:
      return FindError(host_errno, kFileNotFound, kPathFileAccessError, kFileNotFound);
    case HostCall::kFindListed:
      return kPathNotFound;
    case HostCall::kOpenInput:
      return OpenError(host_errno, kFileNotFound, kFileNotFound);
    case HostCall::kOpenOutput:
      return OpenError(host_errno, kPathNotFound, kTooManyFiles);
    case HostCall::kRead:
      return kDeviceIoError;
    case HostCall::kWrite:
      if (IsDiskFull(host_errno)) return 0;
      return IsLockConflict(host_errno) ? kPermissionDenied : kPathFileAccessError;
    case HostCall::kTruncate:
      return IsLockConflict(host_errno) ? kPermissionDenied : kPathFileAccessError;
    case HostCall::kLock:
      return IsLockConflict(host_errno) ? kPermissionDenied : 0;
    case HostCall::kUnlink:
      return IsRefusal(host_errno) || host_errno == EBUSY ? kPathFileAccessError : kFileNotFound;
    case HostCall::kStatDelete:
      return kFileNotFound;
    case HostCall::kCutSpace:
    case HostCall::kRename:
      return kPathFileAccessError;
    case HostCall::kStartProgram:
      return host_errno == EAGAIN || host_errno == ENOMEM ? kOutOfMemory : kIllegalFunctionCall;
  }
  return kFileNotFound;
}

}  // namespace tavlorix
