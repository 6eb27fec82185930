#include "driver/driver.h"

#include <algorithm>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "stages/configuration.h"
#include "stages/shutdown.h"
#include "stages/startup.h"
#include "testing/case_name.h"
#include "testing/error_of.h"
#include "testing/host_tools.h"
#include "testing/memory_file_system.h"
#include "testing/refused_run.h"
#include "testing/stage_test.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

constexpr std::uint8_t kBannerAttr = 0x1B;   // 11 on 1
constexpr std::uint8_t kClearAttr = 0x1F;    // 15 on 9
constexpr std::uint8_t kNormalAttr = 0x07;   // 7 on 0
constexpr std::uint8_t kMessageAttr = 0x6F;  // 15 on 6

class DriverTest : public MemoryStageTest {
 protected:
  // A working directory whose inbound IN holds one TIC file of area ONE.
  void WriteWorkingSetup() {
    dir_.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
    dir_.Write("IN/ONE.TIC", "One\r\n");
    dir_.Write("TAVLORIX.DAT", "ONE,One files,ONE.BLK\r\n");
    dir_.Write("QLEPHEAD.DAT", "Head\r\n");
    dir_.Write("ONE.BLK", "one\r\n");
  }
  const Screen& screen() const { return run_.console.screen(); }
  ScriptedKeyboard& keyboard() { return host_.scripted_keyboard(); }
  const std::string& out() { return host_.memory_display().stdout_bytes; }
};

void ExpectBlankRow(const Screen& screen, int row, std::uint8_t attr) {
  for (int column = 1; column <= Screen::kColumns; ++column) {
    ASSERT_EQ(screen.at(row, column), (Cell{' ', attr})) << "row " << row << " column " << column;
  }
}

void ExpectBanner(const Screen& screen) {
  for (int row = 2; row <= 9; ++row) {
    const std::string& art = BannerRows()[row - 2];
    EXPECT_EQ(screen.RowText(row), art);
    for (int column = 1; column <= static_cast<int>(art.size()); ++column) {
      ASSERT_EQ(screen.at(row, column).attr, kBannerAttr) << "row " << row;
    }
  }
}

TEST(BannerTest, UsesOnlyShadesAndBlocksWithinTheRows) {
  const std::set<char> allowed = {' ', '\xB1', '\xDB', '\xDC', '\xDF'};
  for (int row = 0; row < 8; ++row) {
    const std::string& art = BannerRows()[row];
    ASSERT_LE(art.size(), 78u);
    ASSERT_FALSE(art.empty());
    EXPECT_NE(art.back(), ' ');
    std::size_t first = art.find_first_not_of(' ');
    EXPECT_TRUE(first == 1 || first == 2) << "row " << row + 1;
    for (char c : art) EXPECT_TRUE(allowed.count(c)) << "row " << row + 1;
  }
  EXPECT_EQ(BannerRows()[7].find_first_not_of(" \xDF"), std::string::npos);
  EXPECT_NE(BannerRows()[0].find('\xDC'), std::string::npos);
}

TEST_F(DriverTest, StartupDrawsTheBannerAndFixesTheTextArea) {
  Startup(run_);
  ExpectBlankRow(screen(), 1, kClearAttr);
  ExpectBanner(screen());
  ExpectBlankRow(screen(), 10, kClearAttr);
  ExpectBlankRow(screen(), 24, kClearAttr);
  EXPECT_EQ(run_.console.top(), 11);
  EXPECT_EQ(run_.console.bottom(), 23);
  EXPECT_EQ(screen().cursor_row(), 11);
  EXPECT_EQ(screen().cursor_column(), 1);
}

TEST_F(DriverTest, NormalRunLeavesBannerAndBlankTextArea) {
  WriteWorkingSetup();
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  ExpectBanner(screen());
  for (int row = 11; row <= 23; ++row) ExpectBlankRow(screen(), row, kNormalAttr);
  ExpectBlankRow(screen(), 24, kClearAttr);
  EXPECT_EQ(screen().cursor_row(), 11);
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(out(), "");
  EXPECT_EQ(WithoutWarnings(host_.stderr_bytes), "");
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "HEAD\r\nONE FILES\r\nONE\r\n");
  EXPECT_FALSE(AnyTemporaryFile(dir_));
}

