#include "driver/failure_line.h"

#include <ostream>
#include <string>

#include "gtest/gtest.h"
#include "testing/case_name.h"

namespace tavlorix {
namespace {

struct LineCase {
  const char* name;
  Place place;
  std::string item;
  std::string dos_name;
  std::string host_path;
  int host_errno;
  int number;
  std::string line;
};

class FailureLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FailureLineTest, SaysWhatFailedInTheSysopsWords) {
  const LineCase& c = GetParam();
  Error error(c.number, c.place);
  error.set_dos_name(c.dos_name);
  if (!c.host_path.empty()) error.set_host(c.host_path, c.host_errno);
  EXPECT_EQ(FailureLine(error, c.item), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FailureLineTest,
    ::testing::Values(
        LineCase{"BlockFileOfAnArea",
                 {6, 13},
                 "AREA SNOOPY",
                 "BLOCKS\\SNOOPY.BLK",
                 "/bbs/BLOCKS/SNOOPY.BLK",
                 ENOENT,
                 kFileNotFound,
                 "tavlorix: copying the block file of AREA SNOOPY: BLOCKS\\SNOOPY.BLK "
                 "(/bbs/BLOCKS/SNOOPY.BLK): No such file or directory\n"},
        // Without a reason from the host, the error's own message.
        LineCase{"ReadWithoutHostReason",
                 {3, 7},
                 "",
                 "C:\\IN\\ABC     .TIC",
                 "/in/abc.tic",
                 0,
                 kIllegalFunctionCall,
                 "tavlorix: reading the area line of a TIC file: C:\\IN\\ABC.TIC (/in/abc.tic): "
                 "Illegal function call\n"},
        LineCase{"NameOnly",
                 {2, 9},
                 "",
                 "INBOUNDX",
                 "",
                 0,
                 kPathNotFound,
                 "tavlorix: looking for the inbound directory: INBOUNDX: Path not found\n"},
        LineCase{"NoFile",
                 {4, 7},
                 "",
                 "",
                 "",
                 0,
                 kOverflow,
                 "tavlorix: counting the area lines: Overflow\n"},
        LineCase{"EmptyAreaItem",
                 {6, 4},
                 "",
                 "TAVLORIX.DAT",
                 "",
                 0,
                 kFileNotFound,
                 "tavlorix: searching the area table for an empty area item: TAVLORIX.DAT: File "
                 "not found\n"},
        LineCase{"PutInPlace",
                 {8, 1},
                 "X",
                 "C:\\PUB\\NEWS.TXT",
                 "/pub/NEWS.TXT",
                 EACCES,
                 kPathFileAccessError,
                 "tavlorix: putting the bulletin in place: C:\\PUB\\NEWS.TXT (/pub/NEWS.TXT): "
                 "Permission denied\n"},
        // A host says EAGAIN for a lock that another process holds.
        LineCase{"LockedElsewhere",
                 {5, 3},
                 "",
                 "NEWS.TXT",
                 "/pub/NEWS.TXT",
                 EAGAIN,
                 kPermissionDenied,
                 "tavlorix: opening the output file: NEWS.TXT (/pub/NEWS.TXT): locked by another "
                 "process (another run in this directory?)\n"},
        // A file size limit is a full disk to the run, in the host's words too.
        LineCase{"PastTheFileSizeLimit",
                 {6, 16},
                 "AREA SNOOPY",
                 "NEWS.TXT",
                 "/pub/NEWS.TXT",
                 EFBIG,
                 kDiskFull,
                 "tavlorix: copying the block file of AREA SNOOPY: NEWS.TXT (/pub/NEWS.TXT): Disk "
                 "full (File too large)\n"}),
    CaseName());

// After the one recovery the line names first what sent the run back (with
// the line whose read failed), then what ended it; the same failure twice is
// said once.
TEST(FailureLineTest, NamesTheFailureThatStartedTheRecoveryFirst) {
  Error too_long(kIllegalFunctionCall, {6, 16});
  too_long.set_dos_name("BLOCKS\\SNOOPY.BLK");
  too_long.set_host("/bbs/BLOCKS/SNOOPY.BLK", 0);
  too_long.set_line(3);
  too_long.set_reason("the line runs past 32766 bytes");
  Error open(kFileAlreadyOpen, {6, 13});
  open.set_dos_name("BLOCKS\\FIDONEWS.BLK");
  EXPECT_EQ(FailureLine({too_long, "AREA SNOOPY"}, {open, "AREA FIDONEWS"}),
            "tavlorix: copying the block file of AREA SNOOPY: BLOCKS\\SNOOPY.BLK "
            "(/bbs/BLOCKS/SNOOPY.BLK), line 3: the line runs past 32766 bytes; going back once to "
            "the sort, the run then failed copying the block file of AREA FIDONEWS: "
            "BLOCKS\\FIDONEWS.BLK: File already open\n");
  EXPECT_EQ(FailureLine({open, "AREA FIDONEWS"}, {open, "AREA FIDONEWS"}),
            FailureLine(open, "AREA FIDONEWS"));
}

// Every place that the stages and the driver report has words of its own.
TEST(DoingTest, EveryReportedPlaceHasItsWords) {
  const std::pair<std::uint16_t, std::uint16_t> units[] = {{1, 16}, {2, 9},  {3, 17}, {4, 27},
                                                           {5, 9},  {6, 17}, {7, 9},  {8, 1}};
  for (auto [unit, steps] : units) {
    for (std::uint16_t step = 1; step <= steps; ++step) {
      EXPECT_NE(Doing({unit, step}, "X"), "running") << unit << ":" << step;
    }
  }
  EXPECT_EQ(Doing({}, "X"), "running");
}

}  // namespace
}  // namespace tavlorix
