// The figures of --report, kept by the stages of a run, and their lines.
#include "driver/report.h"

#include "driver/driver.h"
#include "gtest/gtest.h"
#include "testing/memory_file_system.h"
#include "testing/refused_run.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

// The last block file's open fails once: the run goes back to the sort stage and
// passes the header and matching stages again. The figures are those of the
// pass that completed, not the sum of both.
TEST(RunReportTest, RecoveredRunCountsItsLastPass) {
  MemoryFileSystem dir;
  dir.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir.Write("IN/A.TIC", "Area one\r\n");
  dir.Write("IN/B.TIC", "Area two\r\n");
  dir.Write("IN/C.TIC", "Area one\r\n");
  dir.Write("IN/D.TIC", "Area three\r\n");
  dir.Write("TAVLORIX.DAT", "AREA ONE,One files,ONE.BLK\r\nAREA TWO,Two files,TWO.BLK\r\n");
  dir.Write("TWO.BLK", "two\r\n");
  dir.Write("QLEPHEAD.DAT", "Head\r\n");
  dir.Write("ONE.BLK", "one\r\n");
  RefusedRun refused(dir);
  refused.RefuseOpenOnce({0x0006, 13}, "AREA TWO", kFileNotFound);
  refused.host.now = 1830483000;  // the run's time is the host clock's
  tavlorix::Run& run = refused.run;
  ASSERT_EQ(RunProgram(run), kExitNormal);
  EXPECT_EQ(run.report.started, 1830483000);
  ASSERT_TRUE(run.recovered);
  EXPECT_EQ(dir.Read("NEWS.TXT"), "HEAD\r\nONE FILES\r\nONE\r\nTWO FILES\r\nTWO\r\n");
  EXPECT_EQ(run.report.tic_files, 4);
  EXPECT_EQ(run.report.distinct_areas, 3);
  EXPECT_EQ(run.report.areas_written, 2);
  EXPECT_EQ(run.report.area_items, 3);
  EXPECT_EQ(run.report.unmatched, std::vector<std::string>{"AREA THREE"});
}

TEST(RunReportTest, OneLinePerItemInAFixedOrder) {
  RunReport report;
  report.tic_files = 3;
  report.distinct_areas = 2;
  report.areas_written = 1;
  report.area_items = 3;
  report.unmatched = {"AREA TWO", ""};
  report.without_area = {"IN\\X.TIC"};
  RunOrigin origin;
  origin.started.tm_year = 2027 - 1900;
  origin.started.tm_mon = 0;
  origin.started.tm_mday = 4;
  origin.started.tm_hour = 4;
  origin.started.tm_min = 30;
  origin.started.tm_gmtoff = 3600;
  origin.directory = "/srv/bbs\x1B[2J";  // a host name may hold control bytes
  EXPECT_EQ(ReportText(report, false, Bulletin{"/srv/bbs/NEWS.TXT", 42}, origin),
            "tavlorix: report: run: 2027-01-04T04:30:00+01:00 in /srv/bbs\\033[2J\n"
            "tavlorix: report: TIC files read: 3\n"
            "tavlorix: report: distinct area lines: 2\n"
            "tavlorix: report: areas written: 1\n"
            "tavlorix: report: area items read: 3 (1 written, 2 unmatched)\n"
            "tavlorix: report: unmatched area: AREA TWO\n"
            "tavlorix: report: unmatched area: \n"
            "tavlorix: report: TIC file without an area line: IN\\X.TIC\n"
            "tavlorix: report: bulletin: /srv/bbs/NEWS.TXT (42 bytes)\n");
}

// The bulletin is looked up through the run's file system, by the name the
// run wrote it under.
TEST(FindBulletinTest, GivesTheHostPathAndSizeOfTheFileTheNameReaches) {
  MemoryFileSystem fs;
  fs.Write("news.txt", "12345");
  fs.Write("OUT/WEEK.TXT", "");
  std::optional<Bulletin> found = FindBulletin(fs, "NEWS.TXT");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, fs.HostPath("news.txt"));
  EXPECT_EQ(found->size, 5u);
  found = FindBulletin(fs, "out\\week.txt");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, fs.HostPath("OUT/WEEK.TXT"));
  EXPECT_EQ(found->size, 0u);
  for (const char* name : {"MISSING.TXT", "NODIR\\NEWS.TXT", "NEWS;1.TXT", ""}) {
    EXPECT_FALSE(FindBulletin(fs, name)) << name;
  }
}

// The offset from UTC as hours and minutes, east positive.
TEST(RunReportTest, LocalTimestampWithItsOffset) {
  const struct {
    long offset;
    const char* zone;
  } cases[] = {{0, "+00:00"}, {3600, "+01:00"}, {-12600, "-03:30"}, {20700, "+05:45"}};
  for (const auto& c : cases) {
    std::tm local = {};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    local.tm_gmtoff = c.offset;
    EXPECT_EQ(LocalTimestamp(local), std::string("2026-12-31T23:59:59") + c.zone);
  }
}

}  // namespace
}  // namespace tavlorix
