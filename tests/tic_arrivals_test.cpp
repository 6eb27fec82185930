// TIC files as a week of a tick processor leaves them, with --area-keyword:
// the later of two arrivals of one file is the TIC file changed later,
// whatever its name, and with --keep-going a TIC file left half written
// costs only itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT", Lines({"AREA ART,Art files,ART.BLK", "AREA GAMES,Games,GAMES.BLK"}));
    dir.Write("QLEPHEAD.DAT", Lines({"This week"}));
    dir.Write("ART.BLK", Lines({"Pictures"}));
    dir.Write("GAMES.BLK", Lines({"Games"}));
    dir.Write("NEWS.TXT", "last week\r\n");
  }
  // Sets the modification time of a file below the directory.
  void Touch(const std::string& name, std::time_t seconds, long nanoseconds) const {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() + "/" + name).c_str(), times, 0), 0) << name;
  }
  Scratch dir;
};

constexpr std::time_t kMonday = 1798138320;  // 2026-12-24 18:52 UTC

struct ArrivalCase {
  const char* name;
  std::vector<std::string> options;
  long first_ns;                   // aa000010.tic, first in the listing: its time past kMonday
  long second_ns;                  // zz000009.tic
  std::vector<std::string> entry;  // the lines after ART's block
};

class ArrivalTest : public ::testing::TestWithParam<ArrivalCase> {};

// Two TIC files announce one file in one area: aa000010.tic is the copy
// resent, zz000009.tic the broken first one.
TEST_P(ArrivalTest, TheLaterArrivalIsTheOneShown) {
  const ArrivalCase& c = GetParam();
  Bbs s;
  s.dir.Write("IN/aa000010.tic", "Area ART\r\nFile ART.ZIP\r\nSize 2\r\nDesc resent\r\n");
  s.dir.Write("IN/zz000009.tic", "Area art\r\nFile art.zip\r\nSize 1\r\nDesc first copy\r\n");
  s.Touch("IN/aa000010.tic", kMonday, c.first_ns);
  s.Touch("IN/zz000009.tic", kMonday, c.second_ns);
  Result result = s.dir.RunWith(c.options);
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<std::string> expected = {"THIS WEEK", "ART FILES", "PICTURES"};
  expected.insert(expected.end(), c.entry.begin(), c.entry.end());
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines(expected));
}

const std::vector<std::string> kResent = {"ART.ZIP               2  RESENT", "1 FILE, 2 BYTES",
                                          "TOTAL: 1 FILE, 2 BYTES IN 1 AREA"};
const std::vector<std::string> kFirstCopy = {"ART.ZIP               1  FIRST COPY",
                                             "1 FILE, 1 BYTE", "TOTAL: 1 FILE, 1 BYTE IN 1 AREA"};
const std::vector<std::string> kKeyword = {"--area-keyword", "--files"};

INSTANTIATE_TEST_SUITE_P(
    Times, ArrivalTest,
    ::testing::Values(
        ArrivalCase{"LaterTimeWinsOverLaterName", kKeyword, 900'000'000, 0, kResent},
        ArrivalCase{"ANanosecondTells", kKeyword, 500'000'001, 500'000'000, kResent},
        ArrivalCase{"EarlierTimeLosesThoughFirstListed", kKeyword, 0, 1, kFirstCopy},
        ArrivalCase{"EqualTimesTheLaterInTheListing", kKeyword, 7, 7, kFirstCopy},
        // Without --area-keyword the listing decides, as it always has.
        ArrivalCase{
            "WithoutAreaKeywordTheListingDecides", {"--files"}, 900'000'000, 0, kFirstCopy}),
    CaseName());

struct UnreadableCase {
  const char* name;
  void (*make)(const Bbs&);  // BROKEN.TIC, between the two good ones
  std::string what;          // the warning after the host path
  std::string failure;       // the report line of a run without -k
};

