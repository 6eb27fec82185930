/*
 * Raises real signals in the test process and works a pseudo-terminal from its master side to
 * check what the keyboard records, reads and restores. The records outlive a keyboard object, so
 * each test that causes one also takes it, and the next test starts with none. WaitKey blocks the
 * test's own thread, so a second thread types, raises the stop or hangs up, and it first waits
 * until the terminal's echo is off.
 */
#include "platform/posix/posix_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "testing/pseudo_terminal.h"

namespace tavlorix {
namespace {

TEST(PosixKeyboardTest, SignalsAreRecordedUntilTaken) {
  struct Case {
    int signal;
    int stop;
    bool pause;
    bool printer;
  };
  // Each signal sets one record: SIGTSTP sets only the pause, so TakeStop gives 0, TakePause true
  // and TakePrinterSwitch false. The second round of calls shows that taking clears it.
  const Case cases[] = {
      {SIGINT, SIGINT, false, false}, {SIGTERM, SIGTERM, false, false},
      {SIGHUP, SIGHUP, false, false}, {SIGTSTP, 0, true, false},
      {SIGQUIT, 0, false, true},
  };
  // Must exist before the first raise, since the default action of SIGINT would end the test
  // process.
  PosixKeyboard keyboard;
  for (const Case& c : cases) {
    ASSERT_EQ(raise(c.signal), 0);
    EXPECT_EQ(keyboard.TakeStop(), c.stop) << c.signal;
    EXPECT_EQ(keyboard.TakePause(), c.pause) << c.signal;
    EXPECT_EQ(keyboard.TakePrinterSwitch(), c.printer) << c.signal;
    EXPECT_EQ(keyboard.TakeStop(), 0) << c.signal;
    EXPECT_FALSE(keyboard.TakePause()) << c.signal;
    EXPECT_FALSE(keyboard.TakePrinterSwitch()) << c.signal;
  }
}

// A stop check passes over the Take calls while nothing is recorded, so each
// signal must show until all three records are taken.
TEST(PosixKeyboardTest, MayHaveKeysUntilEveryRecordIsTaken) {
  PosixKeyboard keyboard;
  EXPECT_FALSE(keyboard.MayHaveKeys());
  for (int signal : PosixKeyboard::kSignals) {
    ASSERT_EQ(raise(signal), 0);
    EXPECT_TRUE(keyboard.MayHaveKeys()) << signal;
    EXPECT_TRUE(keyboard.MayHaveKeys()) << signal;  // asking consumes nothing
    keyboard.TakeStop();
    keyboard.TakePause();
    keyboard.TakePrinterSwitch();
    EXPECT_FALSE(keyboard.MayHaveKeys()) << signal;
  }
}

TEST(PosixKeyboardTest, TheFirstStopIsKept) {
  PosixKeyboard keyboard;
  raise(SIGTERM);
  // The handler stores a stop only while none is recorded, so SIGINT is dropped, not queued behind
  // SIGTERM.
  raise(SIGINT);
  EXPECT_EQ(keyboard.TakeStop(), SIGTERM);
  EXPECT_EQ(keyboard.TakeStop(), 0);
}

TEST(PosixKeyboardTest, PreviousHandlingComesBack) {
  // With a null new action, sigaction only reports the current one.
  struct sigaction before;
  sigaction(SIGTERM, nullptr, &before);
  { PosixKeyboard keyboard; }
  struct sigaction after;
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// Standard input replaced by another descriptor while the object lives.
class StdinSwap {
 public:
  explicit StdinSwap(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StdinSwap() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(PosixKeyboardTest, WithoutATerminalNothingIsRead) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "k", 1), 1);
  PosixKeyboard keyboard;
  {
    StdinSwap swap(ends[0]);
    keyboard.DiscardWaiting();
    keyboard.WaitKey();
  }
  // The byte is still in the pipe, so neither call consumed input that was no terminal's.
  EXPECT_TRUE(Readable(ends[0], 0));
  close(ends[0]);
  close(ends[1]);
}

class PosixKeyboardTerminalTest : public PseudoTerminalTest {
 protected:
  void SetUp() override {
    PseudoTerminalTest::SetUp();
    // The base may have skipped the test, and then there are no settings to read.
    if (IsSkipped()) return;
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void ExpectSettingsRestored() {
    termios now;
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, original_.c_lflag);
    EXPECT_EQ(now.c_cc[VMIN], original_.c_cc[VMIN]);
  }

  // Until WaitKey has put the terminal into its mode without echo: from then
  // on a key, a stop or a hang-up meets the wait itself.
  void AwaitTheWait() const {
    // The loop also ends when tcgetattr fails, so the helper thread cannot spin forever on a lost
    // terminal.
    termios now;
    while (tcgetattr(slave_, &now) == 0 && (now.c_lflag & ECHO) != 0) std::this_thread::yield();
  }

  termios original_{};
  // Built with the fixture, so the handlers are in place before a helper thread raises anything.
  PosixKeyboard keyboard_;
};

TEST_F(PosixKeyboardTerminalTest, WaitKeyTakesOneByteWithoutEcho) {
  std::thread typist([this] {
    // Bytes written earlier would be echoed by the terminal itself and fail the echo check below.
    AwaitTheWait();
    ASSERT_EQ(write(master_, "xy", 2), 2);
  });
  {
    StdinSwap swap(slave_);
    keyboard_.WaitKey();
  }
  typist.join();
  EXPECT_FALSE(Readable(master_, 100)) << "the key was echoed";
  ExpectSettingsRestored();
  // The second byte stays for whatever reads next.
  termios raw = original_;
  // In line mode the lone y, with no newline after it, would not be readable.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  tcsetattr(slave_, TCSANOW, &raw);
  char byte = 0;
  ASSERT_TRUE(Readable(slave_, 100));
  ASSERT_EQ(read(slave_, &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
}

TEST_F(PosixKeyboardTerminalTest, AStopEndsTheWaitAndStaysRecorded) {
  std::thread stopper([this] {
    AwaitTheWait();
    // The handler runs on this thread and does not interrupt the other's poll; the wait sees the
    // record when its 50 ms poll runs out.
    raise(SIGTERM);
  });
  {
    StdinSwap swap(slave_);
    keyboard_.WaitKey();
  }
  stopper.join();
  EXPECT_EQ(keyboard_.TakeStop(), SIGTERM);
  ExpectSettingsRestored();
}

TEST_F(PosixKeyboardTerminalTest, ATerminalThatGoesAwayEndsTheWaitAsAHangUp) {
  std::thread hang_up([this] {
    AwaitTheWait();
    // The slave's read then returns no byte, which the wait records as SIGHUP without any signal
    // being raised here.
    close(master_);
    master_ = -1;
  });
  {
    StdinSwap swap(slave_);
    keyboard_.WaitKey();
  }
  hang_up.join();
  EXPECT_EQ(keyboard_.TakeStop(), SIGHUP);
}

TEST_F(PosixKeyboardTerminalTest, DiscardWaitingEmptiesTheInputQueue) {
  ASSERT_EQ(write(master_, "typed ahead\n", 12), 12);
  // Waits until the line has arrived; a flush made before that would prove nothing.
  ASSERT_TRUE(Readable(slave_, 1000));
  {
    StdinSwap swap(slave_);
    keyboard_.DiscardWaiting();
  }
  EXPECT_FALSE(Readable(slave_, 50));
}

}  // namespace
}  // namespace tavlorix