// The bulletin is put in place only at the very end, after the closing pause.
TEST_F(DriverTest, BulletinIsReplacedAfterTheClosingPause) {
  WriteWorkingSetup();
  dir_.Write("NEWS.TXT", "last week\r\n");
  int last_week_seen_in_pause = 0;
  keyboard().on_check = [&] {
    if (run_.place == Place{7, 8})
      last_week_seen_in_pause += dir_.Read("NEWS.TXT") == "last week\r\n";
  };
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  EXPECT_EQ(last_week_seen_in_pause, kClosingPauseChecks);
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "HEAD\r\nONE FILES\r\nONE\r\n");
}

// A failure after the header is written: the report line on standard output
// as ever, then one line on standard error naming the file.
TEST_F(DriverTest, FatalReportIsFollowedByOneLineOnStandardError) {
  WriteWorkingSetup();
  dir_.Write("NEWS.TXT", "last week\r\n");
  dir_.Remove("ONE.BLK");
  EXPECT_EQ(RunProgram(run_), kExitFailure);
  EXPECT_EQ(out(), "\r\nFile not found in module TAVLORIX at address 0006:000D\r\n");
  EXPECT_EQ(WithoutWarnings(host_.stderr_bytes),
            "tavlorix: copying the block file of ONE: ONE.BLK (" + dir_.HostPath("ONE.BLK") +
                "): No such file or directory\n");
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "last week\r\n");
}

// A wrong line 1 ends the run before the listing, with the built-in
// interpreter as with COMSPEC.
TEST_F(DriverTest, MissingInboundIsReportedBeforeTheListing) {
  for (bool comspec : {false, true}) {
    SCOPED_TRACE(comspec ? "COMSPEC" : "built-in");
    dir_.Write("TAVLORIX.CFG", "INBOUNDX\r\nNEWS.TXT\r\n");
    dir_.Write("IN/ONE.TIC", "One\r\n");
    TestingHost host(fs_);
    if (comspec) host.comspec = "/bin/true";
    bool listed = false;
    host.run_program = [&](const std::string&, const std::string&) { listed = true; };
    tavlorix::Run run(host);
    EXPECT_EQ(RunProgram(run), kExitFailure);
    EXPECT_EQ(host.memory_display().stdout_bytes,
              "\r\nPath not found in module TAVLORIX at address 0002:0009\r\n");
    EXPECT_EQ(host.stderr_bytes,
              "tavlorix: looking for the inbound directory: INBOUNDX: Path not found\n");
    EXPECT_FALSE(listed);
    EXPECT_FALSE(dir_.Exists("TICINFO.DAT"));
  }
}

TEST_F(DriverTest, EmptyRunLeavesItsMessageShown) {
  dir_.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir_.Write("IN/NOTES.TXT", "");
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  const std::string message = "Nothing to Process at this time";
  EXPECT_EQ(screen().RowText(12), std::string(23, ' ') + message);
  for (int column = 24; column < 24 + static_cast<int>(message.size()); ++column) {
    EXPECT_EQ(screen().at(12, column).attr, kMessageAttr);
  }
  EXPECT_EQ(screen().cursor_row(), 13);
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(host_.stderr_bytes, "");
  EXPECT_FALSE(dir_.Exists("NEWS.TXT"));
  EXPECT_FALSE(AnyTemporaryFile(dir_));
}

// --write-empty writes the bulletin of the empty week; the screen is that of
// any empty run.
TEST_F(DriverTest, EmptyWeekBulletinLeavesTheMessageShown) {
  dir_.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir_.Write("IN/NOTES.TXT", "");
  dir_.Write("QLEPHEAD.DAT", "Head\r\n");
  run_.write_empty = true;
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  EXPECT_EQ(screen().RowText(12), std::string(23, ' ') + "Nothing to Process at this time");
  EXPECT_EQ(screen().cursor_row(), 13);
  EXPECT_EQ(screen().cursor_column(), 1);
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "HEAD\r\nNO NEW FILES THIS WEEK.\r\n");
  EXPECT_TRUE(run_.report.nothing_to_process);
  EXPECT_FALSE(AnyTemporaryFile(dir_));
}

