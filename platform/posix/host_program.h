// Starting a host program and waiting for it: how the run has its command
// interpreter (named by COMSPEC) write the listing.
#ifndef TAVLORIX_PLATFORM_HOST_PROGRAM_H_
#define TAVLORIX_PLATFORM_HOST_PROGRAM_H_

#include <string>

namespace tavlorix {

// Starts the program at path as it stands (no shell, no PATH search) with
// the arguments "/C" and command, and waits for it to end; its exit status is
// not looked at. It inherits the environment, the working directory and the
// terminal, and ignores the keyboard's signals (see child_signals.h).
// Raises kOutOfMemory when the host refuses the start for lack of memory or
// processes, kIllegalFunctionCall when the program cannot be executed for any
// other reason.
void RunHostProgram(const std::string& path, const std::string& command);

}  // namespace tavlorix

#endif  // TAVLORIX_PLATFORM_HOST_PROGRAM_H_
