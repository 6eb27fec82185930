#include "stages/listing_scan.h"

#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "testing/error_of.h"
#include "testing/scratch_directory.h"
#include "testing/stage_test.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

constexpr std::uint8_t kMessageAttr = 0x6F;  // 15 on 6

// The working directory after the listing capture: inbound IN, a listing
// written by the test, the text area of rows 11 to 23.
class ListingScanTest : public MemoryStageTest {
 protected:
  ListingScanTest() {
    run_.inbound = "IN";
    dir_.MakeDirectory("IN");
    run_.console.SetTextArea(11, 23);
  }

  // The number of the error the scan raises, 0 when it raises none.
  int ScanError() {
    return ErrorOf([&] { ListingScan(run_); });
  }
};

struct EntryCase {
  const char* name;
  const char* line;
  bool entry;
};

class TicEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TicEntryTest, LooksOnlyAtCharactersNineToTwelve) {
  EXPECT_EQ(IsTicEntry(GetParam().line), GetParam().entry) << "[" << GetParam().line << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Columns, TicEntryTest,
    ::testing::Values(EntryCase{"ShortBase", "ABC      TIC", true},
                      EntryCase{"FullEntry", "ABCDEFGH TIC     1234 01-01-24", true},
                      EntryCase{"LongerExtension", "ABC      TICKET", true},
                      EntryCase{"LowerCase", "ABC      tic", false},
                      EntryCase{"MixedCase", "ABC      Tic", false},
                      EntryCase{"NoBlankInColumnNine", "ABC     _TIC", false},
                      EntryCase{"LetterInColumnNine", "ABCDEFGHITIC", false},
                      EntryCase{"CutShort", "ABC      TI", false},
                      EntryCase{"NoExtension", "ABC      ", false}, EntryCase{"Empty", "", false},
                      EntryCase{"ShiftedOneColumn", "ABC       TIC", false},
                      EntryCase{"OtherExtension", "ABC      TXT", false}),
    CaseName());

TEST_F(ListingScanTest, CopiesTheAreaLineOfEveryEntryInListingOrder) {
  // Lines that are no TIC entry would name files that do not exist.
  dir_.Write(
      "TICINFO.DAT",
      Lines({" Volume in drive C has no label", " Directory of C:\\IN", "", ".            <DIR>",
             "ZED      TIC        12", "LOWER    tic        12", "NINE    XTIC        12",
             "SHORT    TI", "ABC      TIC        40", "TWIN     TIC        12",
             "BLANK    TIC         2", "HIGH     TIC         9", "        6 file(s)"}));
  dir_.Write("IN/ZED.TIC", "Area zed\r\nSecond line\r\n");
  dir_.Write("IN/ABC.TIC", "area Alpha, 1-2\r\n");
  dir_.Write("IN/TWIN.TIC", "AREA ALPHA, 1-2");
  dir_.Write("IN/BLANK.TIC", "\r\nArea after blank\r\n");
  dir_.Write("IN/HIGH.TIC", "caf\xE9 \xFF\r\n");

  EXPECT_TRUE(ListingScan(run_));
  EXPECT_EQ(dir_.Read("TICAREA.DAT"),
            Lines({"AREA ZED", "AREA ALPHA, 1-2", "AREA ALPHA, 1-2", "", "CAF\xE9 \xFF"}));
  for (int channel = 1; channel <= 3; ++channel) EXPECT_FALSE(run_.channels.IsOpen(channel));
  EXPECT_EQ(run_.recovery, Recovery::kNone);
}

TEST_F(ListingScanTest, KeepsTheInboundDirectoryAsItStands) {
  run_.inbound = "sub\\in ";
  dir_.Write("TICINFO.DAT", Lines({"ONE      TIC"}));
  dir_.Write("SUB/IN/ONE.TIC", "one\r\n");
  EXPECT_TRUE(ListingScan(run_));
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines({"ONE"}));
}

