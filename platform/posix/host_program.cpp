#include "platform/posix/host_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "common/error.h"
#include "platform/posix/child_signals.h"
#include "platform/posix/host_error.h"

namespace tavlorix {
namespace {

// In the child: the reason of a failed exec goes back through report, which
// the exec closes when it succeeds.
[[noreturn]] void ExecProgram(char* const argv[], int report) {
  ResetSignalsForChild();
  execv(argv[0], argv);
  int error = errno;
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// The errno of the child's failed exec, or 0 when the exec succeeded.
int ReadExecFailure(int report) {
  int error = 0;
  ssize_t got = RetryInterrupted([&] { return read(report, &error, sizeof error); });
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void WaitFor(pid_t pid) {
  RetryInterrupted([&] { return waitpid(pid, nullptr, 0); });
}

}  // namespace

void RunHostProgram(const std::string& path, const std::string& command) {
  std::string switch_c = "/C";
  char* const argv[] = {const_cast<char*>(path.c_str()), switch_c.data(),
                        const_cast<char*>(command.c_str()), nullptr};
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) Raise(HostError(HostCall::kStartProgram, errno));
  pid_t pid = fork();
  if (pid == 0) ExecProgram(argv, report[1]);
  int fork_error = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    Raise(HostError(HostCall::kStartProgram, fork_error));
  }
  int exec_error = ReadExecFailure(report[0]);
  close(report[0]);
  WaitFor(pid);
  if (exec_error != 0) Raise(HostError(HostCall::kStartProgram, exec_error));
}

}  // namespace tavlorix
