/*
 * Sets signals to ignored or default and empties the mask, a state that exec preserves.
 */
#include "platform/posix/child_signals.h"

#include <csignal>
#include <initializer_list>

namespace tavlorix {
namespace {

void SetDisposition(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void ResetSignalsForChild() {
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP}) SetDisposition(signal, SIG_IGN);
  for (int signal : {SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) SetDisposition(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  // Unblocking comes last, so a signal held back until now meets the dispositions set above.
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace tavlorix
