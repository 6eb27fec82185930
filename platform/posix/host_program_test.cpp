/*
 * Runs real shell scripts through RunHostProgram and judges them by the files they leave, since
 * the call returns nothing and ignores the exit status. The fixture writes the scripts into its
 * scratch directory and reads their output back; a refused start is read as an error number. The
 * signal tests create a PosixKeyboard before the start, so that the child has this process's
 * handling to replace.
 */
#include "platform/posix/host_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/error.h"
#include "platform/posix/lp_printer.h"
#include "platform/posix/posix_keyboard.h"
#include "testing/error_of.h"
#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

class HostProgramTest : public ::testing::Test {
 protected:
  // A shell script in the test directory; returns its path.
  std::string Script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement. A script still open for writing
    // could be refused by the exec with ETXTBSY.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    // Set by chmod so that the umask has no say in the mode.
    chmod(path.c_str(), mode);
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }
  int RaisedBy(const std::string& path) {
    return ErrorOf([&] { RunHostProgram(path, "DIR C:\\IN > TICINFO.DAT"); });
  }

  ScratchDirectory scratch_{ScratchDirectory::kStayOutside};
  std::string dir_ = scratch_.path().string();
};

TEST_F(HostProgramTest, GetsSwitchAndCommandAsTwoArguments) {
  // printf repeats its format for each argument, so the file starts with the argument count, "2|".
  // The two spaces in the command show that it arrives unsplit, and the exit status 3 must raise
  // nothing.
  std::string path = Script("interp.sh",
                            "printf '%s|' \"$#\" \"$1\" \"$2\" \"$(pwd)\" \"$TAVLORIX_PROBE\" > "
                            "\"$OUT\"\nexit 3\n");
  std::string cwd = fs::current_path();
  setenv("OUT", (dir_ + "/args").c_str(), 1);
  setenv("TAVLORIX_PROBE", "inherited", 1);
  RunHostProgram(path, "DIR C:\\FILES\\IN  *.TIC > TICINFO.DAT");
  unsetenv("OUT");
  unsetenv("TAVLORIX_PROBE");
  EXPECT_EQ(Read("args"), "2|/C|DIR C:\\FILES\\IN  *.TIC > TICINFO.DAT|" + cwd + "|inherited|");
}

TEST_F(HostProgramTest, WhatCannotBeExecutedRaisesIllegalFunctionCall) {
  Script("plain.txt", "exit 0\n", 0644);
  fs::create_directory(dir_ + "/folder");
  Script("interp", "exit 0\n");
  const std::string cases[] = {dir_ + "/missing", dir_ + "/plain.txt", dir_ + "/folder", "",
                               "interp"};  // a bare name is not looked for on PATH
  for (const std::string& path : cases) EXPECT_EQ(RaisedBy(path), kIllegalFunctionCall) << path;
  // The same script starts by its full path, so the bare name alone was the reason for the refusal
  // above.
  EXPECT_EQ(RaisedBy(dir_ + "/interp"), 0);
}

TEST_F(HostProgramTest, AStopLetsTheProgramFinishAndIsTakenAfterIt) {
  PosixKeyboard keyboard;
  std::string out = dir_ + "/finished";
  std::string path = Script("interp.sh",
                            "kill -INT $$ $PPID\nkill -QUIT $$\nkill -TSTP $$\n"
                            "sleep 0.2\necho done > '" +
                                out + "'\n");
  RunHostProgram(path, "DIR");
  EXPECT_EQ(Read("finished"), "done\n");
  EXPECT_EQ(keyboard.TakeStop(), SIGINT);
}

// What the program starts with, read from the host's process status.
TEST_F(HostProgramTest, StartsWithTheKeyboardSignalsIgnoredAndNothingBlocked) {
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc";
  PosixKeyboard keyboard;
  LpPrinter printer;  // ignores SIGPIPE in this process
  sigset_t blocked, saved;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGTERM);
  // A child inherits the blocked set across fork and exec, so without a reset these two would show
  // up in SigBlk.
  pthread_sigmask(SIG_BLOCK, &blocked, &saved);
  std::string path = Script(
      "interp.sh", "exec grep -E '^Sig(Ign|Blk)' /proc/self/status > '" + dir_ + "/status'\n");
  RunHostProgram(path, "DIR");
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  std::istringstream status(Read("status"));
  std::string label;
  unsigned long long blocked_mask = 0, ignored_mask = 0;
  status >> label >> std::hex >> blocked_mask >> label >> ignored_mask;
  EXPECT_EQ(blocked_mask, 0u);
  // The keyboard's signals are ignored, the others the run handles are not.
  // (Signals the run never touches keep what its own parent gave it.)
  auto ignored = [&](int signal) { return (ignored_mask >> (signal - 1)) & 1; };
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP}) EXPECT_TRUE(ignored(signal)) << signal;
  for (int signal : {SIGTERM, SIGHUP, SIGPIPE}) EXPECT_FALSE(ignored(signal)) << signal;
}

}  // namespace
}  // namespace tavlorix
