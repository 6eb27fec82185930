// The display for a standard output that is not a terminal of at least 80 x 24
// (redirected, as under cron, or a smaller window): the screen is not shown,
// and the bytes written through standard output go out exactly as they are.
#ifndef TAVLORIX_PLATFORM_STDOUT_DISPLAY_H_
#define TAVLORIX_PLATFORM_STDOUT_DISPLAY_H_

#include "platform/display.h"

namespace tavlorix {

class StdoutDisplay : public Display {
 public:
  void Update(const Screen&) override {}
  void Flush(const Screen&) override {}
  // Writes bytes to file descriptor 1. A refused write is not reported: the
  // run has nowhere else to tell.
  void WriteStdout(std::string_view bytes) override;
};

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_STDOUT_DISPLAY_H_
