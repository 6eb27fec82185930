// --report: what a run did, on standard error, after a normal or empty run
// only.
#include <cstdlib>
#include <ctime>

#include "gtest/gtest.h"
#include "testing/host_tools.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// The tests run the program with --report in a small working directory and compare the exit
// status, the files and standard error. After a good run standard error has to match as a whole;
// after a failed one it may hold other messages, so it goes through ReportLines first. That
// function keeps the lines with the report prefix, and an empty result means that no report was
// written.
std::string ReportLines(const Result& result) {
  std::string lines;
  for (std::size_t at = 0, end; at < result.err.size(); at = end + 1) {
    end = result.err.find('\n', at);
    std::string line = result.err.substr(at, end - at);
    if (line.rfind("tavlorix: report: ", 0) == 0) lines += line + "\n";
  }
  return lines;
}

// The report without its first line, which names when and where the run
// was made (checked on its own below).
std::string AfterTheRunLine(const std::string& err) {
  std::size_t first = err.find("tavlorix: report: run: ");
  EXPECT_NE(first, std::string::npos) << err;
  if (first == std::string::npos) return err;
  return err.substr(0, first) + err.substr(err.find('\n', first) + 1);
}

// A table of two areas with their block files and a header, but no TIC file; a test adds its own,
// or makes IN empty.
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
  EXPECT_EQ(AfterTheRunLine(WithoutWarnings(result.err)),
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
  EXPECT_EQ(AfterTheRunLine(result.err),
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
  // This replaces the table of Bbs: ALPHA is still found, but its block file does not exist.
  s.dir.Write("TAVLORIX.DAT", Lines({"AREA ALPHA,Alpha,MISSING.BLK"}));
  Result result = s.dir.RunWith({"--report"});
  // The missing block file fails twice: the second time the report is fatal.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(ReportLines(result), "");
}

// The first line: the local time the run began, with its offset from UTC,
// and the working directory, so that a log of many weeks tells them apart.
TEST(ReportTest, FirstLineNamesTheTimeAndTheWorkingDirectory) {
  Bbs s;
  s.dir.Write("IN/1.TIC", Lines({"Area alpha"}));
  ASSERT_EQ(setenv("TZ", "<+0130>-1:30", 1), 0);  // the child's local time, 1:30 east of UTC
  std::time_t before = std::time(nullptr);
  Result result = s.dir.RunWith({"--report"});
  std::time_t after = std::time(nullptr);
  unsetenv("TZ");
  ASSERT_EQ(result.status, 0);
  std::string line = ReportLines(result).substr(0, ReportLines(result).find('\n'));
  std::tm local = {};
  const char* rest = strptime(line.c_str(), "tavlorix: report: run: %Y-%m-%dT%H:%M:%S", &local);
  ASSERT_NE(rest, nullptr) << line;
  EXPECT_EQ(std::string(rest), "+01:30 in " + s.dir.path()) << line;
  std::time_t started = timegm(&local) - 90 * 60;
  EXPECT_GE(started, before) << line;
  EXPECT_LE(started, after) << line;
}

TEST(ReportTest, NothingAfterAFatalReport) {
  Bbs s;
  s.dir.Write("IN/1.TIC", "");
  // The run without the option supplies the expected standard output, which --report must not
  // change even when the run fails.
  Result plain = s.dir.Run();
  Result result = s.dir.RunWith({"--report"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, plain.out);
  EXPECT_EQ(ReportLines(result), "");
}

}  // namespace
}  // namespace tavlorix
