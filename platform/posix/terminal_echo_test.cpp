/*
 * Drives EchoOff over a pseudo-terminal: the tests type by writing to master_, read the echo back
 * from there, and hold the guard on slave_. Inner scopes end the guard's life, so that what its
 * destructor restores can be checked straight after. A pipe stands in for a descriptor that is no
 * terminal.
 */
#include "platform/posix/terminal_echo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testing/pseudo_terminal.h"

namespace tavlorix {
namespace {

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class EchoOffTest : public PseudoTerminalTest {
 protected:
  termios Settings() const {
    termios now{};
    EXPECT_EQ(tcgetattr(slave_, &now), 0);
    return now;
  }
  // What the terminal echoes back within a short while.
  std::string Echoed() const {
    std::string echoed;
    char buffer[64];
    while (Readable(master_, 100)) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      echoed.append(buffer, static_cast<std::size_t>(got));
    }
    return echoed;
  }
};

TEST_F(EchoOffTest, TypedKeysAreNotEchoedAndStayQueued) {
  ASSERT_EQ(write(master_, "ls", 2), 2);
  // Shows that the echo works beforehand, and drains it, so that the later check sees only what
  // was typed under the guard.
  ASSERT_EQ(Echoed(), "ls");
  {
    EchoOff echo(slave_);
    ASSERT_TRUE(echo.active());
    ASSERT_EQ(write(master_, " -l\x01\n", 5), 5);
    EXPECT_EQ(Echoed(), "") << "typed keys or a control character were echoed";
  }
  // The line typed before and during stays for whatever reads next.
  ASSERT_TRUE(Readable(slave_, 1000));
  char line[16] = {};
  // The 2 bytes typed before the guard and the 5 during it, newline included, make 7; the rest of
  // line stays zero and ends the string.
  ASSERT_EQ(read(slave_, line, sizeof line), 7);
  EXPECT_EQ(std::string(line), "ls -l\x01\n");
}

TEST_F(EchoOffTest, SettingsComeBackExactly) {
  struct Case {
    const char* name;
    tcflag_t set;
    tcflag_t clear;
  };
  const Case cases[] = {
      {"as opened", 0, 0},
      {"echo of newlines on", ECHONL, 0},
      {"control characters shown plain", 0, ECHOCTL},
      {"raw", 0, ICANON | ISIG | IEXTEN},
      {"echo already off", 0, ECHO},
  };
  for (const Case& c : cases) {
    termios before = Settings();
    before.c_lflag = (before.c_lflag | c.set) & ~c.clear;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);
    // Read back because tcsetattr reports success even when only some of the changes were made.
    before = Settings();
    {
      EchoOff echo(slave_);
      termios during = Settings();
      EXPECT_EQ(during.c_lflag & (ECHO | ECHOCTL | ECHONL), 0u) << c.name;
      // Only the echo flags that were set before are put back: with ECHO already off, it stays off
      // in both.
      during.c_lflag |= before.c_lflag & (ECHO | ECHOCTL | ECHONL);
      EXPECT_TRUE(SameSettings(during, before)) << c.name << ": more than the echo changed";
    }
    EXPECT_TRUE(SameSettings(Settings(), before)) << c.name;
  }
}

TEST(EchoOffNoTerminalTest, LeavesOtherFilesAlone) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EchoOff echo(ends[0]);
  EXPECT_FALSE(echo.active());
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace tavlorix
