// The signal state a program started by the run begins with.
#ifndef TAVLORIX_PLATFORM_CHILD_SIGNALS_H_
#define TAVLORIX_PLATFORM_CHILD_SIGNALS_H_

namespace tavlorix {

// Called in a forked child before exec (async-signal-safe). The keyboard's
// signals SIGINT, SIGQUIT and SIGTSTP are ignored, since the keys belong to
// the run and a stop lets the child finish; SIGTERM, SIGHUP and SIGPIPE,
// which the run handles or ignores, go back to their default; no signal is
// blocked.
void ResetSignalsForChild();

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_CHILD_SIGNALS_H_
