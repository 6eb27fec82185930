// Without --area-keyword, TIC files whose area line no key of the usual form
// can match are named on standard error; the run itself stays as it was, and
// nothing it prints shows a TIC file's text past its area line.
#include <cctype>
#include <filesystem>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

const std::string kAdvice = "; --area-keyword finds the Area line anywhere in the file\n";

struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT", Lines({"AREA NODEDIFF,Nodelist differences,DIFF.BLK"}));
    dir.Write("QLEPHEAD.DAT", Lines({"This week"}));
    dir.Write("DIFF.BLK", Lines({"nodediff.a55"}));
  }
  // The warning about IN/name, the area line as it shows it, and why.
  std::string Warning(const std::string& name, const std::string& shown,
                      const std::string& why) const {
    return "tavlorix: warning: IN\\" + name + " (" + dir.path() + "/IN/" + name +
           "): its area line '" + shown + "' " + why + kAdvice;
  }
  Scratch dir;
};

const std::string kNotArea = "does not begin with Area";
const std::string kControl = "holds a TAB or other control byte (LF line ends read as one line)";

struct TicCase {
  const char* name;
  std::string bytes;
  std::string shown;  // the area line in the warning; none when empty
  std::string why;
};

class TicWarningTest : public ::testing::TestWithParam<TicCase> {};

TEST_P(TicWarningTest, NamesTheFileAndTheCutAreaLine) {
  const TicCase& c = GetParam();
  Bbs s;
  s.dir.Write("IN/T.TIC", c.bytes);
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, c.shown.empty() ? "" : s.Warning("T.TIC", c.shown, c.why));
}

INSTANTIATE_TEST_SUITE_P(
    AreaLines, TicWarningTest,
    ::testing::Values(
        TicCase{"AreaFirst", "Area NODEDIFF\r\nPw secret\r\n", "", ""},
        TicCase{"AnyLetterCase", "aReA nodediff\r\n", "", ""},
        TicCase{"CreatedByFirst", "Created by HTick\r\nArea NODEDIFF\r\n", "CREATED BY HTICK",
                kNotArea},
        TicCase{"KeywordWithoutBlank", "AreaNODEDIFF\r\n", "AREANODEDIFF", kNotArea},
        TicCase{"BlankBeforeTheKeyword", " Area NODEDIFF\r\n", " AREA NODEDIFF", kNotArea},
        TicCase{"LfLineEnds", "Area NODEDIFF\nPw secret\n", "AREA NODEDIFF...", kControl},
        TicCase{"LfLineEndsCreatedBy", "Created by Allfix\nArea NODEDIFF\nPw secret\n",
                "CREATED BY ALLFIX...", kNotArea},
        TicCase{"TabAfterTheKeyword", "Area\tNODEDIFF\r\n", "AREA...", kControl},
        TicCase{"EscapeInTheLine", "Area NODE\x1b[2JDIFF\r\n", "AREA NODE...", kControl},
        TicCase{"CutAt76Bytes", "Created by " + std::string(100, 'x') + "\r\n",
                "CREATED BY " + std::string(65, 'X') + "...", kNotArea}),
    CaseName());

// Twenty lines name a file each; one more counts the rest. The bulletin is
// that of the same run without them.
TEST(TicWarningsTest, AtMostTwentyLinesThenTheCountOfTheRest) {
  Bbs s;
  std::string expected;
  for (int i = 10; i < 33; ++i) {
    std::string name = "C" + std::to_string(i) + ".TIC";
    s.dir.Write("IN/" + name, "Created by x\r\nArea NODEDIFF\r\n");
    if (i < 30) expected += s.Warning(name, "CREATED BY X", kNotArea);
  }
  s.dir.Write("IN/D.TIC", "Area NODEDIFF\r\n");
  expected += "tavlorix: warning: 3 more TIC files whose area line is not of the usual form\n";
  Result result = s.dir.Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, expected);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines({"THIS WEEK", "NODELIST DIFFERENCES", "NODEDIFF.A55"}));
}

