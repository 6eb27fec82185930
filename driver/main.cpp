// tavlorix: builds the new-files bulletin from the TIC files of the inbound
// directory. It takes no arguments; everything it needs is in the working
// directory.
#include <csignal>

#include "driver/driver.h"
#include "platform/posix_host.h"

int main() {
  // A write past the host's file size limit is a full disk, not the end of the process.
  std::signal(SIGXFSZ, SIG_IGN);
  tavlorix::PosixHost host;
  tavlorix::Run run(host);
  return tavlorix::RunProgram(run);
}
