// tavlorix: builds the new-files bulletin from the TIC files of the inbound
// directory. It takes no arguments; everything it needs is in the working
// directory.
#include "driver/driver.h"
#include "platform/posix_host.h"

int main() {
  tavlorix::PosixHost host;
  tavlorix::Run run(host);
  return tavlorix::RunProgram(run);
}
