// --write-empty: a week without TIC files writes a bulletin that says so, in
// place of last week's; a week with TIC files is what it is without it.
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

struct Week {
  Week() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.MakeDirectory("IN");
    dir.Write("TAVLORIX.DAT", "AREA ALPHA,Alpha files,ALPHA.BLK\r\n");
    dir.Write("QLEPHEAD.DAT", "New files\r\n==========\r\n");
    dir.Write("ALPHA.BLK", "alpha block\r\n");
    dir.Write("NEWS.TXT", "LAST WEEK\r\n");
  }
  Scratch dir;
};

struct EmptyWeekCase {
  const char* name;
  std::vector<std::string> args;
  bool tic_file;         // a TIC file of AREA ALPHA arrived
  std::string bulletin;  // NEWS.TXT after the run
  std::string report;    // the last line of --report
};

const std::string kLastWeek = "LAST WEEK\r\n";
const std::string kNothingNew = "NEW FILES\r\n==========\r\nNO NEW FILES THIS WEEK.\r\n";
const std::string kAlpha = "NEW FILES\r\n==========\r\nALPHA FILES\r\nALPHA BLOCK\r\n";

class EmptyWeekTest : public ::testing::TestWithParam<EmptyWeekCase> {};

TEST_P(EmptyWeekTest, WritesTheBulletinOnlyWhereAsked) {
  const EmptyWeekCase& c = GetParam();
  Week week;
  if (c.tic_file) week.dir.Write("IN/A.TIC", "Area alpha\r\nFile a.zip\r\nSize 1\r\n");
  std::vector<std::string> args = c.args;
  args.push_back("--report");
  Result run = week.dir.RunWith(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(week.dir.Read("NEWS.TXT"), c.bulletin);
  std::string last = run.err.substr(run.err.rfind("tavlorix: report: bulletin: "));
  EXPECT_EQ(last, "tavlorix: report: bulletin: " +
                      (c.report.empty() ? week.dir.path() + "/NEWS.TXT (" +
                                              std::to_string(c.bulletin.size()) + " bytes)"
                                        : c.report) +
                      "\n");
  EXPECT_FALSE(week.dir.Exists("TICINFO.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Weeks, EmptyWeekTest,
    ::testing::Values(EmptyWeekCase{"WithoutTheOption",
                                    {},
                                    false,
                                    kLastWeek,
                                    "not written, no TIC file in the inbound directory"},
                      EmptyWeekCase{"WithTheOption", {"--write-empty"}, false, kNothingNew, ""},
                      EmptyWeekCase{
                          "WithFilesToo", {"--write-empty", "--files"}, false, kNothingNew, ""},
                      EmptyWeekCase{"ATicFileArrived", {"--write-empty"}, true, kAlpha, ""},
                      EmptyWeekCase{"ATicFileArrivedWithFiles",
                                    {"--write-empty", "--files"},
                                    true,
                                    kAlpha + "A.ZIP                 1\r\n1 FILE, 1 BYTE\r\n"
                                             "TOTAL: 1 FILE, 1 BYTE IN 1 AREA\r\n",
                                    ""}),
    CaseName());

// The page of --html goes with the bulletin: written with it, or left.
TEST(EmptyWeekPageTest, IsWrittenOnlyWithTheBulletin) {
  Week week;
  Result plain = week.dir.RunWith({"--html=news.html"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_FALSE(week.dir.Exists("news.html"));
  Result written = week.dir.RunWith({"--write-empty", "--html=news.html"});
  EXPECT_EQ(written.status, 0) << written.err;
  ASSERT_TRUE(week.dir.Exists("news.html"));
  std::string page = week.dir.Read("news.html");
  EXPECT_NE(page.find("NEW FILES"), std::string::npos) << page;
  EXPECT_NE(page.find("NO NEW FILES THIS WEEK."), std::string::npos) << page;
}

// The header template is read as in any week: missing, it fails the run,
// which keeps last week's bulletin.
TEST(EmptyWeekFailureTest, MissingHeaderTemplateKeepsLastWeek) {
  Week week;
  std::remove((week.dir.path() + "/QLEPHEAD.DAT").c_str());
  Result run = week.dir.RunWith({"--write-empty"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\r\nFile not found in module TAVLORIX at address 0005:0004\r\n");
  EXPECT_EQ(week.dir.Read("NEWS.TXT"), kLastWeek);
  Result plain = week.dir.RunWith({});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(week.dir.Read("NEWS.TXT"), kLastWeek);
}

}  // namespace
}  // namespace tavlorix
