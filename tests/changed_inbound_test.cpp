// TIC files that change between the listing and their open: the files after
// them are opened and read ahead of the run, yet the run reads every file
// before the changed one and ends at the changed one's open with the error it
// gives now, as if nothing had been read ahead.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "testing/test_labels.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// The read-ahead meets a changing inbound: tools/tsan.sh runs these under ThreadSanitizer.
TAVLORIX_TEST_LABELS("threads");

// Enough TIC files for the run to start its read-ahead workers.
constexpr int kTicFiles = 1200;
constexpr int kChanged = 600;

std::string TicName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d", i);
  return name;
}

// Inbound IN with kTicFiles TIC files; the listing is written by an
// interpreter that then changes the TIC file kChanged as the case says.
struct ChangedInbound {
  explicit ChangedInbound(const std::string& change) {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT", "AREA NONE,None,NONE.BLK\r\n");
    dir.Write("QLEPHEAD.DAT", "head\r\n");
    std::vector<std::string> listing = {" Volume in drive C has no label", ""};
    for (int i = 0; i < kTicFiles; ++i) {
      dir.Write("IN/" + TicName(i) + ".TIC", "Area a" + std::to_string(i) + "\r\nFile x\r\n");
      listing.push_back(TicName(i) + "    TIC            20 12-22-26   6:52p");
      if (i < kChanged) scanned += "AREA A" + std::to_string(i) + "\r\n";
    }
    dir.Write("LISTING", Lines(listing));
    std::string script = dir.path() + "/lister";
    dir.Write("lister", "#!/bin/sh\ncp LISTING TICINFO.DAT\n" + change + "\n");
    chmod(script.c_str(), 0755);
    comspec = script;
  }
  std::string Changed() const { return dir.path() + "/IN/" + TicName(kChanged) + ".TIC"; }

  Scratch dir;
  std::string comspec;
  std::string scanned;  // the area list up to the changed file
};

std::string Report(const std::string& message) {
  return "\r\n" + message + " in module TAVLORIX at address 0003:0006\r\n";
}

struct ChangeCase {
  const char* name;
  const char* change;  // shell commands run after the listing is written
  const char* message;
};

class ChangedAfterListingTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAfterListingTest, EndsAtTheOpenOfTheChangedFile) {
  ChangedInbound s(GetParam().change);
  Result run = s.dir.Run(s.comspec);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Report(GetParam().message));
  EXPECT_EQ(s.dir.Read("TICAREA.DAT"), s.scanned);
  EXPECT_FALSE(s.dir.Exists("NEWS.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedAfterListingTest,
    ::testing::Values(
        ChangeCase{"Removed", "rm IN/F0600.TIC", "File not found"},
        ChangeCase{"Fifo", "rm IN/F0600.TIC && mkfifo IN/F0600.TIC", "Path/File access error"},
        ChangeCase{"Directory", "rm IN/F0600.TIC && mkdir IN/F0600.TIC", "Path/File access error"}),
    CaseName());

// Another process holds the write lock of the file while the run scans.
TEST(ChangedInboundTest, LockedByAnotherProcessEndsAtItsOpen) {
  ChangedInbound s("");
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    int fd = open(s.Changed().c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char byte = fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  Result run = s.dir.Run(s.comspec);
  ASSERT_EQ(write(done[1], "x", 1), 1);
  waitpid(holder, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, Report("Permission denied"));
  EXPECT_EQ(s.dir.Read("TICAREA.DAT"), s.scanned);
}

}  // namespace
}  // namespace tavlorix
