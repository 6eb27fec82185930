// Where the screen is shown. Abstract so that tests can read the screen model
// and the bytes of standard output instead of a terminal.
#ifndef TAVLORIX_PLATFORM_DISPLAY_H_
#define TAVLORIX_PLATFORM_DISPLAY_H_

#include <string_view>

#include "dos/screen.h"

namespace tavlorix {

class Display {
 public:
  virtual ~Display() = default;
  // The run is between two steps (at every stop check), so the screen shows a
  // whole step; it may have changed since the last call. The display may send
  // it now or hold it back for a later call.
  virtual void Update(const Screen& screen) = 0;
  // Sends everything held back and puts the cursor where the screen has it.
  // Called at every wait and at the end of the run.
  virtual void Flush(const Screen& screen) = 0;
  // Bytes written through the process's standard output (the fatal error
  // report and its prompt). A display that mirrors the screen shows them
  // through the screen and ignores this; one that does not writes them out as
  // they are.
  virtual void WriteStdout(std::string_view bytes) = 0;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_DISPLAY_H_
