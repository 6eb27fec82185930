// The printer copy on a POSIX host: the host's `lp` command, or else `lpr`,
// found on PATH and fed through a pipe to its standard input.
#ifndef TAVLORIX_PLATFORM_LP_PRINTER_H_
#define TAVLORIX_PLATFORM_LP_PRINTER_H_

#include <sys/types.h>

#include <csignal>
#include <optional>
#include <string>

#include "platform/printer.h"

namespace tavlorix {

// The first of "lp" and "lpr" that an entry of path_variable (a PATH value)
// holds as an executable file, as a host path.
std::optional<std::string> FindPrintCommand(const char* path_variable);

class LpPrinter : public Printer {
 public:
  // SIGPIPE is ignored while the printer exists, so that a print command that
  // ends early cannot end the run; the destructor puts the previous handling
  // back after switching off.
  LpPrinter();
  ~LpPrinter() override;
  LpPrinter(const LpPrinter&) = delete;
  LpPrinter& operator=(const LpPrinter&) = delete;

  // On: starts the print command found on PATH at that moment (nothing
  // happens without one). Off: closes its input and waits for it to end.
  void Switch(bool on) override;
  // Goes to the print command while one runs; a command that has stopped
  // reading is no longer written to.
  void Write(std::string_view bytes) override;

 private:
  void Start();
  void Stop();

  int pipe_ = -1;
  pid_t child_ = -1;
  struct sigaction previous_sigpipe_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_LP_PRINTER_H_
