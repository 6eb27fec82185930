// The whole program, run as a sysop runs it, in scratch working directories.
#include <sys/stat.h>

#include <regex>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "testing/host_tools.h"
#include "testing/test_labels.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// Whole runs on the read-ahead's threads: tools/tsan.sh runs these under ThreadSanitizer.
TAVLORIX_TEST_LABELS("threads");

const std::vector<std::string> kTemporaryFiles = {"TICAREA.DAT", "TICAREA.TXT", "TICINFO.DAT"};

bool AnyTemporaryFile(const Scratch& dir) {
  for (const std::string& name : kTemporaryFiles) {
    if (dir.Exists(name)) return true;
  }
  return false;
}

// A working directory with the inbound directory IN and the output NEWS.TXT.
struct Bbs {
  Bbs() { WriteConfig(dir, "IN", "NEWS.TXT"); }
  void Tic(const std::string& name, const std::string& area) const {
    dir.Write("IN/" + name, area + "\r\nFile x.zip\r\nDesc Something\r\n");
  }
  Scratch dir;
};

// The error report line, whatever the place number.
std::string ReportPattern(const std::string& message) {
  return "\r\n" + message + " in module TAVLORIX at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

bool IsReport(const std::string& out, const std::string& message) {
  return std::regex_match(out, std::regex(ReportPattern(message)));
}

TEST(RunTest, OneTicFileTravelsToTheBulletin) {
  Bbs s;
  s.Tic("ABC.TIC", "Area alpha");
  s.dir.Write("TAVLORIX.DAT", "AREA ALPHA,Alpha files,ALPHA.BLK\r\n");
  s.dir.Write("QLEPHEAD.DAT", "New files this week\r\n");
  s.dir.Write("ALPHA.BLK", "Arrived in alpha:\r\n");
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"),
            Lines({"NEW FILES THIS WEEK", "ALPHA FILES", "ARRIVED IN ALPHA:"}));
  EXPECT_FALSE(AnyTemporaryFile(s.dir));
}

TEST(RunTest, TwoOfThreeAreasAreListed) {
  Bbs s;
  s.Tic("G.TIC", "GAMMA");
  s.Tic("B.TIC", "beta");
  s.Tic("A.TIC", "Alpha");
  s.dir.Write("TAVLORIX.DAT",
              Lines({"ALPHA,Alpha files,ALPHA.BLK", "BETA,Beta files,BLK/BETA.BLK"}));
  s.dir.Write("QLEPHEAD.DAT", "");
  s.dir.Write("ALPHA.BLK", Lines({"a1", "a2"}));
  s.dir.Write("BLK/BETA.BLK", Lines({"b1"}));
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines({"ALPHA FILES", "A1", "A2", "BETA FILES", "B1"}));
}

struct HeaderCase {
  const char* name;
  std::string header;
  std::string expected;
};

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, HeaderTemplateIsCopiedUpperCased) {
  Bbs s;
  s.Tic("A.TIC", "NONE");
  s.dir.Write("TAVLORIX.DAT", "");
  s.dir.Write("QLEPHEAD.DAT", GetParam().header);
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, HeaderTest,
    ::testing::Values(HeaderCase{"Empty", "", ""},
                      HeaderCase{"LfOnlyLines", "one\ntwo\n", "ONE\nTWO\n\r\n"},
                      HeaderCase{"NoFinalLineEnd", "a, \"b\"  \r\nlast", "A, \"B\"  \r\nLAST\r\n"},
                      HeaderCase{"CtrlZEndsIt",
                                 "top\r\n\x1A"
                                 "hidden\r\n",
                                 "TOP\r\n"},
                      HeaderCase{"EmptyLinesKept", "\r\n\r\nx\r\n\r\n", "\r\n\r\nX\r\n\r\n"},
                      HeaderCase{"HighBytesUnchanged", "caf\xe9 \x81\r\n", "CAF\xe9 \x81\r\n"}),
    CaseName());

TEST(RunTest, AreaTableFieldRules) {
  Bbs s;
  s.Tic("1.TIC", "ALPHA");
  s.Tic("2.TIC", "BETA");
  s.Tic("3.TIC", "GAMMA ONE");
  s.Tic("4.TIC", "DELTA");
  s.dir.Write(
      "TAVLORIX.DAT",
      Lines({"  alpha  ,\"Alpha, 22 Dec\",A.BLK",  // lower-case key with blanks, quoted comma
             "BETA,Beta files",                    // record over two lines
             "B.BLK",
             "GAMMA  ONE,Never,A.BLK",                    // blanks inside a key count
             "DELTA,Delta,D.BLK,EXTRA", "Shifted,S.BLK",  // fourth field starts a record
             "ALPHA,Second alpha,A.BLK"}));
  s.dir.Write("QLEPHEAD.DAT", "");
  s.dir.Write("A.BLK", "a\r\n");
  s.dir.Write("B.BLK", "b\r\n");
  s.dir.Write("D.BLK", "d\r\n");
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines({"ALPHA, 22 DEC", "A", "BETA FILES", "B", "DELTA", "D"}));
}

