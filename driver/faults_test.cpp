// Whole runs on the real disk with faults injected under the file layer: a
// disk that fills up at any flush, writes the host refuses, files that change
// between the listing and their open, locks of other processes, and system
// calls interrupted by a signal.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "common/text.h"
#include "driver/driver.h"
#include "gtest/gtest.h"
#include "platform/posix/host_program.h"
#include "platform/posix/posix_file_system.h"
#include "testing/case_name.h"
#include "testing/failing_file_system.h"
#include "testing/filling_disk.h"
#include "testing/lock_holder.h"
#include "testing/scratch_directory.h"
#include "testing/testing_host.h"
#include "textfile/channel_table.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

// The file systems and the state of one in-process run in the working
// directory: the run's host over a FailingFileSystem over a FillingDisk over
// the real disk, with its read-ahead unless told otherwise.
struct Runner {
  explicit Runner(PosixFileSystem::ReadAheadMode read_ahead = PosixFileSystem::ReadAheadMode::kOn)
      : posix(read_ahead), disk(posix), failing(disk), host(failing), run(host) {
    disk.where = [this] { return run.place; };
  }
  int Go() { return RunProgram(run); }
  const std::string& out() { return host.memory_display().stdout_bytes; }

  PosixFileSystem posix;
  FillingDisk disk;
  FailingFileSystem failing;
  TestingHost host;
  tavlorix::Run run;
};

std::string Report(int number, Place place) {
  return "\r\n" + ReportLine(Error(number, place)) + "\r\n";
}

bool IsOutput(const WriteRecord& write) {
  return write.file.ends_with("\\NEWS.TXT");
}

std::vector<std::string> Numbered(const std::string& stem, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(stem + " line " + std::to_string(i));
  return lines;
}

// A small run whose output takes several flushes: four TIC files of three
// areas (first and last area differ, so a repeated de-duplication writes the
// same list), a header of two blocks and a block file per area.
void WriteSmallRun(const ScratchDirectory& dir) {
  dir.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir.Write("IN/A.TIC", "Area alpha\r\nFile a.zip\r\n");
  dir.Write("IN/B.TIC", "Area beta\r\n");
  dir.Write("IN/D.TIC", "AREA ALPHA\r\n");
  dir.Write("IN/G.TIC", "Area gamma");
  dir.Write("TAVLORIX.DAT",
            Lines({"AREA ALPHA,Alpha files,ALPHA.BLK", "AREA BETA,Beta files,BETA.BLK",
                   "AREA GAMMA,Gamma files,GAMMA.BLK"}));
  dir.Write("QLEPHEAD.DAT", Lines(Numbered("New files of the week, header", 14)));
  dir.Write("ALPHA.BLK", Lines(Numbered("alpha block", 25)));
  dir.Write("BETA.BLK", Lines(Numbered("beta block", 25)));
  dir.Write("GAMMA.BLK", Lines(Numbered("gamma block", 25)));
}

const std::string kLastWeek = "last week\r\n";

std::string SmallBulletin() {
  std::vector<std::string> lines = Numbered("New files of the week, header", 14);
  for (std::string area : {"alpha", "beta", "gamma"}) {
    std::string heading = area + " files";
    lines.push_back(heading);
    for (const std::string& line : Numbered(area + " block", 25)) lines.push_back(line);
  }
  return Upper(Lines(lines));
}

// The writes of the small run without faults; the first is the listing that
// the built-in interpreter writes, the others are the flushes of the channels.
const std::vector<WriteRecord>& CleanTrace() {
  static const std::vector<WriteRecord> trace = [] {
    ScratchDirectory dir;
    WriteSmallRun(dir);
    Runner runner;
    EXPECT_EQ(runner.Go(), kExitNormal) << runner.out();
    EXPECT_EQ(dir.Read("NEWS.TXT"), SmallBulletin());
    return runner.disk.writes;
  }();
  return trace;
}

