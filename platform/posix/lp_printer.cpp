/*
 * Copies output to a print command that runs as a child process. Switching on finds the command,
 * forks it and keeps the write end of a pipe; Write feeds that pipe, and switching off closes it
 * and reaps the child. pipe_ and child_ are separate states: after a failed write the pipe is gone
 * while the child still has to be waited for.
 */
#include "platform/posix/lp_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "platform/posix/child_signals.h"
#include "platform/posix/fd_output.h"
#include "platform/posix/host_error.h"

namespace tavlorix {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  // Directories usually carry execute permission too, so access alone would accept one.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindOnPath(std::string_view path_variable, const std::string& name) {
  while (true) {
    std::size_t colon = path_variable.find(':');
    std::string dir(path_variable.substr(0, colon));
    // An empty entry means the working directory: ":/bin" tries "./lp" first.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path_variable.remove_prefix(colon + 1);
  }
}

// In the child: the pipe becomes standard input, the command's own messages
// on standard output ("request id is ...") are dropped, since standard output
// belongs to the run.
[[noreturn]] void ExecPrintCommand(const std::string& command, int input) {
  ResetSignalsForChild();
  dup2(input, STDIN_FILENO);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  // If the open itself landed on descriptor 1, closing it would undo the redirection.
  if (null > STDOUT_FILENO) close(null);
  char* argv[] = {const_cast<char*>(command.c_str()), nullptr};
  execv(command.c_str(), argv);
  _exit(127);
}

}  // namespace

std::optional<std::string> FindPrintCommand(const char* path_variable) {
  if (path_variable == nullptr) return std::nullopt;
  // The name is the outer loop, so an lp in the last directory wins over an lpr in the first.
  for (const char* name : {"lp", "lpr"}) {
    if (auto found = FindOnPath(path_variable, name)) return found;
  }
  return std::nullopt;
}

LpPrinter::LpPrinter() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_sigpipe_);
}

LpPrinter::~LpPrinter() {
  Stop();
  sigaction(SIGPIPE, &previous_sigpipe_, nullptr);
}

void LpPrinter::Switch(bool on) {
  if (on) {
    Start();
  } else {
    Stop();
  }
}

void LpPrinter::Write(std::string_view bytes) {
  if (pipe_ < 0) return;
  if (!WriteAll(pipe_, bytes)) {
    close(pipe_);
    pipe_ = -1;
  }
}

void LpPrinter::Start() {
  if (child_ >= 0) return;
  std::optional<std::string> command = FindPrintCommand(std::getenv("PATH"));
  if (!command) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  pid_t pid = fork();
  if (pid == 0) ExecPrintCommand(*command, ends[0]);
  // While this process held a read end, writing to an ended command would block on a full pipe
  // instead of failing.
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return;
  }
  child_ = pid;
  pipe_ = ends[1];
}

void LpPrinter::Stop() {
  // Must come before the wait: the command reads until end of input, and both sides would
  // otherwise wait forever.
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  if (child_ < 0) return;
  RetryInterrupted([&] { return waitpid(child_, nullptr, 0); });
  child_ = -1;
}

}  // namespace tavlorix
