/*
 * Hands the bytes unchanged to WriteAll, with standard output's descriptor as target.
 */
#include "platform/posix/stdout_display.h"

#include <unistd.h>

#include "platform/posix/fd_output.h"

namespace tavlorix {

void StdoutDisplay::WriteStdout(std::string_view bytes) {
  WriteAll(STDOUT_FILENO, bytes);
}

}  // namespace tavlorix
