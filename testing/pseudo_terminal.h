// A fixture with a pseudo-terminal whose slave side stands in for the user's
// terminal; skipped where the host gives none.
#ifndef TAVLORIX_TESTING_PSEUDO_TERMINAL_H_
#define TAVLORIX_TESTING_PSEUDO_TERMINAL_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace tavlorix {

// Whether fd has bytes to read within timeout_ms.
inline bool Readable(int fd, int timeout_ms) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

class PseudoTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      GTEST_SKIP() << "no pseudo-terminal";
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  int master_ = -1;
  int slave_ = -1;
};

}  // namespace tavlorix

#endif  // TAVLORIX_TESTING_PSEUDO_TERMINAL_H_