void Empty(const Bbs& s) {
  s.dir.Write("IN/BROKEN.TIC", "");
}
void OnlyCtrlZ(const Bbs& s) {
  s.dir.Write("IN/BROKEN.TIC", "\x1A");
}
void NoReadPermission(const Bbs& s) {
  s.dir.Write("IN/BROKEN.TIC", "Area GAMES\r\n");
  chmod((s.dir.path() + "/IN/BROKEN.TIC").c_str(), 0);
}
void Directory(const Bbs& s) {
  s.dir.MakeDirectory("IN/BROKEN.TIC");
}

const UnreadableCase kUnreadable[] = {
    {"Empty", Empty, "), line 1: it holds no line",
     "Input past end of file in module TAVLORIX at address 0003:0007"},
    {"OnlyCtrlZ", OnlyCtrlZ, "), line 1: it holds no line",
     "Input past end of file in module TAVLORIX at address 0003:0007"},
    {"NoReadPermission", NoReadPermission, "): Permission denied",
     "Path/File access error in module TAVLORIX at address 0003:0006"},
    {"Directory", Directory, "): Is a directory",
     "Path/File access error in module TAVLORIX at address 0003:0006"},
};

class UnreadableTicTest : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableTicTest, IsSkippedUnderKeepGoing) {
  const UnreadableCase& c = GetParam();
  if (std::string(c.name) == "NoReadPermission" && geteuid() == 0) {
    GTEST_SKIP() << "root reads a file of mode 000";
  }
  Bbs s;
  s.dir.Write("IN/ART.TIC", "Area ART\r\nFile art.zip\r\nSize 5\r\n");
  s.dir.Write("IN/GAMES.TIC", "Created by x\nArea GAMES\nFile doom.zip\nSize 7\n");
  c.make(s);
  Result result = s.dir.RunWith({"--area-keyword", "--files", "-k", "--report"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"),
            Lines({"THIS WEEK", "ART FILES", "PICTURES", "ART.ZIP               5",
                   "1 FILE, 5 BYTES", "GAMES", "GAMES", "DOOM.ZIP              7",
                   "1 FILE, 7 BYTES", "TOTAL: 2 FILES, 12 BYTES IN 2 AREAS"}));
  std::string err = result.err;
  EXPECT_EQ(err.substr(0, err.find("tavlorix: report: ")),
            std::string("tavlorix: warning: ") +
                (c.failure.ends_with("0003:0006") ? "opening a TIC file"
                                                  : "reading the area line of a TIC file") +
                ": IN\\BROKEN.TIC (" + s.dir.path() + "/IN/BROKEN.TIC" + c.what +
                "; skipped, its area and files not listed\n");
  EXPECT_NE(err.find("tavlorix: report: TIC files read: 2\n"), std::string::npos) << err;
  for (const std::string& name : s.dir.Names()) {
    EXPECT_NE(name.rfind("TIC", 0), 0u) << "a temporary file stayed: " << name;
  }

  // Without -k, or without --area-keyword, the run fails as it always has.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--area-keyword", "--files"},
        std::vector<std::string>{"--files", "-k"}}) {
    Result failed = s.dir.RunWith(options);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "\r\n" + c.failure + "\r\n");
    EXPECT_EQ(s.dir.Read("NEWS.TXT").substr(0, 11), "THIS WEEK\r\n");  // -k's, untouched
  }
}

INSTANTIATE_TEST_SUITE_P(TicFiles, UnreadableTicTest, ::testing::ValuesIn(kUnreadable), CaseName());

// A week with nothing to skip is a normal week: exit status 0, nothing said.
TEST(UnreadableTicTest, NothingSkippedIsANormalRun) {
  Bbs s;
  s.dir.Write("IN/ART.TIC", "Area ART\r\n");
  Result result = s.dir.RunWith({"--area-keyword", "-k"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines({"THIS WEEK", "ART FILES", "PICTURES"}));
}

}  // namespace
}  // namespace tavlorix
