// The keyboard of a POSIX host: the run's keys arrive as signals, whose
// handlers only record them (SIGINT, SIGTERM, SIGHUP: a stop; SIGTSTP: Pause;
// SIGQUIT: the printer switch). The terminal is read only by WaitKey, so keys
// typed ahead stay for whatever runs next.
#ifndef TAVLORIX_PLATFORM_POSIX_KEYBOARD_H_
#define TAVLORIX_PLATFORM_POSIX_KEYBOARD_H_

#include <csignal>
#include <iterator>

#include "platform/keyboard.h"

namespace tavlorix {

class PosixKeyboard : public Keyboard {
 public:
  // Installs the handlers of the five signals; the destructor puts the
  // previous ones back. The records are the process's, so only one keyboard
  // should exist at a time.
  PosixKeyboard();
  ~PosixKeyboard() override;
  PosixKeyboard(const PosixKeyboard&) = delete;
  PosixKeyboard& operator=(const PosixKeyboard&) = delete;

  bool MayHaveKeys() override;
  // The first stop signal recorded since the last call, or 0.
  int TakeStop() override;
  bool TakePause() override;
  bool TakePrinterSwitch() override;
  // Flushes the terminal's input queue when standard input is a terminal.
  void DiscardWaiting() override;
  // Reads one byte from the terminal on standard input in non-canonical mode
  // without echo and restores the terminal's settings after, also when a stop
  // ends the wait early.
  void WaitKey() override;

  // The run is over: the process keeps the keys' signals from now on, to
  // the end. A stop then has nothing left to stop and is never delivered, so
  // the process ends with the run's status whenever it comes.
  static void HoldSignalsToTheEnd();

  // The signals whose handlers the keyboard installs.
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGQUIT};

 private:
  struct sigaction previous_[std::size(kSignals)];
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_KEYBOARD_H_