TEST(RunTest, ExtraEmptyLineInTableFailsAtFirstUnmatchedItem) {
  Bbs s;
  s.Tic("1.TIC", "ALPHA");
  s.Tic("2.TIC", "BETA");
  s.dir.Write("TAVLORIX.DAT", "ALPHA,Alpha,A.BLK\r\n\r\n");
  s.dir.Write("QLEPHEAD.DAT", "head\r\n");
  s.dir.Write("A.BLK", "a\r\n");
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(IsReport(result.out, "Input past end of file")) << result.out;
  EXPECT_EQ(WithoutWarnings(result.err),
            "tavlorix: searching the area table for BETA: TAVLORIX.DAT (" + s.dir.path() +
                "/TAVLORIX.DAT): Input past end of file\n");
  EXPECT_FALSE(s.dir.Exists("NEWS.TXT")) << "a failed run left a bulletin";
  EXPECT_TRUE(s.dir.Exists("TICINFO.DAT"));
  EXPECT_TRUE(s.dir.Exists("TICAREA.TXT"));
}

TEST(RunTest, MissingBlockFileIsRetriedOnceThenReported) {
  Bbs s;
  s.Tic("1.TIC", "ALPHA");
  s.dir.Write("TAVLORIX.DAT", "ALPHA,Alpha,GONE.BLK\r\n");
  s.dir.Write("QLEPHEAD.DAT", "head\r\n");
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(IsReport(result.out, "File not found")) << result.out;
  EXPECT_EQ(WithoutWarnings(result.err), "tavlorix: copying the block file of ALPHA: GONE.BLK (" +
                                             s.dir.path() +
                                             "/GONE.BLK): No such file or directory\n");
  EXPECT_FALSE(s.dir.Exists("NEWS.TXT")) << "a failed run left a bulletin";
  EXPECT_TRUE(s.dir.Exists("TICAREA.DAT"));
}

TEST(RunTest, EmptyRunLeavesTheOutputFileAlone) {
  Bbs s;
  s.dir.Write("IN/README.TXT", "not a tic\r\n");
  s.dir.Write("NEWS.TXT", "last week's bulletin\r\n");
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), "last week's bulletin\r\n");
  EXPECT_FALSE(AnyTemporaryFile(s.dir));
}

TEST(RunTest, LongerOldOutputIsReplacedExactly) {
  Bbs s;
  s.Tic("A.TIC", "X");
  s.dir.Write("TAVLORIX.DAT", "");
  s.dir.Write("QLEPHEAD.DAT", "short\r\n");
  s.dir.Write("NEWS.TXT", std::string(5000, 'o'));
  EXPECT_EQ(s.dir.Run().status, 0);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), "SHORT\r\n");
}

TEST(RunTest, MissingConfigurationIsReported) {
  Scratch dir;
  Result result = dir.Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "\r\nFile not found in module TAVLORIX at address 0002:0001\r\n");
  EXPECT_TRUE(dir.Names().empty());
}

TEST(RunTest, MissingInterpreterIsReported) {
  Bbs s;
  s.dir.MakeDirectory("IN");
  Result result = s.dir.Run("/nonexistent/command.com");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "\r\nIllegal function call in module TAVLORIX at address 0002:0008\r\n");
  EXPECT_FALSE(AnyTemporaryFile(s.dir));
}

TEST(RunTest, ExternalInterpreterWritesTheListing) {
  Bbs s;
  s.dir.Write("IN/ABC.TIC", "Area one\r\n");
  s.dir.Write("TAVLORIX.DAT", "AREA ONE,One,ONE.BLK\r\n");
  s.dir.Write("QLEPHEAD.DAT", "");
  s.dir.Write("ONE.BLK", "");
  // The listing names the file with its name field filled up with blanks.
  s.dir.Write("listing.sh",
              "#!/bin/sh\n[ \"$1\" = /C ] && [ \"$2\" = 'DIR IN > TICINFO.DAT' ] || exit 1\n"
              "printf ' Volume in drive C\\r\\nABC      TIC       12\\r\\n' > TICINFO.DAT\n");
  chmod((s.dir.path() + "/listing.sh").c_str(), 0755);
  Result result = s.dir.Run(s.dir.path() + "/listing.sh");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), "ONE\r\n");
}

}  // namespace
}  // namespace tavlorix
