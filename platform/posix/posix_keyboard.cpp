#include "platform/posix/posix_keyboard.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tavlorix {
namespace {

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t pause_pressed = 0;
volatile std::sig_atomic_t printer_switched = 0;

// How often the wait for a key looks at the stop record.
constexpr int kPollMilliseconds = 50;

void OnSignal(int signal) {
  if (signal == SIGTSTP) {
    pause_pressed = 1;
  } else if (signal == SIGQUIT) {
    printer_switched = 1;
  } else if (stop_signal == 0) {
    stop_signal = signal;
  }
}

// Reads one byte, giving up when a stop is recorded or the terminal is gone.
// A terminal read in non-canonical mode ends only when it has hung up, and
// that is the sysop's hang-up even before its SIGHUP arrives.
void ReadOneKey() {
  while (stop_signal == 0) {
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, kPollMilliseconds);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    char byte;
    ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0 && stop_signal == 0) stop_signal = SIGHUP;
    return;
  }
}

}  // namespace

PosixKeyboard::PosixKeyboard() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // File operations of the run go on undisturbed by a key.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &action, &previous_[i]);
}

PosixKeyboard::~PosixKeyboard() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous_[i], nullptr);
}

// A signal that arrives just after this answer is taken at the next check, as
// one that arrives just after the Take calls would be.
bool PosixKeyboard::MayHaveKeys() {
  return stop_signal != 0 || pause_pressed != 0 || printer_switched != 0;
}

int PosixKeyboard::TakeStop() {
  int signal = stop_signal;
  stop_signal = 0;
  return signal;
}

bool PosixKeyboard::TakePause() {
  bool pressed = pause_pressed != 0;
  pause_pressed = 0;
  return pressed;
}

bool PosixKeyboard::TakePrinterSwitch() {
  bool switched = printer_switched != 0;
  printer_switched = 0;
  return switched;
}

void PosixKeyboard::DiscardWaiting() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixKeyboard::WaitKey() {
  termios saved;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  ReadOneKey();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void PosixKeyboard::HoldSignalsToTheEnd() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace tavlorix