TEST_F(DriverTest, FatalReportBytesWithoutConsole) {
  EXPECT_EQ(RunProgram(run_), kExitFailure);
  EXPECT_EQ(out(), "\r\nFile not found in module TAVLORIX at address 0002:0001\r\n");
  EXPECT_EQ(keyboard().keys_waited, 0);
  EXPECT_EQ(host_.stderr_bytes, "tavlorix: opening the configuration file: TAVLORIX.CFG (" +
                                    dir_.HostPath("TAVLORIX.CFG") +
                                    "): No such file or directory\n");
}

TEST_F(DriverTest, FatalReportAsksForAKeyOnTheConsole) {
  host_.interactive = true;
  const int row = 11;  // the cursor after the start-up
  EXPECT_EQ(RunProgram(run_), kExitFailure);
  EXPECT_EQ(out(),
            "\r\nFile not found in module TAVLORIX at address 0002:0001\r\n"
            "\r\nHit any key to return to system\r\n");
  EXPECT_EQ(keyboard().discards, 1);
  EXPECT_EQ(keyboard().keys_waited, 1);
  // The report row lies below the cursor, the prompt one empty row further.
  EXPECT_EQ(screen().RowText(row + 1).substr(0, 14), "File not found");
  EXPECT_EQ(screen().RowText(row + 2), "");
  EXPECT_EQ(screen().RowText(row + 3), "Hit any key to return to system");
}

// The closing pause of the DOS program: a count of stop checks, not a time.
static_assert(kClosingPauseChecks == 5000);

struct ClosingPauseCase {
  const char* name;
  bool tic_file;  // the inbound holds one, or only NOTES.TXT (the empty-run entry)
};

class ClosingPauseTest : public DriverTest,
                         public ::testing::WithParamInterface<ClosingPauseCase> {};

// Both shutdown entries pause: the checks follow one another, after the
// deletions and before the final colours.
TEST_P(ClosingPauseTest, MakesItsChecksInOneRow) {
  if (GetParam().tic_file) {
    WriteWorkingSetup();
  } else {
    dir_.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
    dir_.Write("IN/NOTES.TXT", "");
  }
  std::vector<std::uint16_t> shutdown_steps;
  keyboard().on_check = [&] {
    if (run_.place.unit == 7) shutdown_steps.push_back(run_.place.step);
  };
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  auto first = std::find(shutdown_steps.begin(), shutdown_steps.end(), 8);
  ASSERT_NE(first, shutdown_steps.begin());
  ASSERT_NE(first, shutdown_steps.end());
  EXPECT_EQ(first[-1], 7) << "the pause follows the deletions";
  auto last = std::find_if(first, shutdown_steps.end(), [](std::uint16_t s) { return s != 8; });
  EXPECT_EQ(last - first, kClosingPauseChecks);
  EXPECT_EQ(std::count(shutdown_steps.begin(), shutdown_steps.end(), 8), kClosingPauseChecks);
  ASSERT_NE(last, shutdown_steps.end());
  EXPECT_EQ(*last, 9) << "the final colours follow the pause";
}

INSTANTIATE_TEST_SUITE_P(Entries, ClosingPauseTest,
                         ::testing::Values(ClosingPauseCase{"Normal", true},
                                           ClosingPauseCase{"EmptyRun", false}),
                         CaseName());

struct SequenceCase {
  const char* name;
  bool tic_file;                     // the inbound holds one, or only NOTES.TXT
  std::vector<std::uint16_t> units;  // the units of the steps made, in order
};

class StageSequenceTest : public DriverTest, public ::testing::WithParamInterface<SequenceCase> {};

