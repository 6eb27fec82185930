/*
 * Checks how a failed host call's errno becomes an error number, and how a call broken off by a
 * signal is repeated. One parameterised test body serves all the tables below: a row pairs a kind
 * of call with an errno, because the same errno can give different numbers for different calls.
 * ENOENT, for example, gives kFileNotFound when an input is opened but kPathNotFound when an
 * output is. The retry test makes no host call either; its callables set errno themselves.
 */
#include "platform/posix/host_error.h"

#include <gtest/gtest.h>

#include <ostream>

#include "common/error.h"
#include "testing/case_name.h"

namespace tavlorix {
namespace {

// One row of a table, filled in by position. A new field belongs at the end, or the existing rows
// shift. host_errno and number are both int, so a row with the two swapped still compiles and only
// fails when it runs.
struct HostErrorCase {
  // Must differ within one INSTANTIATE block only: InputMissing stands under both Find and Open,
  // where the block's prefix keeps the two tests apart.
  const char* name;
  HostCall call;
  int host_errno;
  int number;  // 0: no error (unlocked, or fewer bytes stored)
};

class HostErrorTest : public testing::TestWithParam<HostErrorCase> {};

TEST_P(HostErrorTest, GivesTheDosNumber) {
  // The errno goes in as an argument, so a case needs no real failure on the host and leaves
  // nothing behind for the next one.
  EXPECT_EQ(HostError(GetParam().call, GetParam().host_errno), GetParam().number);
}

using C = HostErrorCase;
using H = HostCall;

// On the way to a file: a directory not there, not to be read, or any other failure.
INSTANTIATE_TEST_SUITE_P(
    Find, HostErrorTest,
    testing::Values(C{"InputMissing", H::kFindInput, ENOENT, kPathNotFound},
                    C{"InputNotADirectory", H::kFindInput, ENOTDIR, kPathNotFound},
                    C{"InputLoop", H::kFindInput, ELOOP, kPathNotFound},
                    C{"InputRefused", H::kFindInput, EACCES, kPathFileAccessError},
                    C{"InputNotPermitted", H::kFindInput, EPERM, kPathFileAccessError},
                    C{"InputOther", H::kFindInput, EIO, kFileNotFound},
                    C{"OutputMissing", H::kFindOutput, ENOENT, kPathNotFound},
                    C{"OutputRefused", H::kFindOutput, EACCES, kPathFileAccessError},
                    C{"OutputOther", H::kFindOutput, EMFILE, kTooManyFiles},
                    C{"DeleteMissing", H::kFindDelete, ENOENT, kFileNotFound},
                    C{"DeleteLoop", H::kFindDelete, ELOOP, kFileNotFound},
                    C{"DeleteRefused", H::kFindDelete, EPERM, kPathFileAccessError},
                    C{"DeleteOther", H::kFindDelete, EIO, kFileNotFound},
                    C{"ListedMissing", H::kFindListed, ENOENT, kPathNotFound},
                    C{"ListedRefused", H::kFindListed, EACCES, kPathNotFound},
                    C{"ListedOther", H::kFindListed, EIO, kPathNotFound}),
    CaseName());

// A missing entry is a missing file to read but a missing path to write; a
// link loop is neither.
INSTANTIATE_TEST_SUITE_P(
    Open, HostErrorTest,
    testing::Values(C{"InputMissing", H::kOpenInput, ENOENT, kFileNotFound},
                    C{"InputNotADirectory", H::kOpenInput, ENOTDIR, kPathNotFound},
                    C{"InputLoop", H::kOpenInput, ELOOP, kFileNotFound},
                    C{"InputLocked", H::kOpenInput, EWOULDBLOCK, kPermissionDenied},
                    C{"InputRefused", H::kOpenInput, EACCES, kPathFileAccessError},
                    C{"InputNotPermitted", H::kOpenInput, EPERM, kPathFileAccessError},
                    C{"InputDirectory", H::kOpenInput, EISDIR, kPathFileAccessError},
                    C{"InputNoDevice", H::kOpenInput, ENXIO, kPathFileAccessError},
                    C{"InputDeviceType", H::kOpenInput, ENODEV, kPathFileAccessError},
                    C{"InputTooManyOpen", H::kOpenInput, EMFILE, kFileNotFound},
                    C{"OutputMissing", H::kOpenOutput, ENOENT, kPathNotFound},
                    C{"OutputNotADirectory", H::kOpenOutput, ENOTDIR, kPathNotFound},
                    C{"OutputLoop", H::kOpenOutput, ELOOP, kTooManyFiles},
                    C{"OutputLocked", H::kOpenOutput, EAGAIN, kPermissionDenied},
                    C{"OutputReadOnlyDisk", H::kOpenOutput, EROFS, kPathFileAccessError},
                    C{"OutputProgramRunning", H::kOpenOutput, ETXTBSY, kPathFileAccessError},
                    C{"OutputTooManyOpen", H::kOpenOutput, EMFILE, kTooManyFiles},
                    C{"OutputDiskFull", H::kOpenOutput, ENOSPC, kTooManyFiles}),
    CaseName());

// A full disk or file size limit is a short write, reported by the caller; a
// truncation knows no such case.
INSTANTIATE_TEST_SUITE_P(
    OpenFile, HostErrorTest,
    testing::Values(C{"WriteDiskFull", H::kWrite, ENOSPC, 0}, C{"WriteQuota", H::kWrite, EDQUOT, 0},
                    C{"WriteFileTooBig", H::kWrite, EFBIG, 0},
                    C{"WriteLocked", H::kWrite, EAGAIN, kPermissionDenied},
                    C{"WriteRefused", H::kWrite, EACCES, kPermissionDenied},
                    C{"WriteOther", H::kWrite, EIO, kPathFileAccessError},
                    C{"TruncateLocked", H::kTruncate, EAGAIN, kPermissionDenied},
                    C{"TruncateRefused", H::kTruncate, EACCES, kPermissionDenied},
                    C{"TruncateFileTooBig", H::kTruncate, EFBIG, kPathFileAccessError},
                    C{"TruncateOther", H::kTruncate, EIO, kPathFileAccessError},
                    C{"LockHeld", H::kLock, EAGAIN, kPermissionDenied},
                    C{"LockHeldRefused", H::kLock, EACCES, kPermissionDenied},
                    C{"LockNotSupported", H::kLock, ENOLCK, 0},
                    C{"LockNotForThisFile", H::kLock, EINVAL, 0}),
    CaseName());

// An unlink that is refused (EACCES, EROFS, EBUSY) is told apart from one that finds nothing,
// while a refused stat before a deletion counts as a file not found. For a program start, EAGAIN
// and ENOMEM mean a lack of processes or memory; the other rows end as kIllegalFunctionCall, the
// two outcomes RunHostProgram promises its callers.
INSTANTIATE_TEST_SUITE_P(
    Other, HostErrorTest,
    testing::Values(C{"UnlinkRefused", H::kUnlink, EACCES, kPathFileAccessError},
                    C{"UnlinkReadOnlyDisk", H::kUnlink, EROFS, kPathFileAccessError},
                    C{"UnlinkBusy", H::kUnlink, EBUSY, kPathFileAccessError},
                    C{"UnlinkMissing", H::kUnlink, ENOENT, kFileNotFound},
                    C{"UnlinkOther", H::kUnlink, EIO, kFileNotFound},
                    C{"ReadFailed", H::kRead, EIO, kDeviceIoError},
                    C{"ReadOfADirectory", H::kRead, EISDIR, kDeviceIoError},
                    C{"StatForDeleteRefused", H::kStatDelete, EACCES, kFileNotFound},
                    C{"CutSpaceRefused", H::kCutSpace, EIO, kPathFileAccessError},
                    C{"RenameRefused", H::kRename, EACCES, kPathFileAccessError},
                    C{"RenameBusy", H::kRename, EBUSY, kPathFileAccessError},
                    C{"StartNoProcesses", H::kStartProgram, EAGAIN, kOutOfMemory},
                    C{"StartNoMemory", H::kStartProgram, ENOMEM, kOutOfMemory},
                    C{"StartMissing", H::kStartProgram, ENOENT, kIllegalFunctionCall},
                    C{"StartNotExecutable", H::kStartProgram, EACCES, kIllegalFunctionCall},
                    C{"StartNoFormat", H::kStartProgram, ENOEXEC, kIllegalFunctionCall}),
    CaseName());

// A call that a signal interrupts twice, then ends as given.
struct Interrupted {
  // Counts the interrupted calls too, so a run to the end leaves 3 here: two with EINTR and the
  // one that counts.
  int calls = 0;
  // Returned from the third call on; -1 makes that call a failure, and last_errno then gives the
  // reason.
  int last_result;
  int last_errno;
  int operator()() {
    ++calls;
    // errno is set on a success as well, so a retry has to go by the result together with errno.
    // With {0, 7, 0} the calls give -1 and EINTR, -1 and EINTR, then 7 and errno 0.
    errno = calls <= 2 ? EINTR : last_errno;
    return calls <= 2 ? -1 : last_result;
  }
};

// Covers the three ways out of the loop: success after interruptions, another failure after
// interruptions, and another failure at once.
TEST(RetryInterruptedTest, RetriesOnlyWhileInterrupted) {
  Interrupted succeeds{0, 7, 0};
  // The lambda holds the object by reference, so the count checked below is this object's, however
  // RetryInterrupted takes its callable.
  EXPECT_EQ(RetryInterrupted([&] { return succeeds(); }), 7);
  EXPECT_EQ(succeeds.calls, 3);

  // The last result is -1 just like the interrupted ones. Only errno tells them apart, so a loop
  // that looked at the result alone would never end here.
  Interrupted fails{0, -1, EACCES};
  EXPECT_EQ(RetryInterrupted([&] { return fails(); }), -1);
  EXPECT_EQ(fails.calls, 3);
  // Callers read errno after the retry to choose the number they raise, so the last call's value
  // has to come through unchanged.
  EXPECT_EQ(errno, EACCES);

  // No EINTR at all: a single call has to be enough, since repeating an operation that failed for
  // another reason could hide the failure or do its work twice.
  int calls = 0;
  auto refused = [&] {
    ++calls;
    errno = EIO;
    return -1;
  };
  EXPECT_EQ(RetryInterrupted(refused), -1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(errno, EIO);
}

}  // namespace
}  // namespace tavlorix