// The page of --html of a run without faults.
const std::string& CleanPage() {
  static const std::string page = [] {
    ScratchDirectory dir;
    WriteSmallRun(dir);
    Runner runner;
    runner.run.page_path = "news.html";
    EXPECT_EQ(runner.Go(), kExitNormal) << runner.out();
    return dir.Read("news.html");
  }();
  return page;
}

constexpr Place kOpenBlockFile = {6, 0x0D};
constexpr Place kWriteBlockLine = {6, 0x10};

// Only errors from the count step of the sort stage on are retried.
bool Retried(Place place) {
  return place.unit >= 4;
}

// The fault tests below fail each of these writes in turn, so the run must
// write its output one full buffer at a time: one request per 512 bytes and
// the rest at the close.
TEST(FaultsTest, SmallRunWritesItsOutputOneFullBufferAtATime) {
  const std::vector<WriteRecord>& trace = CleanTrace();
  ASSERT_GE(trace.size(), 8u);
  EXPECT_EQ(trace[0].place, (Place{2, 8}));  // the listing
  std::vector<std::size_t> sizes;
  for (const WriteRecord& write : trace) {
    EXPECT_EQ(write.stored, write.size) << write.file;
    if (IsOutput(write)) sizes.push_back(write.size);
  }
  ASSERT_GE(sizes.size(), 4u);
  for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
    EXPECT_EQ(sizes[i], ChannelTable::kBufferSize) << "flush " << i;
  }
  std::size_t output_bytes = 0;
  for (std::size_t size : sizes) output_bytes += size;
  EXPECT_EQ(output_bytes, SmallBulletin().size());
}

// The disk fills up while the page of --html is written, once the bulletin
// is in place: the bulletin stays, last week's page too, and nothing is left
// beside it.
TEST(PageFaultTest, AFullDiskWhileThePageIsWrittenLeavesTheBulletinAndNoPartOfThePage) {
  std::size_t room = 0;
  for (const WriteRecord& write : CleanTrace()) room += write.size;
  ScratchDirectory dir;
  WriteSmallRun(dir);
  dir.Write("news.html", "last week's page\n");
  Runner runner;
  runner.run.page_path = "news.html";
  runner.disk.Limit(room + 100);
  EXPECT_EQ(runner.Go(), kExitPublishFailed);
  EXPECT_EQ(runner.out(), "");
  EXPECT_EQ(
      runner.host.stderr_bytes,
      "tavlorix: writing the page news.html: Disk full (No space left on device); the bulletin "
      "is in place\n");
  EXPECT_EQ(dir.Read("NEWS.TXT"), SmallBulletin());
  EXPECT_EQ(dir.Read("news.html"), "last week's page\n");
  EXPECT_FALSE(dir.Exists(".news.html.tavlorix"));
  EXPECT_EQ(runner.disk.writes.back().file, "news.html");
  EXPECT_EQ(runner.disk.writes.back().stored, 0u);
}

struct DiskFault {
  const char* name;
  int refusal;  // 0: the disk stores fewer bytes than given
  int number;   // the error reported
};

// Names the case in test listings.
class DiskFullTest : public ::testing::TestWithParam<DiskFault> {};

