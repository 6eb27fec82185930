// The host of a real run: drive C: on the POSIX file system (with its
// read-ahead on the CPUs the process may use), the terminal or
// standard output as the display, the keyboard's signals, the `lp` printer and
// the command interpreter that COMSPEC names. While the run owns the terminal
// (the screen is mirrored on it and standard input is a terminal too), typed
// keys are not echoed; the terminal's settings come back when the host goes.
#ifndef TAVLORIX_PLATFORM_POSIX_HOST_H_
#define TAVLORIX_PLATFORM_POSIX_HOST_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/posix/lp_printer.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/terminal_echo.h"

namespace tavlorix {

// A TerminalDisplay on standard output when it is a terminal of at least 80
// columns and 24 rows, else a StdoutDisplay.
std::unique_ptr<Display> MakeDisplay();

class PosixHost : public Host {
 public:
  PosixHost();

  FileSystem& files() override { return files_; }
  Display& display() override { return *display_; }
  Keyboard& keyboard() override { return keyboard_; }
  Printer& printer() override { return printer_; }
  std::optional<std::string> ComSpec() override;
  void RunProgram(const std::string& path, const std::string& command) override;
  bool Interactive() override;
  void WriteStderr(std::string_view bytes) override;
  void RunInParallel(std::size_t count, const RangeJob& job) override {
    files_.RunInParallel(count, job);
  }

 private:
  // First, so that its handlers of the stop signals stay until the file
  // system has ended all it does on other threads: a stop that comes after
  // the run is done only asks it to stop, and the run still ends as it was
  // to end.
  PosixKeyboard keyboard_;
  PosixFileSystem files_{PosixFileSystem::ReadAheadMode::kOn};
  std::unique_ptr<Display> display_;
  LpPrinter printer_;
  // Last, so that the settings come back while the keyboard still turns a
  // SIGTERM or SIGHUP into a stop request.
  std::optional<EchoOff> echo_;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_POSIX_HOST_H_