// Each stage runs once, in the order of the driver's stage table.
TEST_P(StageSequenceTest, StagesFollowTheirTable) {
  if (GetParam().tic_file) {
    WriteWorkingSetup();
  } else {
    dir_.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
    dir_.Write("IN/NOTES.TXT", "");
  }
  std::vector<std::uint16_t> units;
  keyboard().on_check = [&] {
    if (units.empty() || units.back() != run_.place.unit) units.push_back(run_.place.unit);
  };
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  EXPECT_EQ(units, GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(Runs, StageSequenceTest,
                         ::testing::Values(SequenceCase{"Normal", true, {1, 2, 3, 4, 5, 6, 7}},
                                           SequenceCase{"EmptyRun", false, {1, 2, 3, 7}}),
                         CaseName());

TEST_F(DriverTest, StopInTheClosingPauseBreaksAfterTheDeletions) {
  WriteWorkingSetup();
  host_.interactive = true;
  keyboard().stop = [&] { return run_.place == Place{7, 8} ? SIGINT : 0; };
  EXPECT_EQ(RunProgram(run_), 128 + SIGINT);
  EXPECT_EQ(out(), "*Break*\r\n\r\nHit any key to return to system\r\n");
  EXPECT_FALSE(AnyTemporaryFile(dir_));
}

TEST_F(DriverTest, StopIsNeverRecovered) {
  WriteWorkingSetup();
  dir_.Write("NEWS.TXT", "last week\r\n");
  keyboard().stop = [&] { return run_.place.unit == 6 ? SIGTERM : 0; };
  EXPECT_EQ(RunProgram(run_), 128 + SIGTERM);
  EXPECT_FALSE(run_.recovered);
  EXPECT_EQ(out(), "*Break*\r\n");
  EXPECT_EQ(host_.stderr_bytes, "");
  EXPECT_TRUE(dir_.Exists("TICAREA.TXT"));
  // A stopped run leaves the bulletin as it was and nothing beside it.
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "last week\r\n");
  for (const std::string& name : dir_.Names()) EXPECT_NE(name[0], '.') << name;
}

// The display is updated at every stop check of the matching stage; from its
// first message on, every update shows one message whole, never a text area
// cleared for the next one.
TEST_F(DriverTest, MatchingStageUpdatesShowAWholeMessage) {
  WriteWorkingSetup();
  dir_.Write("IN/TWO.TIC", "Two\r\n");
  std::set<std::string> shown;
  int updates = 0;
  host_.memory_display().on_update = [&](const Screen& screen) {
    if (run_.place.unit != 6) return;
    std::vector<std::string> rows;
    for (int row = 11; row <= 23; ++row) {
      if (!screen.RowText(row).empty()) rows.push_back(std::to_string(row) + screen.RowText(row));
    }
    if (rows.empty() && shown.empty()) return;
    ++updates;
    ASSERT_EQ(rows.size(), 1u) << "update " << updates;
    shown.insert(rows[0]);
  };
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  EXPECT_GT(updates, 10);
  EXPECT_EQ(shown, (std::set<std::string>{"12" + std::string(29, ' ') + "Searching for a match!",
                                          "19" + std::string(29, ' ') + "Writting the match!"}));
}

// Pause at the third check; the hold ends with a key or with a stop request,
// and a stop is taken at that same check.
struct PauseCase {
  const char* name;
  int stop_while_waiting;
  int status;
  const char* out;
};

class PauseTest : public DriverTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, HoldEndsWithAKeyOrAStop) {
  WriteWorkingSetup();
  keyboard().pause_at = 3;
  keyboard().stop_while_waiting = GetParam().stop_while_waiting;
  Place held_at;
  keyboard().on_check = [&] {
    if (keyboard().checks == 3) held_at = run_.place;
  };
  EXPECT_EQ(RunProgram(run_), GetParam().status);
  EXPECT_EQ(keyboard().keys_waited, 1);
  EXPECT_EQ(out(), GetParam().out);
  if (GetParam().stop_while_waiting != 0) {
    EXPECT_TRUE(run_.place == held_at) << "a step ran after the hold";
    EXPECT_FALSE(dir_.Exists("NEWS.TXT"));
  } else {
    EXPECT_EQ(dir_.Read("NEWS.TXT"), "HEAD\r\nONE FILES\r\nONE\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PauseTest,
    ::testing::Values(PauseCase{"AnyKey", 0, kExitNormal, ""},
                      PauseCase{"CtrlC", SIGINT, 128 + SIGINT, "*Break*\r\n"},
                      PauseCase{"Sigterm", SIGTERM, 128 + SIGTERM, "*Break*\r\n"},
                      PauseCase{"Hangup", SIGHUP, 128 + SIGHUP, "*Break*\r\n"}),
    CaseName());

TEST_F(DriverTest, PrinterCopiesShownMessages) {
  dir_.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir_.Write("IN/NOTES.TXT", "");
  keyboard().printer_at = 1;
  EXPECT_EQ(RunProgram(run_), kExitNormal);
  EXPECT_TRUE(host_.memory_printer().on);
  EXPECT_NE(host_.memory_printer().copy.find("Nothing to Process at this time\r\n"),
            std::string::npos);
}

struct ConsoleCase {
  const char* name;
  int foreground, background;
  int row, column;
  bool fails;
};

class ConsoleRangeTest : public DriverTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleRangeTest, RefusesColoursAndCursorOutOfRange) {
  run_.console.SetTextArea(11, 23);
  const ConsoleCase& c = GetParam();
  auto call = [&] {
    run_.console.SetColours(c.foreground, c.background);
    run_.console.PlaceCursor(c.row, c.column);
  };
  EXPECT_EQ(ErrorOf(call), c.fails ? kIllegalFunctionCall : 0);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ConsoleRangeTest,
                         ::testing::Values(ConsoleCase{"Largest", 31, 15, 23, 80, false},
                                           ConsoleCase{"Smallest", 0, 0, 11, 1, false},
                                           ConsoleCase{"Foreground32", 32, 0, 11, 1, true},
                                           ConsoleCase{"Background16", 7, 16, 11, 1, true},
                                           ConsoleCase{"AboveTextArea", 7, 0, 10, 1, true},
                                           ConsoleCase{"BelowTextArea", 7, 0, 24, 1, true},
                                           ConsoleCase{"Column0", 7, 0, 12, 0, true},
                                           ConsoleCase{"Column81", 7, 0, 12, 81, true}),
                         CaseName());

TEST(AttributeTest, BackgroundWrapsAndHighForegroundBlinks) {
  EXPECT_EQ(Attribute(15, 9), 0x1F);
  EXPECT_EQ(Attribute(11, 1), 0x1B);
  EXPECT_EQ(Attribute(15, 6), 0x6F);
  EXPECT_EQ(Attribute(20, 0), 0x84);
}

struct ConfigCase {
  const char* name;
  std::string file;
  int error;           // 0: the listing runs
  std::uint16_t step;  // where the error arises
  std::string inbound;
  std::string command;
  std::string host_entry = "";  // made below the working directory first ("/" ends a directory)
};

class ConfigurationTest : public DriverTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationTest, ReadsTwoLinesAndBuildsTheCommand) {
  const ConfigCase& c = GetParam();
  dir_.Write("TAVLORIX.CFG", c.file);
  if (c.host_entry.ends_with("/")) dir_.MakeDirectory(c.host_entry);
  if (!c.host_entry.empty() && !c.host_entry.ends_with("/")) dir_.Write(c.host_entry, "");
  std::string command;
  host_.comspec = "/bin/interpreter";
  host_.run_program = [&](const std::string&, const std::string& line) { command = line; };
  std::optional<Error> error = CaughtError([&] { Configuration(run_); });
  EXPECT_EQ(error ? error->number() : 0, c.error);
  if (error) {
    EXPECT_EQ(run_.place, (Place{2, c.step}));
    EXPECT_EQ(command, "") << "the listing ran";
  } else {
    EXPECT_EQ(command, c.command);
  }
  EXPECT_EQ(run_.inbound, c.inbound);
}

