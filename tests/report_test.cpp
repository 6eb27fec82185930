// --report: what a run did, on standard error, after a normal or empty run
// only.
#include "gtest/gtest.h"
#include "testing/host_tools.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

std::string ReportLines(const Result& result) {
  std::string lines;
  for (std::size_t at = 0, end; at < result.err.size(); at = end + 1) {
    end = result.err.find('\n', at);
    std::string line = result.err.substr(at, end - at);
    if (line.rfind("tavlorix: report: ", 0) == 0) lines += line + "\n";
  }
  return lines;
}

struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT", Lines({"AREA ALPHA,Alpha,A.BLK", "AREA BETA,Beta,B.BLK"}));
    dir.Write("QLEPHEAD.DAT", Lines({"Head"}));
    dir.Write("A.BLK", Lines({"a"}));
    dir.Write("B.BLK", Lines({"b"}));
  }
  Scratch dir;
};

TEST(ReportTest, RunWithUnmatchedAreas) {
  Bbs s;
  s.dir.Write("IN/1.TIC", Lines({"Area alpha"}));
  s.dir.Write("IN/2.TIC", Lines({"Area GAMMA"}));
  s.dir.Write("IN/3.TIC", Lines({"Area alpha"}));
  s.dir.Write("IN/4.TIC", Lines({"Area beta"}));
  s.dir.Write("IN/5.TIC", Lines({"Created by HTick"}));
  Result result = s.dir.RunWith({"--report"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  std::string bulletin = Lines({"HEAD", "ALPHA", "A", "BETA", "B"});
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), bulletin);
  EXPECT_EQ(WithoutWarnings(result.err),
            "tavlorix: report: TIC files read: 5\n"
            "tavlorix: report: distinct area lines: 4\n"
            "tavlorix: report: areas written: 2\n"
            "tavlorix: report: area items read: 4 (2 written, 2 unmatched)\n"
            "tavlorix: report: unmatched area: AREA GAMMA\n"
            "tavlorix: report: unmatched area: CREATED BY HTICK\n"
            "tavlorix: report: bulletin: " +
                s.dir.path() + "/NEWS.TXT (" + std::to_string(bulletin.size()) + " bytes)\n");
}

TEST(ReportTest, EmptyRun) {
  Bbs s;
  s.dir.MakeDirectory("IN");
  Result result = s.dir.RunWith({"--report"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "tavlorix: report: TIC files read: 0\n"
            "tavlorix: report: distinct area lines: 0\n"
            "tavlorix: report: areas written: 0\n"
            "tavlorix: report: area items read: 0 (0 written, 0 unmatched)\n"
            "tavlorix: report: bulletin: not written, no TIC file in the inbound "
            "directory\n");
  EXPECT_FALSE(s.dir.Exists("NEWS.TXT"));
}

TEST(ReportTest, NothingAfterAFailureThatRecurs) {
  Bbs s;
  s.dir.Write("IN/1.TIC", Lines({"Area alpha"}));
  s.dir.Write("IN/2.TIC", Lines({"Area alpha"}));
  s.dir.Write("TAVLORIX.DAT", Lines({"AREA ALPHA,Alpha,MISSING.BLK"}));
  Result result = s.dir.RunWith({"--report"});
  // The missing block file fails twice: the second time the report is fatal.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReportLines(result), "");
}

TEST(ReportTest, NothingAfterAFatalReport) {
  Bbs s;
  s.dir.Write("IN/1.TIC", "");
  Result plain = s.dir.Run();
  Result result = s.dir.RunWith({"--report"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(ReportLines(result), "");
}

}  // namespace
}  // namespace tavlorix
