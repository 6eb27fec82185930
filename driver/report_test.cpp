// The figures of --report, kept by the stages of a run, and their lines.
#include "driver/report.h"

#include "driver/driver.h"
#include "gtest/gtest.h"
#include "testing/refused_run.h"
#include "testing/scratch_directory.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

// The last block file's open fails once: the run goes back to the sort stage and
// passes the header and matching stages again. The figures are those of the
// pass that completed, not the sum of both.
TEST(RunReportTest, RecoveredRunCountsItsLastPass) {
  ScratchDirectory dir;
  dir.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir.Write("IN/A.TIC", "Area one\r\n");
  dir.Write("IN/B.TIC", "Area two\r\n");
  dir.Write("IN/C.TIC", "Area one\r\n");
  dir.Write("IN/D.TIC", "Area three\r\n");
  dir.Write("TAVLORIX.DAT", "AREA ONE,One files,ONE.BLK\r\nAREA TWO,Two files,TWO.BLK\r\n");
  dir.Write("TWO.BLK", "two\r\n");
  dir.Write("QLEPHEAD.DAT", "Head\r\n");
  dir.Write("ONE.BLK", "one\r\n");
  RefusedRun refused;
  refused.RefuseOpenOnce({0x0006, 13}, "AREA TWO", kFileNotFound);
  tavlorix::Run& run = refused.run;
  ASSERT_EQ(RunProgram(run), kExitNormal);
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
  EXPECT_EQ(ReportText(report, Bulletin{"/srv/bbs/NEWS.TXT", 42}),
            "tavlorix: report: TIC files read: 3\n"
            "tavlorix: report: distinct area lines: 2\n"
            "tavlorix: report: areas written: 1\n"
            "tavlorix: report: area items read: 3 (1 written, 2 unmatched)\n"
            "tavlorix: report: unmatched area: AREA TWO\n"
            "tavlorix: report: unmatched area: \n"
            "tavlorix: report: TIC file without an area line: IN\\X.TIC\n"
            "tavlorix: report: bulletin: /srv/bbs/NEWS.TXT (42 bytes)\n");
}

}  // namespace
}  // namespace tavlorix