class EmptyRunTest : public ListingScanTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(EmptyRunTest, ShowsNothingToProcessAndGoesToTheShutdown) {
  dir_.Write("TICINFO.DAT", GetParam());
  run_.console.SetColours(7, 0);
  EXPECT_FALSE(ListingScan(run_));

  const Screen& screen = run_.console.screen();
  const std::string message = "Nothing to Process at this time";
  EXPECT_EQ(screen.RowText(12), std::string(23, ' ') + message);
  for (int column = 24; column < 24 + static_cast<int>(message.size()); ++column) {
    EXPECT_EQ(screen.at(12, column).attr, kMessageAttr) << column;
  }
  EXPECT_EQ(screen.at(12, 23).attr, 0x07);
  EXPECT_EQ(screen.cursor_row(), 13);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), "");
  EXPECT_FALSE(run_.channels.IsOpen(1));
}

INSTANTIATE_TEST_SUITE_P(Listings, EmptyRunTest,
                         ::testing::Values("",
                                           "\x1A"
                                           "ABC      TIC\r\n",
                                           Lines({" Directory of C:\\IN", "",
                                                  "ABC      tic        12",
                                                  "ABC      TXT        12", "        0 file(s)"})));

struct FailureCase {
  const char* name;
  std::string inbound;
  const char* listing;
  const char* tic;  // IN/ABC.TIC, none when null
  int error;
};

class ScanFailureTest : public ListingScanTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ScanFailureTest, EndsTheRunWithoutRecovery) {
  const FailureCase& c = GetParam();
  run_.inbound = c.inbound;
  if (c.listing) dir_.Write("TICINFO.DAT", c.listing);
  if (c.tic) dir_.Write("IN/ABC.TIC", c.tic);
  EXPECT_EQ(ScanError(), c.error);
  EXPECT_EQ(run_.recovery, Recovery::kNone);
  EXPECT_EQ(run_.place.unit, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ScanFailureTest,
    ::testing::Values(FailureCase{"NoListing", "IN", nullptr, "x\r\n", kFileNotFound},
                      FailureCase{"NoTicFile", "IN", "ABC      TIC\r\n", nullptr, kFileNotFound},
                      FailureCase{"EmptyTicFile", "IN", "ABC      TIC\r\n", "",
                                  kInputPastEndOfFile},
                      FailureCase{"TicFileOfCtrlZ", "IN", "ABC      TIC\r\n",
                                  "\x1A"
                                  "area\r\n",
                                  kInputPastEndOfFile},
                      FailureCase{"NameTooLong", std::string(32755, 'D'), "ABC      TIC\r\n",
                                  nullptr, kIllegalFunctionCall}),
    CaseName());

// A TIC file gone since the listing was made: with --area-keyword and
// --keep-going it is skipped where its open fails, without -k it fails there.
TEST_F(ListingScanTest, TicFileGoneSinceTheListingIsSkippedUnderKeepGoing) {
  dir_.Write("TICINFO.DAT", Lines({"GONE     TIC", "ONE      TIC"}));
  dir_.Write("IN/ONE.TIC", "Created by x\nArea one\n");
  run_.area_keyword = true;
  EXPECT_EQ(ScanError(), kFileNotFound);
  run_.channels.CloseAll();
  run_.keep_going = true;
  EXPECT_EQ(ScanError(), 0);
  ASSERT_EQ(run_.warnings.skipped_tics.size(), 1u);
  const Error& skipped = run_.warnings.skipped_tics[0];
  EXPECT_EQ(skipped.number(), kFileNotFound);
  EXPECT_EQ(FormatPlace(skipped.place()), "0003:0006");
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines({"AREA ONE"}));
  EXPECT_EQ(run_.report.tic_files, 1);
}

TEST_F(ListingScanTest, ASubdirectoryWithTheExtensionTicIsAnEntry) {
  dir_.Write("TICINFO.DAT", Lines({"FOLDER   TIC     <DIR>"}));
  dir_.MakeDirectory("IN/FOLDER.TIC");
  EXPECT_EQ(ScanError(), kPathFileAccessError);
}

}  // namespace
}  // namespace tavlorix
