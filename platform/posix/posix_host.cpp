/*
 * Ties a run to the process's standard streams and environment. The constructor picks the display
 * first, then decides from its type whether typed keys are echoed.
 */
#include "platform/posix/posix_host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/host_error.h"
#include "platform/posix/host_program.h"
#include "platform/posix/stdout_display.h"
#include "platform/posix/terminal_display.h"

extern char** environ;

namespace tavlorix {
namespace {

// A terminal whose size cannot be had, or that reports 0 by 0, counts as too small.
bool IsLargeTerminal(int fd) {
  winsize size = {};
  if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
  return size.ws_col >= Screen::kColumns && size.ws_row >= TerminalDisplay::kShownRows;
}

}  // namespace

std::unique_ptr<Display> MakeDisplay() {
  if (IsLargeTerminal(STDOUT_FILENO)) return std::make_unique<TerminalDisplay>(STDOUT_FILENO);
  return std::make_unique<StdoutDisplay>();
}

PosixHost::PosixHost() : display_(MakeDisplay()) {
  // Both are needed: an interactive run in a small window gets a StdoutDisplay and keeps its echo.
  if (Interactive() && dynamic_cast<TerminalDisplay*>(display_.get()) != nullptr) {
    echo_.emplace(STDIN_FILENO);
  }
}

// Only the exact upper-case name counts, as on DOS, whose environment names
// are upper case.
std::optional<std::string> PosixHost::ComSpec() {
  constexpr const char kName[] = "COMSPEC=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    // The sizeof counts the closing null, so 8 characters are compared and skipped:
    // COMSPEC=/bin/sh gives /bin/sh, and a bare COMSPEC= gives an empty string, not nothing.
    if (std::strncmp(*entry, kName, sizeof kName - 1) == 0) return *entry + sizeof kName - 1;
  }
  return std::nullopt;
}

void PosixHost::RunProgram(const std::string& path, const std::string& command) {
  RunHostProgram(path, command);
}

bool PosixHost::Interactive() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void PosixHost::WriteStderr(std::string_view bytes) {
  // One write may take only part of the bytes; the rest goes round again.
  while (!bytes.empty()) {
    ssize_t put =
        RetryInterrupted([&] { return ::write(STDERR_FILENO, bytes.data(), bytes.size()); });
    if (put <= 0) return;  // nowhere to say it
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace tavlorix
