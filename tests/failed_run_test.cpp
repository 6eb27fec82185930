// What a run that fails leaves for the sysop: last week's bulletin exactly as
// it was, an error for an inbound directory that is not there, and one line
// on standard error that names what failed.
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

const std::string kLastWeek = "LAST WEEK'S BULLETIN\r\n";

// A working directory that makes a bulletin of one area, AREA SNOOPY, whose
// block file lies in BLOCKS; last week's bulletin is there, mode 0604.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "INBOUND", "NEWFILES.TXT");
    dir.Write("INBOUND/SNOOPY.TIC", "Area snoopy\r\nFile s.zip\r\n");
    dir.Write("TAVLORIX.DAT", "AREA SNOOPY,Snoopy files,BLOCKS\\SNOOPY.BLK\r\n");
    dir.Write("QLEPHEAD.DAT", "New files\r\n");
    dir.Write("BLOCKS/SNOOPY.BLK", "s.zip  a dog\r\n");
    dir.Write("NEWFILES.TXT", kLastWeek);
    chmod((dir.path() + "/NEWFILES.TXT").c_str(), 0604);
  }
  mode_t Mode() const {
    struct stat st = {};
    stat((dir.path() + "/NEWFILES.TXT").c_str(), &st);
    return st.st_mode & 07777;
  }
  Scratch dir;
};

struct FailureCase {
  const char* name;
  std::function<void(const Scratch&)> spoil;
  std::string message;
  std::string err;  // standard error; {D} stands for the working directory's host path
};

class FailedRunTest : public ::testing::TestWithParam<FailureCase> {};

// Whatever fails, and however far the run got, the bulletin is last week's,
// byte for byte and with its mode, and nothing is left beside it but the
// temporary files that show how far the run got.
TEST_P(FailedRunTest, LeavesLastWeeksBulletinAndNamesWhatFailed) {
  const FailureCase& c = GetParam();
  Bbs s;
  c.spoil(s.dir);
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.starts_with("\r\n" + c.message + " in module TAVLORIX")) << result.out;
  std::string err = std::regex_replace(c.err, std::regex("\\{D\\}"), s.dir.path());
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(s.dir.Read("NEWFILES.TXT"), kLastWeek);
  EXPECT_EQ(s.Mode(), 0604u);
  for (const std::string& name : s.dir.Names()) EXPECT_NE(name[0], '.') << name;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedRunTest,
    ::testing::Values(
        FailureCase{
            "MissingBlockFile",
            [](const Scratch& d) { std::remove((d.path() + "/BLOCKS/SNOOPY.BLK").c_str()); },
            "File not found",
            "tavlorix: copying the block file of AREA SNOOPY: BLOCKS\\SNOOPY.BLK "
            "({D}/BLOCKS/SNOOPY.BLK): No such file or directory\n"},
        FailureCase{"MissingHeaderTemplate",
                    [](const Scratch& d) { std::remove((d.path() + "/QLEPHEAD.DAT").c_str()); },
                    "File not found",
                    "tavlorix: opening the header template: QLEPHEAD.DAT ({D}/QLEPHEAD.DAT): No "
                    "such file or directory\n"},
        // LF line ends make the table one long record that runs out of fields.
        FailureCase{"AreaTableWithLfLineEnds",
                    [](const Scratch& d) {
                      d.Write("TAVLORIX.DAT", "AREA OTHER,Other,O.BLK\nAREA SNOOPY,Snoopy,S.BLK\n");
                    },
                    "Input past end of file",
                    "tavlorix: searching the area table for AREA SNOOPY: TAVLORIX.DAT "
                    "({D}/TAVLORIX.DAT): Input past end of file\n"},
        FailureCase{"UnreadableTicFile",
                    [](const Scratch& d) { mkdir((d.path() + "/INBOUND/WAIT.TIC").c_str(), 0755); },
                    "Path/File access error",
                    "tavlorix: opening a TIC file: INBOUND\\WAIT.TIC ({D}/INBOUND/WAIT.TIC): Is a "
                    "directory\n"}),
    CaseName());

// A block file that is the output file itself is read as last week's
// bulletin, however long the header: the run never reads what it writes.
TEST(FailedRunTest, BlockFileThatIsTheOutputReadsLastWeeksBulletin) {
  Bbs s;
  s.dir.Write("TAVLORIX.DAT", "AREA SNOOPY,Snoopy files,NEWFILES.TXT\r\n");
  s.dir.Write("QLEPHEAD.DAT", std::string(600, 'h') + "\r\n");
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(s.dir.Read("NEWFILES.TXT"), std::string(600, 'H') + "\r\nSNOOPY FILES\r\n" + kLastWeek);
  EXPECT_EQ(s.Mode(), 0604u);
}

// The examples of a wrong line 1: each ends the run with its error before the
// listing is made.
struct InboundCase {
  const char* name;
  std::string line1;
  std::string report;
};

class WrongInboundTest : public ::testing::TestWithParam<InboundCase> {};

TEST_P(WrongInboundTest, IsAnErrorNotAQuietWeek) {
  Bbs s;
  s.dir.MakeDirectory("fidonet-inbound");
  WriteConfig(s.dir, GetParam().line1, "NEWFILES.TXT");
  for (bool comspec : {false, true}) {
    SCOPED_TRACE(comspec ? "COMSPEC" : "built-in interpreter");
    Result result = comspec ? s.dir.Run("/bin/true") : s.dir.Run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, GetParam().report);
    EXPECT_TRUE(result.err.starts_with("tavlorix: looking for the inbound directory"))
        << result.err;
    EXPECT_FALSE(s.dir.Exists("TICINFO.DAT"));
    EXPECT_EQ(s.dir.Read("NEWFILES.TXT"), kLastWeek);
  }
}

const std::string kPathNotFound = "\r\nPath not found in module TAVLORIX at address 0002:0009\r\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, WrongInboundTest,
    ::testing::Values(
        InboundCase{"Typo", "INBOUNDX", kPathNotFound},
        InboundCase{"LongHostName", "fidonet-inbound", kPathNotFound},
        InboundCase{"AnotherDrive", "D:\\", kPathNotFound},
        InboundCase{"RelativeOnAnotherDrive", "D:INBOUND",
                    "\r\nDevice unavailable in module TAVLORIX at address 0002:0009\r\n"},
        InboundCase{"ByteOrderMark", "\xEF\xBB\xBFINBOUND", kPathNotFound},
        InboundCase{"Empty", "",
                    "\r\nBad file name or number in module TAVLORIX at address 0002:0009\r\n"}),
    CaseName());

// The alias of the long name reaches it, with a warning that it need not
// stay put, and an inbound directory without TIC files is still a quiet week.
TEST(WrongInboundTest, TheAliasAndAnEmptyDirectoryAreFine) {
  Bbs s;
  s.dir.MakeDirectory("fidonet-inbound");
  WriteConfig(s.dir, "FIDONE~1", "NEWFILES.TXT");
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(
      result.err.starts_with("tavlorix: warning: the inbound directory FIDONE~1 reaches "
                             "fidonet-inbound only through FIDONE~1"))
      << result.err;
  EXPECT_EQ(s.dir.Read("NEWFILES.TXT"), kLastWeek);
}

}  // namespace
}  // namespace tavlorix