// An LF-ended TIC file swallows the one after it in the area lists; neither
// the report nor the failure line shows what followed its first line end.
TEST(TicWarningsTest, NothingPrintedShowsATicFilePastItsAreaLine) {
  Bbs s;
  s.dir.Write("IN/A.TIC", "Created by Allfix\nArea NODEDIFF\nPw secret\n");
  s.dir.Write("IN/B.TIC", "Area ZZZ\r\n");
  Result report = s.dir.RunWith({"--report"});
  EXPECT_EQ(report.status, 0);
  EXPECT_NE(report.err.find("tavlorix: report: unmatched area: CREATED BY ALLFIX...\n"),
            std::string::npos)
      << report.err;
  std::filesystem::remove(s.dir.path() + "/TAVLORIX.DAT");  // fails at the first item
  Result failed = s.dir.Run();
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("tavlorix: searching the area table for CREATED BY ALLFIX...: "),
            std::string::npos)
      << failed.err;
  for (const Result& result : {report, failed}) {
    for (const std::string& text : {result.out, result.err}) {
      EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
      EXPECT_EQ(text.find("PW"), std::string::npos) << text;
    }
  }
}

// A tick processor's TIC file with its password after a first line that
// holds a comma: the area line's pieces are items of their own, and a
// piece runs on past the line end (an LF dropped, a quote left open). In
// either mode, no byte after the area line reaches standard output or
// standard error, with --report, --files or --check; Q.TIC's area line,
// the next in the area lists, ends a quoted piece's run as well.
struct SecretCase {
  const char* name;
  std::string first_line;  // the TIC file's first line, before its line end
  std::string line_end;
};

class SecretTest : public ::testing::TestWithParam<SecretCase> {};

TEST_P(SecretTest, NoByteAfterTheAreaLineIsPrinted) {
  const SecretCase& c = GetParam();
  const std::string& end = c.line_end;
  const std::vector<std::vector<std::string>> option_sets = {
      {}, {"--report"}, {"--report", "--files", "-k"}, {"--check"}, {"--check", "--files"}};
  for (bool keyword : {false, true}) {
    for (std::vector<std::string> options : option_sets) {
      if (keyword) options.push_back("--area-keyword");
      Bbs s;
      s.dir.Write("IN/P.TIC", c.first_line + end + "Pw TOPSECRET" + end + "Area FOO" + end +
                                  "File SECRETFILE.ZIP" + end + "Desc SECRETDESC" + end);
      s.dir.Write("IN/Q.TIC", "Zz last area line\r\nPw QSECRET\r\n");
      s.dir.Write("IN/R.TIC", "Area NODEDIFF\r\nFile NODEDIFF.A55\r\n");
      Result result = s.dir.RunWith(options);
      std::string shown;
      for (const std::string& option : options) shown += option + " ";
      for (const std::string& text : {result.out, result.err}) {
        std::string upper = text;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (const char* secret : {"TOPSECRET", "SECRETFILE", "SECRETDESC", "QSECRET", "PW "}) {
          EXPECT_EQ(upper.find(secret), std::string::npos) << shown << "\n" << text;
        }
        if (keyword) continue;  // there the Area line is the area line
        EXPECT_EQ(upper.find("AREA FOO"), std::string::npos) << shown << "\n" << text;
        EXPECT_EQ(upper.find("V1PW"), std::string::npos) << shown << "\n" << text;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    TicFiles, SecretTest,
    ::testing::Values(SecretCase{"Lf", "Created by tick, v1", "\n"},
                      SecretCase{"CrLf", "Created by tick, v1", "\r\n"},
                      SecretCase{"QuoteLf", "Created by tick, \"v1", "\n"},
                      SecretCase{"QuoteCrLf", "Created by tick, \"v1", "\r\n"},
                      SecretCase{"TwoCommasLf", "Created by tick, v1, build 7", "\n"},
                      SecretCase{"TwoCommasCrLf", "Created by tick, v1, build 7", "\r\n"}),
    CaseName());

}  // namespace
}  // namespace tavlorix
