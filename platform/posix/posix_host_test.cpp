/*
 * Runs the host and the display choice against the test process's real environment, standard
 * descriptors and terminal settings. A scoped swap puts a pseudo-terminal, a pipe or a temporary
 * file over standard input or output, the object under test is asked or built inside that scope,
 * and leaving it brings the runner's own descriptors back. All of this state belongs to the whole
 * process, so these tests must not run side by side in threads of one process.
 */
#include "platform/posix/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/stdout_display.h"
#include "platform/posix/terminal_display.h"

namespace tavlorix {
namespace {

// A descriptor put in place of fd while the object lives.
class FdSwap {
 public:
  // The copy of fd is made in the initializer, before dup2 closes the original. Text still
  // buffered in stdout is flushed first, or it would come out later on the replacement.
  FdSwap(int fd, int replacement) : fd_(fd), saved_(dup(fd)) {
    std::fflush(stdout);
    dup2(replacement, fd);
  }
  ~FdSwap() {
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

TEST(PosixHostTest, ComSpecIsTheExactUpperCaseEntry) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::string> found;
  };
  // An empty value is found as an empty string, not as a missing entry. COMSPECX shows that a name
  // merely starting with the right letters does not match.
  const Case cases[] = {
      {"COMSPEC", "/usr/local/bin/listing", "/usr/local/bin/listing"},
      {"COMSPEC", "", ""},
      {"COMSPEC", "/bin/my prog=x", "/bin/my prog=x"},
      {"comspec", "/bin/sh", std::nullopt},
      {"ComSpec", "/bin/sh", std::nullopt},
      {"COMSPECX", "/bin/sh", std::nullopt},
  };
  const char* saved = std::getenv("COMSPEC");
  // Copied because the pointer from getenv may not survive the setenv and unsetenv calls below.
  std::string saved_value = saved ? saved : "";
  // Built before any case sets its entry, so ComSpec has to see changes made to the environment
  // later.
  PosixHost host;
  for (const Case& c : cases) {
    // A COMSPEC inherited from the runner would otherwise be there in the comspec case, which
    // expects nothing.
    unsetenv("COMSPEC");
    setenv(c.name, c.value, 1);
    EXPECT_EQ(host.ComSpec(), c.found) << c.name << "=" << c.value;
    unsetenv(c.name);
  }
  if (saved) setenv("COMSPEC", saved_value.c_str(), 1);
}

// A pseudo-terminal's slave side stands in for the user's terminal.
class Pty {
 public:
  // slave_ stays -1 when any step fails, which the tests take as the reason to skip.
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    }
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(PosixHostTest, InteractiveOnlyWithBothEndsOnATerminal) {
  Pty pty;
  if (pty.slave() < 0) GTEST_SKIP() << "no pseudo-terminal";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  struct Case {
    int input;
    int output;
    bool interactive;
  };
  const Case cases[] = {{pty.slave(), pty.slave(), true},
                        {ends[0], pty.slave(), false},
                        {pty.slave(), ends[1], false}};
  PosixHost host;
  for (const Case& c : cases) {
    bool interactive;
    {
      // Both swaps end before the expectation, so a failure is reported on the runner's own
      // output.
      FdSwap in(STDIN_FILENO, c.input);
      FdSwap out(STDOUT_FILENO, c.output);
      interactive = host.Interactive();
    }
    EXPECT_EQ(interactive, c.interactive) << c.input << " " << c.output;
  }
  close(ends[0]);
  close(ends[1]);
}

TEST(PosixHostTest, OnlyALargeEnoughTerminalMirrorsTheScreen) {
  Pty pty;
  if (pty.slave() < 0) GTEST_SKIP() << "no pseudo-terminal";
  int slave = pty.slave();
  struct Case {
    unsigned short columns;
    unsigned short rows;
    bool terminal;
  };
  // 80 by 24 is the smallest size here that passes; 79 columns or 23 rows is one short and enough
  // to refuse.
  const Case cases[] = {{80, 24, true}, {132, 50, true}, {79, 24, false}, {80, 23, false}};
  for (const Case& c : cases) {
    winsize size = {};
    size.ws_col = c.columns;
    size.ws_row = c.rows;
    ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);
    std::unique_ptr<Display> display;
    {
      FdSwap swap(STDOUT_FILENO, slave);
      display = MakeDisplay();
    }
    EXPECT_EQ(dynamic_cast<TerminalDisplay*>(display.get()) != nullptr, c.terminal)
        << c.columns << "x" << c.rows;
  }
  std::FILE* file = std::tmpfile();
  std::unique_ptr<Display> display;
  {
    FdSwap swap(STDOUT_FILENO, fileno(file));
    display = MakeDisplay();
  }
  EXPECT_NE(dynamic_cast<StdoutDisplay*>(display.get()), nullptr);
  std::fclose(file);
}

// Typed keys are not echoed while the run owns the terminal: the screen is
// mirrored on standard output and standard input is a terminal too. The
// settings come back with the host.
TEST(PosixHostTest, EchoIsOffOnlyWhileTheRunOwnsTheTerminal) {
  Pty pty;
  if (pty.slave() < 0) GTEST_SKIP() << "no pseudo-terminal";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  struct Case {
    const char* name;
    bool input_terminal;
    unsigned short columns;
    bool echo_off;
  };
  const Case cases[] = {{"owned", true, 80, true},
                        {"input from a pipe", false, 80, false},
                        {"narrow terminal", true, 79, false}};
  for (const Case& c : cases) {
    winsize size = {};
    size.ws_col = c.columns;
    size.ws_row = 25;
    ASSERT_EQ(ioctl(pty.slave(), TIOCSWINSZ, &size), 0);
    termios before;
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    // With echo already off, the owned case would pass though the host had switched nothing.
    ASSERT_NE(before.c_lflag & ECHO, 0u);
    {
      FdSwap in(STDIN_FILENO, c.input_terminal ? pty.slave() : ends[0]);
      FdSwap out(STDOUT_FILENO, pty.slave());
      // Declared after the swaps and so destroyed before them: the host ends while the terminal is
      // still on the standard descriptors.
      PosixHost host;
      termios during;
      ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
      EXPECT_EQ((during.c_lflag & (ECHO | ECHOCTL)) == 0, c.echo_off) << c.name;
    }
    termios after;
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.name;
  }
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace tavlorix