const std::string k106(106, 'D');
const std::string kBom = "\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationTest,
    ::testing::Values(
        ConfigCase{"Empty", "", 62, 2, "", ""},
        ConfigCase{"OneLineWithoutEnd", "C:\\IN", 62, 3, "C:\\IN", ""},
        ConfigCase{"LfOnlyIsOneLine", "IN\nOUT\n", 62, 3, "IN\nOUT\n", ""},
        ConfigCase{"KeptAsRead", "In  \\\r\nout\r\nthird\r\n\x1A", 0, 0, "In  \\",
                   "DIR In  \\ > TICINFO.DAT", "in/"},
        ConfigCase{"Inbound106", k106 + "\r\nO\r\n", 0, 0, k106, "DIR " + k106 + " > TICINFO.DAT",
                   "DDDDDDDD.DDD/"},
        ConfigCase{"Inbound107", k106 + "D\r\nO\r\n", 5, 7, k106 + "D", ""},
        ConfigCase{"AliasOfALongName", "FIDONE~1\r\nO\r\n", 0, 0, "FIDONE~1",
                   "DIR FIDONE~1 > TICINFO.DAT", "fidonet-inbound/"},
        // A wrong line 1 is an error, never a run that finds nothing.
        ConfigCase{"EmptyFirstLine", "\r\nOUT.TXT\r\n", 52, 9, "", ""},
        ConfigCase{"MissingDirectory", "INBOUNDX\r\nO\r\n", 76, 9, "INBOUNDX", "", "inbound/"},
        ConfigCase{"LongNameAsItIs", "fidonet-inbound\r\nO\r\n", 76, 9, "fidonet-inbound", "",
                   "fidonet-inbound/"},
        ConfigCase{"ByteOrderMark", kBom + "IN\r\nO\r\n", 76, 9, kBom + "IN", "", "in/"},
        ConfigCase{"AFileNotADirectory", "IN\r\nO\r\n", 76, 9, "IN", "", "in"},
        ConfigCase{"AbsoluteOnAnotherDrive", "D:\\IN\r\nO\r\n", 76, 9, "D:\\IN", ""},
        ConfigCase{"RelativeOnAnotherDrive", "D:IN\r\nO\r\n", 68, 9, "D:IN", ""},
        ConfigCase{"BadName", "IN;1\r\nO\r\n", 64, 9, "IN;1", ""}),
    CaseName());

