#include "platform/posix/terminal_echo.h"

#include <unistd.h>

namespace tavlorix {
namespace {

// A terminal that is not this process's controlling terminal has no
// foreground to be outside of.
bool InBackground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground >= 0 && foreground != getpgrp();
}

}  // namespace

EchoOff::EchoOff(int fd) : fd_(fd) {
  if (!isatty(fd_) || InBackground(fd_) || tcgetattr(fd_, &saved_) != 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOCTL | ECHONL);
  // TCSANOW: the keys already typed are not flushed.
  active_ = tcsetattr(fd_, TCSANOW, &quiet) == 0;
}

EchoOff::~EchoOff() {
  if (active_) tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace tavlorix