// The disk has no room left from flush n on. An error before the sort stage is
// reported where it arises; a later one is retried from the sort, whose
// rewrite of TICAREA.DAT meets the full disk again. Either way last week's
// bulletin stays as it was, byte for byte, and nothing is left beside it.
TEST_P(DiskFullTest, DiskFullFromAnyFlushOn) {
  const DiskFault& fault = GetParam();
  const std::vector<WriteRecord>& trace = CleanTrace();
  std::size_t room = 0;
  for (std::size_t n = 1; n < trace.size(); ++n) {
    SCOPED_TRACE("flush " + std::to_string(n) + " of " + trace[n].file);
    room += trace[n - 1].size;
    std::size_t partial = fault.refusal == 0 ? trace[n].size / 2 : 0;
    ScratchDirectory dir;
    WriteSmallRun(dir);
    dir.Write("NEWS.TXT", kLastWeek);
    Runner runner;
    runner.disk.Limit(room + partial, fault.refusal);
    EXPECT_EQ(runner.Go(), kExitFailure);
    EXPECT_EQ(runner.run.recovered, Retried(trace[n].place));
    if (!Retried(trace[n].place)) {
      EXPECT_EQ(runner.out(), Report(fault.number, trace[n].place));
    } else if (fault.refusal == 0) {
      EXPECT_EQ(runner.out(), Report(fault.number, Place{4, 0x13}));
      // The line names first the write that found the disk full (once,
      // when going back met it again at the same step).
      const std::string& err = runner.host.stderr_bytes;
      std::size_t then = err.find("; going back once to the sort, the run then failed ");
      EXPECT_NE(err.substr(0, then).find(": Disk full"), std::string::npos) << err;
    } else {
      EXPECT_TRUE(runner.out().starts_with("\r\n" + std::string(ErrorMessage(fault.number))));
      EXPECT_EQ(runner.run.place.unit, 4) << "the second failure is met in the sort stage";
    }
    EXPECT_EQ(dir.Read("NEWS.TXT"), kLastWeek);
    EXPECT_FALSE(dir.Exists(".NEWS.TXT.tavlorix"));
    EXPECT_TRUE(dir.Exists("TICINFO.DAT"));
    EXPECT_TRUE(dir.Exists("TICAREA.DAT"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiskFullTest,
    ::testing::Values(DiskFault{"FewerBytesStored", 0, kDiskFull},
                      DiskFault{"AccessRefused", kPathFileAccessError, kPathFileAccessError},
                      DiskFault{"LockViolation", kPermissionDenied, kPermissionDenied}),
    CaseName());

class OneFaultyWriteTest : public ::testing::TestWithParam<DiskFault> {};

// Only flush n fails. Before the sort stage that ends the run; from the sort
// stage on the one retry rebuilds everything, and the run ends as if nothing
// had happened, unless a block file was open when it failed.
TEST_P(OneFaultyWriteTest, OneFaultyFlushIsReportedOrRecovered) {
  const DiskFault& fault = GetParam();
  const std::vector<WriteRecord>& trace = CleanTrace();
  for (std::size_t n = 1; n < trace.size(); ++n) {
    SCOPED_TRACE("flush " + std::to_string(n) + " of " + trace[n].file);
    ScratchDirectory dir;
    WriteSmallRun(dir);
    Runner runner;
    runner.run.page_path = "news.html";  // gathered anew by the pass after a recovery
    int nth = static_cast<int>(n) + 1;   // the listing is the first write
    if (fault.refusal == 0) {
      runner.failing.ShortWrite(nth, trace[n].size / 2);
    } else {
      runner.failing.RefuseWrite(nth, fault.refusal);
    }
    int status = runner.Go();
    if (!Retried(trace[n].place)) {
      EXPECT_EQ(status, kExitFailure);
      EXPECT_EQ(runner.out(), Report(fault.number, trace[n].place));
      EXPECT_FALSE(dir.Exists("NEWS.TXT"));
    } else if (trace[n].place == kWriteBlockLine) {
      // Nothing is undone by the retry: channel 4 still holds the block file
      // being copied, so the first block file of the second pass cannot be
      // opened on it. The bulletin was never there.
      EXPECT_EQ(status, kExitFailure);
      EXPECT_TRUE(runner.run.recovered);
      EXPECT_EQ(runner.out(), Report(kFileAlreadyOpen, kOpenBlockFile));
      EXPECT_FALSE(dir.Exists("NEWS.TXT"));
    } else {
      EXPECT_EQ(status, kExitNormal) << runner.out();
      EXPECT_TRUE(runner.run.recovered);
      EXPECT_EQ(runner.out(), "");
      EXPECT_EQ(dir.Read("NEWS.TXT"), SmallBulletin());
      EXPECT_FALSE(AnyTemporaryFile(dir));
      EXPECT_EQ(dir.Read("news.html"), CleanPage());
    }
    if (status == kExitFailure) {
      EXPECT_FALSE(dir.Exists("news.html"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OneFaultyWriteTest,
    ::testing::Values(DiskFault{"FewerBytesStored", 0, kDiskFull},
                      DiskFault{"AccessRefused", kPathFileAccessError, kPathFileAccessError},
                      DiskFault{"LockViolation", kPermissionDenied, kPermissionDenied}),
    CaseName());

struct ChangeCase {
  const char* name;
  Place when;  // the change is made at the first stop check of this step
  std::function<void(const fs::path& dir)> change;
  int number;
  std::string area_list;  // TICAREA.DAT as left
};

// Names the case in test listings.
class ChangeBeforeOpenTest : public ::testing::TestWithParam<ChangeCase> {};

// Something else changes a file after the listing was taken and before the run
// opens it. Without the read-ahead: a TIC file that it has opened already
// is read as it was then.
TEST_P(ChangeBeforeOpenTest, ChangedFileIsReportedAtItsOpen) {
  const ChangeCase& c = GetParam();
  ScratchDirectory dir;
  WriteSmallRun(dir);
  dir.Write("NEWS.TXT", "last week\r\n");
  Runner runner(PosixFileSystem::ReadAheadMode::kOff);
  bool changed = false;
  runner.host.scripted_keyboard().on_check = [&] {
    if (changed || runner.run.place != c.when) return;
    changed = true;
    c.change(dir.path());
  };
  EXPECT_EQ(runner.Go(), kExitFailure);
  EXPECT_TRUE(changed);
  EXPECT_EQ(runner.out(), Report(c.number, c.when));
  EXPECT_EQ(runner.run.recovered, Retried(c.when));
  EXPECT_EQ(dir.Read("TICAREA.DAT"), c.area_list);
  if (c.when.unit == 3) {
    EXPECT_EQ(dir.Read("NEWS.TXT"), "last week\r\n");
  }
}

void RemoveTic(const fs::path& dir) {
  fs::remove(dir / "IN/B.TIC");
}

void TicToDirectory(const fs::path& dir) {
  RemoveTic(dir);
  mkdir((dir / "IN/B.TIC").c_str(), 0755);
}

void TicToFifo(const fs::path& dir) {
  RemoveTic(dir);
  mkfifo((dir / "IN/B.TIC").c_str(), 0644);
}

void OutputReadOnly(const fs::path& dir) {
  chmod((dir / "NEWS.TXT").c_str(), 0444);
}

void RemoveAreaTable(const fs::path& dir) {
  fs::remove(dir / "TAVLORIX.DAT");
}

const std::string kFirstArea = "AREA ALPHA\r\n";
const std::string kSortedList = Lines({"AREA ALPHA", "AREA ALPHA", "AREA BETA", "AREA GAMMA"});

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeBeforeOpenTest,
    ::testing::Values(
        ChangeCase{"TicRemoved", {3, 6}, RemoveTic, kFileNotFound, kFirstArea},
        ChangeCase{"TicBecameDirectory", {3, 6}, TicToDirectory, kPathFileAccessError, kFirstArea},
        ChangeCase{"TicBecameFifo", {3, 6}, TicToFifo, kPathFileAccessError, kFirstArea},
        ChangeCase{"OutputMadeReadOnly", {5, 3}, OutputReadOnly, kPathFileAccessError, kSortedList},
        ChangeCase{"AreaTableRemoved", {6, 4}, RemoveAreaTable, kFileNotFound, kSortedList}),
    CaseName());

struct LockCase {
  const char* name;
  std::string file;
  short type;
  Place place;
};

// Names the case in test listings.
class ForeignLockTest : public ::testing::TestWithParam<LockCase> {};

// A file locked by another process gives "Permission denied" where the run
// opens it; once the lock is gone the next run goes through.
TEST_P(ForeignLockTest, LockOfAnotherProcessIsPermissionDenied) {
  const LockCase& c = GetParam();
  ScratchDirectory dir;
  WriteSmallRun(dir);
  dir.Write("NEWS.TXT", kLastWeek);
  {
    LockHolder holder(dir.path() / c.file, c.type);
    ASSERT_TRUE(holder.locked());
    Runner runner;
    EXPECT_EQ(runner.Go(), kExitFailure);
    EXPECT_EQ(runner.out(), Report(kPermissionDenied, c.place));
    EXPECT_TRUE(runner.host.stderr_bytes.ends_with(
        ": locked by another process (another run in this directory?)\n"))
        << runner.host.stderr_bytes;
    EXPECT_EQ(dir.Read("NEWS.TXT"), kLastWeek);
  }
  Runner again;
  EXPECT_EQ(again.Go(), kExitNormal) << again.out();
  EXPECT_EQ(dir.Read("NEWS.TXT"), SmallBulletin());
  EXPECT_FALSE(AnyTemporaryFile(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, ForeignLockTest,
    ::testing::Values(LockCase{"OutputWriteLocked", "NEWS.TXT", F_WRLCK, {5, 3}},
                      LockCase{"OutputReadLocked", "NEWS.TXT", F_RDLCK, {5, 3}},
                      LockCase{"TicWriteLocked", "IN/D.TIC", F_WRLCK, {3, 6}},
                      LockCase{"AreaTableWriteLocked", "TAVLORIX.DAT", F_WRLCK, {6, 4}}),
    CaseName());

volatile std::sig_atomic_t alarms = 0;

void CountAlarm(int) {
  alarms = alarms + 1;
}

// SIGALRM every 100 microseconds with a handler that does nothing and without
// SA_RESTART, so that every slow system call of the run is interrupted.
class AlarmStorm {
 public:
  AlarmStorm() {
    struct sigaction action = {};
    action.sa_handler = CountAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, &previous_);
    itimerval every = {{0, 100}, {0, 100}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~AlarmStorm() {
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  AlarmStorm(const AlarmStorm&) = delete;
  AlarmStorm& operator=(const AlarmStorm&) = delete;

 private:
  struct sigaction previous_;
};

// The listing comes from a host program that ends only once the storm has
// interrupted the run's wait for it a hundred times, so the run waits for it
// (and reads its files) under a storm of signals: EINTR never surfaces as an
// error.
TEST(InterruptedCallsTest, SignalStormChangesNothing) {
  ScratchDirectory dir;
  WriteSmallRun(dir);
  dir.Write("listing.sh",
            "#!/bin/sh\n"
            ": > started\n"
            "read go < release\n"
            "for f in IN/*.TIC; do b=${f#IN/}; printf '%-8s TIC        9\\r\\n' \"${b%.TIC}\"; "
            "done > TICINFO.DAT\n");
  fs::permissions(dir.path() / "listing.sh", fs::perms::owner_all);
  const fs::path release = dir.path() / "release";
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  Runner runner;
  runner.host.comspec = (dir.path() / "listing.sh").string();
  runner.host.run_program = [](const std::string& path, const std::string& command) {
    RunHostProgram(path, command);
  };
  alarms = 0;
  std::atomic<bool> ended{false};
  // SIGALRM stays off the releaser, so that every alarm meets the run's thread.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  std::thread releaser([&] {
    while (!ended && !fs::exists(dir.path() / "started")) std::this_thread::yield();
    const int from = alarms;
    while (!ended && alarms < from + 100) std::this_thread::yield();
    while (!ended) {
      int fd = open(release.c_str(), O_WRONLY | O_NONBLOCK);  // once the listing reads it
      if (fd >= 0) {
        EXPECT_EQ(write(fd, "go\n", 3), 3);
        close(fd);
        return;
      }
      std::this_thread::yield();
    }
  });
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  int status;
  {
    AlarmStorm storm;
    status = runner.Go();
  }
  ended = true;
  releaser.join();
  EXPECT_EQ(status, kExitNormal) << runner.out();
  EXPECT_EQ(runner.out(), "");
  EXPECT_EQ(dir.Read("NEWS.TXT"), SmallBulletin());
  EXPECT_FALSE(AnyTemporaryFile(dir));
  EXPECT_GT(alarms, 100) << "the storm did not reach the run";
}

}  // namespace
}  // namespace tavlorix