TEST_F(DriverTest, ConfigurationAsADirectoryIsAnAccessError) {
  dir_.MakeDirectory("TAVLORIX.CFG");
  EXPECT_EQ(RunProgram(run_), kExitFailure);
  EXPECT_EQ(out(), "\r\nPath/File access error in module TAVLORIX at address 0002:0001\r\n");
}

// --keep-going and the one recovery: a block file too long is skipped, then
// a lock on a later block file sends the run back to the sort. The pass after
// it skips the same block again, said once, and the bulletin is the one
// without its lines: the skipped block's channel was closed each time.
TEST(KeepGoingTest, RecoveredRunSkipsTheBlockAgainAndSaysItOnce) {
  MemoryFileSystem dir;
  dir.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
  dir.Write("IN/A.TIC", "Area one\r\n");
  dir.Write("IN/B.TIC", "Area two\r\n");
  dir.Write("TAVLORIX.DAT", "AREA ONE,One files,ONE.BLK\r\nAREA TWO,Two files,TWO.BLK\r\n");
  dir.Write("ONE.BLK", "one\r\n" + std::string(40000, 'x') + "\r\n");
  dir.Write("TWO.BLK", "two\r\n");
  dir.Write("QLEPHEAD.DAT", "Head\r\n");
  RefusedRun refused(dir);
  refused.RefuseOpenOnce({0x0006, 13}, "AREA TWO", kPermissionDenied);
  tavlorix::Run& run = refused.run;
  run.keep_going = true;
  ASSERT_EQ(RunProgram(run), kExitSkipped);
  EXPECT_TRUE(run.recovered);
  EXPECT_EQ(dir.Read("NEWS.TXT"), "HEAD\r\nONE FILES\r\nTWO FILES\r\nTWO\r\n");
  EXPECT_EQ(refused.host.stderr_bytes,
            "tavlorix: warning: copying the block file of AREA ONE: ONE.BLK (" +
                dir.HostPath("ONE.BLK") +
                "), line 2: the line runs past 32766 bytes; skipped, its "
                "heading kept\n");
}

}  // namespace
}  // namespace tavlorix
