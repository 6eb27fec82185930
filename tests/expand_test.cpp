// --expand: @DATE@ and @SINCE@ in the header template and the block files
// become the run's date and that of the bulletin it replaces.
#include "common/expand.h"

#include <utime.h>

#include <ctime>
#include <string>

#include "gtest/gtest.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// Two areas; last week's bulletin written on the Monday before.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT",
              Lines({"AREA ALPHA,Alpha files @DATE@,A.BLK", "AREA BETA,Beta files,B.BLK"}));
    dir.Write("QLEPHEAD.DAT", Lines({"New files @SINCE@ to @date@", "a@b.c"}));
    dir.Write("A.BLK", Lines({"alpha.zip  @date@"}));
    dir.Write("B.BLK", Lines({"beta.zip"}));
    dir.Write("IN/ALPHA.TIC", Lines({"Area ALPHA"}));
    dir.Write("IN/BETA.TIC", Lines({"Area BETA"}));
    dir.Write("NEWS.TXT", "last week\r\n");
    utimbuf times{kLastWeek, kLastWeek};
    utime((dir.path() + "/NEWS.TXT").c_str(), &times);
  }
  static constexpr std::time_t kLastWeek = 1798459200;  // 2026-12-28 12:00 UTC
  Scratch dir;
};

// The bulletin of a run made today, dates put in or not.
std::string Bulletin(const std::string& since, const std::string& date) {
  return Lines({"NEW FILES " + since + " TO " + date, "A@B.C", "ALPHA FILES @DATE@",
                "ALPHA.ZIP  " + date, "BETA FILES", "BETA.ZIP"});
}

// The run's date is the test's, before or after it: the day may turn meanwhile.
TEST(ExpandRunTest, PutsTheDatesIntoTheHeaderAndTheBlocksNotTheHeadings) {
  Bbs s;
  std::string before = LocalDate(std::time(nullptr));
  Result r = s.dir.RunWith({"--expand"});
  std::string after = LocalDate(std::time(nullptr));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string since = LocalDate(Bbs::kLastWeek);
  std::string bulletin = s.dir.Read("NEWS.TXT");
  EXPECT_TRUE(bulletin == Bulletin(since, before) || bulletin == Bulletin(since, after))
      << bulletin;
}

TEST(ExpandRunTest, WithoutABulletinSinceIsToday) {
  Bbs s;
  std::remove((s.dir.path() + "/NEWS.TXT").c_str());
  std::string before = LocalDate(std::time(nullptr));
  Result r = s.dir.RunWith({"--expand"});
  std::string after = LocalDate(std::time(nullptr));
  EXPECT_EQ(r.status, 0) << r.err;
  std::string bulletin = s.dir.Read("NEWS.TXT");
  EXPECT_TRUE(bulletin == Bulletin(before, before) || bulletin == Bulletin(after, after))
      << bulletin;
}

TEST(ExpandRunTest, WithoutItEveryByteStays) {
  Bbs s;
  Result r = s.dir.RunWith({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Bulletin("@SINCE@", "@DATE@"));
}

// A block line that the dates make too long is a line too long: under
// --keep-going its block is skipped, its heading kept.
TEST(ExpandRunTest, ABlockLineGrownTooLongIsSkippedAsALongLine) {
  Bbs s;
  s.dir.Write("B.BLK", Lines({"beta.zip", std::string(32760, '-') + "@DATE@"}));
  Result r = s.dir.RunWith({"--expand", "-k"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("B.BLK"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("), line 2: the line runs past 32766 bytes"), std::string::npos) << r.err;
  std::string bulletin = s.dir.Read("NEWS.TXT");
  EXPECT_EQ(bulletin.substr(bulletin.size() - 12), "BETA FILES\r\n");
  // Without -k the run fails, and last week's bulletin stays.
  r = s.dir.RunWith({"--expand"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), bulletin);
}

}  // namespace
}  // namespace tavlorix
