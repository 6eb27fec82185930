// --area-keyword: TIC files as tick processors write them give the bulletin
// that the same areas give with the Area line first.
#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// A working directory whose table knows NODEDIFF and NODELIST.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT", Lines({"AREA NODEDIFF,Nodelist differences,DIFF.BLK",
                                     "AREA NODELIST,Nodelists,LIST.BLK"}));
    dir.Write("QLEPHEAD.DAT", Lines({"This week"}));
    dir.Write("DIFF.BLK", Lines({"nodediff.a55"}));
    dir.Write("LIST.BLK", Lines({"nodelist.z55"}));
  }
  Scratch dir;
};

// The bulletin of a run without options on TIC files whose first line is
// Area and the area; for no area, on one TIC file of an area the table does
// not know.
std::string Canonical(const std::vector<std::string>& areas) {
  Bbs s;
  if (areas.empty()) s.dir.Write("IN/NONE.TIC", Lines({"Area UNLISTED"}));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    s.dir.Write("IN/C" + std::to_string(i) + ".TIC", Lines({"Area " + areas[i], "File x.zip"}));
  }
  EXPECT_EQ(s.dir.Run().status, 0);
  return s.dir.Read("NEWS.TXT");
}

struct TicCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> areas;  // what the file stands for, as the Area-first form
};

class AreaKeywordTest : public ::testing::TestWithParam<TicCase> {};

TEST_P(AreaKeywordTest, GivesTheBulletinOfTheAreaFirstForm) {
  Bbs s;
  s.dir.Write("IN/T.TIC", GetParam().bytes);
  Result result = s.dir.RunWith({"--area-keyword"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Canonical(GetParam().areas));
}

INSTANTIATE_TEST_SUITE_P(
    TickProcessors, AreaKeywordTest,
    ::testing::Values(
        TicCase{"AreaFirst", "Area NODEDIFF\r\nFile x.zip\r\n", {"NODEDIFF"}},
        TicCase{"CreatedByFirst",
                "Created by HTick 1.4\r\nFile nodediff.a55\r\nArea NODEDIFF\r\nPw secret\r\n",
                {"NODEDIFF"}},
        TicCase{"LfLineEnds", "Created by Allfix\nArea NODEDIFF\nPw secret\n", {"NODEDIFF"}},
        TicCase{"CrAloneLineEnds", "Created by x\rArea NODEDIFF\r", {"NODEDIFF"}},
        TicCase{"MixedCase", "created by x\r\naReA nodediff\r\n", {"NODEDIFF"}},
        TicCase{"TabAfterTheKeyword", "Created by x\nAREA\tNODEDIFF\n", {"NODEDIFF"}},
        TicCase{"BlankAfterTheValue", "Created by x\r\nArea NODEDIFF \r\n", {"NODEDIFF"}},
        TicCase{"BlanksAndTabsAroundTheValue", "Area \t NODEDIFF\t \n", {"NODEDIFF"}},
        TicCase{"LastLineWithoutLineEnd", "Created by x\nArea NODEDIFF", {"NODEDIFF"}},
        TicCase{"FirstAreaLineCounts", "Area NODELIST\nArea NODEDIFF\n", {"NODELIST"}},
        TicCase{"KeywordNeedsABlankOrTab",
                "Areas 5\r\nAreaNODEDIFF\r\nAreadesc Nodelists\r\nArea NODELIST\r\n",
                {"NODELIST"}},
        TicCase{"NoAreaLine", "Created by x\r\nFile x.zip\r\nAreaNODEDIFF\r\n", {}},
        TicCase{"KeywordNotAtTheLineStart", " Area NODEDIFF\r\nDesc Area NODELIST\r\n", {}}),
    CaseName());

// Several files of several tick processors in one inbound, with the report.
TEST(AreaKeywordTest, MixedInboundAndItsReport) {
  Bbs s;
  s.dir.Write("IN/A.TIC", "Created by HTick\r\nArea NODEDIFF\r\n");
  s.dir.Write("IN/B.TIC", "Created by x\nArea\tnodelist\nPw p\n");
  s.dir.Write("IN/C.TIC", "Created by x\r\nFile a.zip\r\n");
  s.dir.Write("IN/D.TIC", "Area NODEDIFF\r\n");
  Result result = s.dir.RunWith({"--area-keyword", "--report"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Canonical({"NODEDIFF", "NODELIST"}));
  EXPECT_NE(result.err.find("tavlorix: report: TIC files read: 4\n"
                            "tavlorix: report: distinct area lines: 2\n"
                            "tavlorix: report: areas written: 2\n"
                            "tavlorix: report: area items read: 2 (2 written, 0 unmatched)\n"
                            "tavlorix: report: TIC file without an area line: IN\\C.TIC\n"),
            std::string::npos)
      << result.err;
}

// The value of the Area line is trimmed: a trailing blank makes no second
// area, and --check reads it so.
TEST(AreaKeywordTest, TrailingBlankIsTheSameArea) {
  Bbs s;
  s.dir.Write("IN/A.TIC", "Area NODEDIFF \r\nFile a.zip\r\n");
  s.dir.Write("IN/B.TIC", "Area NODEDIFF\r\nFile b.zip\r\n");
  Result result = s.dir.RunWith({"--area-keyword", "--report"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Canonical({"NODEDIFF"}));
  EXPECT_NE(result.err.find("tavlorix: report: distinct area lines: 1\n"), std::string::npos)
      << result.err;
}

// Without the option the first line is the area line, whatever it holds.
TEST(AreaKeywordTest, WithoutTheOptionTheFirstLineCounts) {
  Bbs s;
  s.dir.Write("IN/A.TIC", "Created by HTick\r\nArea NODEDIFF\r\n");
  EXPECT_EQ(s.dir.Run().status, 0);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines({"THIS WEEK"}));
}

// A line too long to hold fails where the area line is read in both modes.
TEST(AreaKeywordTest, LongLineFailsWhereTheAreaLineIsRead) {
  Bbs plain;
  Bbs keyword;
  std::string long_line(40000, 'x');
  plain.dir.Write("IN/A.TIC", long_line + "\r\n");
  keyword.dir.Write("IN/A.TIC", "Created by x\n" + long_line + "\nArea NODEDIFF\n");
  Result a = plain.dir.Run();
  Result b = keyword.dir.RunWith({"--area-keyword"});
  EXPECT_NE(a.out.find("Illegal function call in module TAVLORIX"), std::string::npos);
  EXPECT_EQ(a.out, b.out);
}

// A TIC file without any line fails at the same place in both modes.
TEST(AreaKeywordTest, EmptyTicFileFailsAsWithoutTheOption) {
  Bbs plain;
  Bbs keyword;
  plain.dir.Write("IN/A.TIC", "");
  keyword.dir.Write("IN/A.TIC", "");
  Result a = plain.dir.Run();
  Result b = keyword.dir.RunWith({"--area-keyword"});
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(a.out.find("Input past end of file in module TAVLORIX"), std::string::npos);
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
}  // namespace tavlorix
