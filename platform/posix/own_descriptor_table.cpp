#include "platform/posix/own_descriptor_table.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace tavlorix {

namespace {

#if defined(__linux__) && defined(SYS_close_range) && defined(SYS_pidfd_open) && \
    defined(SYS_pidfd_getfd)
constexpr bool kHostHasCalls = true;
constexpr unsigned kCloseRangeUnshare = 1u << 1;  // CLOSE_RANGE_UNSHARE

int OpenProcess() {
  return static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
}
int CopyOf(int process, int fd) {
  return static_cast<int>(::syscall(SYS_pidfd_getfd, process, fd, 0));
}
bool UnshareAbove(unsigned first) {
  return ::syscall(SYS_close_range, first, ~0u, kCloseRangeUnshare) == 0;
}
#else
constexpr bool kHostHasCalls = false;
int OpenProcess() {
  errno = ENOSYS;
  return -1;
}
int CopyOf(int, int) {
  errno = ENOSYS;
  return -1;
}
bool UnshareAbove(unsigned) {
  return false;
}
#endif

// ThreadSanitizer keeps one record per descriptor number for the whole
// process: one number open in two tables looks to it like one descriptor
// that two threads use in no order. Under it no worker leaves the process's
// table: there the readers' descriptors would count against the run's.
#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerSeesOneTable = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSanitizerSeesOneTable = true;
#else
constexpr bool kSanitizerSeesOneTable = false;
#endif
#else
constexpr bool kSanitizerSeesOneTable = false;
#endif

}  // namespace

// A descriptor of the process, copied into the table it is in: a host that
// refuses either call (an old kernel, a sandbox) refuses it here.
bool CanLeaveProcessDescriptorTable() {
  if (!kHostHasCalls || kSanitizerSeesOneTable) return false;
  int process = OpenProcess();
  if (process < 0) return false;
  int copy = CopyOf(process, process);
  if (copy >= 0) ::close(copy);
  ::close(process);
  return copy >= 0;
}

bool LeaveProcessDescriptorTable() {
  return !kSanitizerSeesOneTable && UnshareAbove(3);
}

RunDescriptorCopies::~RunDescriptorCopies() {
  Clear();
  if (process_ >= 0) ::close(process_);
}

int RunDescriptorCopies::Copy(unsigned slot, int run_fd) {
  if (slot < copies_.size() && copies_[slot] >= 0) return copies_[slot];
  if (process_ < 0 && (process_ = OpenProcess()) < 0) return -1;
  int copy = CopyOf(process_, run_fd);
  if (copy < 0) return -1;
  if (slot >= copies_.size()) copies_.resize(slot + 1, -1);
  copies_[slot] = copy;
  return copy;
}

void RunDescriptorCopies::Clear() {
  for (int& copy : copies_) {
    if (copy >= 0) ::close(copy);
    copy = -1;
  }
}

}  // namespace tavlorix
