// Everything a run needs of the host, behind one interface, so that the
// stages never touch the operating system and tests can replace any part.
#ifndef TAVLORIX_PLATFORM_HOST_H_
#define TAVLORIX_PLATFORM_HOST_H_

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/printer.h"

namespace tavlorix {

class Host {
 public:
  virtual ~Host() = default;
  virtual FileSystem& files() = 0;
  virtual Display& display() = 0;
  virtual Keyboard& keyboard() = 0;
  virtual Printer& printer() = 0;
  // The value of the environment entry that begins with exactly "COMSPEC=".
  virtual std::optional<std::string> ComSpec() = 0;
  // Starts the host program at path, without a shell, with the two arguments
  // "/C" and command; it inherits the environment, the working directory and
  // the terminal, ignores the keyboard's signals, and is waited for. Raises
  // kIllegalFunctionCall when it cannot be executed, kOutOfMemory when the
  // start is refused for lack of memory or processes.
  virtual void RunProgram(const std::string& path, const std::string& command) = 0;
  // Whether standard input and standard output are both terminals.
  virtual bool Interactive() = 0;
  // Writes bytes to the process's standard error as they are.
  virtual void WriteStderr(std::string_view bytes) = 0;
  // The time of day, which --expand's dates are taken from.
  virtual std::time_t Now() { return std::time(nullptr); }
  // Runs job(first, last) over ranges that together cover 0 to count once,
  // in any order, on threads of the host's and on the caller's while the
  // call lasts, and returns when all have run. Called from the run's thread;
  // job must not call the host or its file system. A job that raises ends
  // the batch: no range is begun after it, and its failure is raised here
  // once no job runs any more. A host without threads of its own runs
  // job(0, count).
  using RangeJob = std::function<void(std::size_t first, std::size_t last)>;
  virtual void RunInParallel(std::size_t count, const RangeJob& job) {
    if (count > 0) job(0, count);
  }
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_HOST_H_
