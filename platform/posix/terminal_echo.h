// The terminal's echo of typed keys, switched off while a run owns the
// terminal, so that a key typed during the run (or the "^Z" of Ctrl+Z) does
// not land on its screen.
#ifndef TAVLORIX_PLATFORM_TERMINAL_ECHO_H_
#define TAVLORIX_PLATFORM_TERMINAL_ECHO_H_

#include <termios.h>

namespace tavlorix {

class EchoOff {
 public:
  // Switches off the echo of typed keys, of control characters and line ends
  // too, on the terminal of fd.
  // Keys typed ahead stay queued for whatever reads the terminal next. Does
  // nothing when fd is not a terminal, or when this process runs in the
  // background of it (the change would stop the process with SIGTTOU).
  explicit EchoOff(int fd);
  // Puts back the settings exactly as they were found.
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  // Whether the echo was switched off.
  bool active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_TERMINAL_ECHO_H_
