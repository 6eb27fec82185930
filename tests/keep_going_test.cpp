// --keep-going: a block file that is missing, unreadable or holds a line too
// long costs its own lines only; the rest of the week's bulletin is written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// Three areas, the middle one's block file as the case makes it.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT", Lines({"AREA ALPHA,Alpha files,A.BLK", "AREA BETA,Beta files,B.BLK",
                                     "AREA GAMMA,Gamma files,G.BLK"}));
    dir.Write("QLEPHEAD.DAT", Lines({"This week"}));
    dir.Write("A.BLK", Lines({"alpha.zip", "alpha.txt"}));
    dir.Write("G.BLK", Lines({"gamma.zip"}));
    for (const char* area : {"ALPHA", "BETA", "GAMMA"}) {
      dir.Write(std::string("IN/") + area + ".TIC", Lines({std::string("Area ") + area}));
    }
    dir.Write("NEWS.TXT", "last week\r\n");
  }
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  Scratch dir;
};

// The bulletin with the middle area's heading and no line of its block file.
const std::string kWithoutBeta = Lines({"THIS WEEK", "ALPHA FILES", "ALPHA.ZIP", "ALPHA.TXT",
                                        "BETA FILES", "GAMMA FILES", "GAMMA.ZIP"});

struct BadBlock {
  const char* name;
  void (*make)(const Bbs&);
  std::string what;  // the end of the warning: where, and what was wrong
};

void Missing(const Bbs&) {}
void Directory(const Bbs& s) {
  s.dir.MakeDirectory("B.BLK");
}
void NoReadPermission(const Bbs& s) {
  s.dir.Write("B.BLK", Lines({"beta.zip"}));
  chmod(s.Path("B.BLK").c_str(), 0);
}
// Its first lines would be written already, were the block copied as it is read.
void LineTooLong(const Bbs& s) {
  s.dir.Write("B.BLK", Lines({"beta.zip", "beta.txt", std::string(40000, 'b'), "beta.doc"}));
}
void LfLineEnds(const Bbs& s) {
  std::string bytes;
  for (int i = 0; i < 800; ++i)
    bytes += "beta" + std::to_string(i) + ".zip  a file of the beta area, new this week\n";
  s.dir.Write("B.BLK", bytes);
}

const BadBlock kBadBlocks[] = {
    {"Missing", Missing, "): No such file or directory"},
    {"Directory", Directory, "): Is a directory"},
    {"NoReadPermission", NoReadPermission, "): Permission denied"},
    {"LineTooLong", LineTooLong, "), line 3: the line runs past 32766 bytes"},
    {"LfLineEnds", LfLineEnds,
     "), line 1: the line runs past 32766 bytes: its lines end in LF "
     "without CR"},
};

class KeepGoingTest : public ::testing::TestWithParam<BadBlock> {};

TEST_P(KeepGoingTest, SkipsTheBlockKeepsItsHeadingAndExitsWithThree) {
  const BadBlock& c = GetParam();
  if (std::string(c.name) == "NoReadPermission" && geteuid() == 0) {
    GTEST_SKIP() << "root reads a file of mode 000";
  }
  Bbs s;
  c.make(s);
  Result result = s.dir.RunWith({"-k", "--report"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), kWithoutBeta);
  for (const std::string& name : s.dir.Names()) {
    EXPECT_NE(name.rfind("TIC", 0), 0u) << "a temporary file stayed: " << name;
  }
  EXPECT_EQ(result.err.substr(0, result.err.find("tavlorix: report: ")),
            "tavlorix: warning: copying the block file of AREA BETA: B.BLK (" + s.Path("B.BLK") +
                c.what + "; skipped, its heading kept\n");
  EXPECT_NE(result.err.find("tavlorix: report: areas written: 3\n"), std::string::npos)
      << result.err;

  // Without the option the run fails as it always has.
  Result plain = s.dir.Run();
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), kWithoutBeta);  // the bulletin -k committed, untouched
}

INSTANTIATE_TEST_SUITE_P(Blocks, KeepGoingTest, ::testing::ValuesIn(kBadBlocks), CaseName());

// Two bad block files are two warnings; the good ones are copied whole.
TEST(KeepGoingTest, EveryBadBlockIsNamed) {
  Bbs s;
  std::filesystem::remove(s.Path("A.BLK"));
  LineTooLong(s);
  Result result = s.dir.RunWith({"--keep-going"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"),
            Lines({"THIS WEEK", "ALPHA FILES", "BETA FILES", "GAMMA FILES", "GAMMA.ZIP"}));
  EXPECT_NE(result.err.find("of AREA ALPHA: A.BLK"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("of AREA BETA: B.BLK"), std::string::npos) << result.err;
}

// A good week with the option is a good week: exit status 0, nothing said.
TEST(KeepGoingTest, NothingSkippedIsANormalRun) {
  Bbs s;
  s.dir.Write("B.BLK", Lines({"beta.zip"}));
  Result result = s.dir.RunWith({"-k"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines({"THIS WEEK", "ALPHA FILES", "ALPHA.ZIP", "ALPHA.TXT",
                                           "BETA FILES", "BETA.ZIP", "GAMMA FILES", "GAMMA.ZIP"}));
}

// What is not a block file fails as without the option.
TEST(KeepGoingTest, OtherFailuresStillEndTheRun) {
  Bbs s;
  s.dir.Write("B.BLK", Lines({"beta.zip"}));
  std::filesystem::remove(s.Path("QLEPHEAD.DAT"));
  Result result = s.dir.RunWith({"-k"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("File not found in module TAVLORIX at address 0005:0004"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), "last week\r\n");
}

}  // namespace
}  // namespace tavlorix
