#include "stages/matching_stage.h"

#include <map>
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

// The channels as the header stage leaves them: the output file, with its
// header part written, on 1 and TICAREA.TXT at its start on 2.
class MatchingStageTest : public MemoryStageTest {
 protected:
  MatchingStageTest() { run_.console.SetTextArea(11, 23); }

  void Begin(const std::string& area_table, const std::string& area_text) {
    dir_.Write("TAVLORIX.DAT", area_table);
    dir_.Write("TICAREA.TXT", area_text);
    run_.channels.Open("OUT.TXT", 1, Mode::kOutput);
    run_.channels.WriteLine(1, "HEAD");
    run_.channels.Open("TICAREA.TXT", 2, Mode::kInput);
  }
  // The number of the error the stage raises, 0 when it raises none.
  int MatchingError() {
    return ErrorOf([&] { MatchingStage(run_, states_.matching, {}); });
  }
  // The output file once every channel is closed.
  std::string Output() {
    run_.channels.CloseAll();
    return dir_.Read("OUT.TXT");
  }
  // What the console showed, as its printer copy gives it.
  std::string Shown() { return host_.memory_printer().copy; }
};

struct MatchCase {
  const char* name;
  std::vector<std::string> area_table;
  std::string area_text;
  std::vector<std::string> output;  // behind the header part
};

class MatchTest : public MatchingStageTest, public ::testing::WithParamInterface<MatchCase> {
 protected:
  MatchTest() {
    dir_.Write("ALPHA.BLK", "alpha line 1\r\nAlpha, \"line\" 2\r\n");
    dir_.Write("BLOCKS/BETA.BLK", "beta\r\n");
    dir_.Write("EMPTY.BLK", "");
    dir_.Write("ODD.BLK",
               "one\ntwo\r\nthree\x1A"
               "after\r\n");
  }
};

TEST_P(MatchTest, WritesTheHeadingAndBlockOfEveryMatchedItem) {
  const MatchCase& c = GetParam();
  std::string table;
  for (const std::string& line : c.area_table) table += line;
  Begin(table, c.area_text);
  EXPECT_EQ(MatchingError(), 0);
  std::vector<std::string> expected = {"HEAD"};
  expected.insert(expected.end(), c.output.begin(), c.output.end());
  EXPECT_EQ(Output(), Lines(expected));
  EXPECT_FALSE(run_.channels.IsOpen(3));
  EXPECT_FALSE(run_.channels.IsOpen(4));
}

const std::vector<std::string> kAlphaBlock = {"ALPHA LINE 1", "ALPHA, \"LINE\" 2"};

std::vector<std::string> With(std::string heading, std::vector<std::string> block) {
  block.insert(block.begin(), std::move(heading));
  return block;
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MatchTest,
    ::testing::Values(
        MatchCase{"TwoAreas",
                  {"ALPHA,Alpha files,ALPHA.BLK\r\n", "BETA,Beta files,BLOCKS\\BETA.BLK\r\n"},
                  "ALPHA\r\nBETA\r\nGAMMA\r\n",
                  Joined(With("ALPHA FILES", kAlphaBlock), {"BETA FILES", "BETA"})},
        MatchCase{"QuotedHeadingWithAComma",
                  {"ALPHA,\"Alpha, 1 May 2024 \",alpha.blk\r\n"},
                  "ALPHA\r\n",
                  With("ALPHA, 1 MAY 2024 ", kAlphaBlock)},
        MatchCase{"RecordOverTwoLines",
                  {"BETA,Beta files\r\n", "BLOCKS\\BETA.BLK\r\n", "ALPHA,Alpha,ALPHA.BLK\r\n"},
                  "ALPHA\r\n",
                  With("ALPHA", kAlphaBlock)},
        MatchCase{"FourthFieldStartsTheNextRecord",
                  {"BETA,Beta files,BLOCKS\\BETA.BLK,ALPHA\r\n", "Alpha files,ALPHA.BLK\r\n"},
                  "ALPHA\r\n",
                  With("ALPHA FILES", kAlphaBlock)},
        MatchCase{"KeyInLowerCaseWithBlanks",
                  {"  alpha one  ,Alpha,ALPHA.BLK\r\n", "BETA  TWO,Beta,BLOCKS\\BETA.BLK\r\n"},
                  "Alpha One\r\nBETA TWO\r\n",
                  With("ALPHA", kAlphaBlock)},
        MatchCase{"FirstRecordWins",
                  {"ALPHA,First,ALPHA.BLK\r\n", "ALPHA,Second,BLOCKS\\BETA.BLK\r\n"},
                  "ALPHA\r\n",
                  With("FIRST", kAlphaBlock)},
        MatchCase{"EmptyTable", {}, "ALPHA\r\n\r\n", {}},
        MatchCase{"EmptyAreaText", {"ALPHA,Alpha,ALPHA.BLK\r\n"}, "", {}},
        MatchCase{"ItemsOfOneLineInLineOrder",
                  {"ALPHA,Alpha,ALPHA.BLK\r\n", "BETA,Beta,BLOCKS\\BETA.BLK\r\n"},
                  "BETA,ALPHA\r\n",
                  Joined({"BETA", "BETA"}, With("ALPHA", kAlphaBlock))},
        MatchCase{"TrailingCommaGivesAnEmptyItem",
                  {"ALPHA,Alpha,ALPHA.BLK\r\n", ",Empty key,BLOCKS\\BETA.BLK\r\n"},
                  "ALPHA,\r\n",
                  Joined(With("ALPHA", kAlphaBlock), {"EMPTY KEY", "BETA"})},
        MatchCase{"SameItemTwice",
                  {"BETA,Beta,BLOCKS\\BETA.BLK\r\n"},
                  "BETA\r\nBETA\r\n",
                  {"BETA", "BETA", "BETA", "BETA"}},
        MatchCase{"EmptyBlockAndEmptyHeading", {"ALPHA,,EMPTY.BLK\r\n"}, "ALPHA\r\n", {""}},
        MatchCase{"BlockLinesAsTheLineReadGivesThem",
                  {"ALPHA,Odd,ODD.BLK\r\n\x1A"},
                  "ALPHA\r\n",
                  {"ODD", "ONE\nTWO", "THREE"}}),
    CaseName());

TEST_F(MatchingStageTest, ShowsOneSearchMessagePerRecordReadThenTheWritingMessage) {
  dir_.Write("C.BLK", "c\r\n");
  Begin(Lines({"A,a,A.BLK", "B,b,B.BLK", "C,c,C.BLK", "D,d,D.BLK"}), "C\r\n");
  host_.scripted_keyboard().printer_at = 1;
  std::string searching;
  host_.scripted_keyboard().on_check = [&] {
    if (!run_.console.screen().RowText(12).empty()) searching = run_.console.screen().RowText(12);
  };
  EXPECT_EQ(MatchingError(), 0);
  EXPECT_EQ(searching, std::string(29, ' ') + "Searching for a match!");
  EXPECT_EQ(Shown(), Lines({"Searching for a match!", "Searching for a match!",
                            "Searching for a match!", "Writting the match!"}));
  const Screen& screen = run_.console.screen();
  EXPECT_EQ(screen.RowText(12), "");
  EXPECT_EQ(screen.RowText(19), std::string(29, ' ') + "Writting the match!");
  EXPECT_EQ(screen.at(19, 30).attr, kMessageAttr);
  EXPECT_EQ(screen.at(19, 29).attr, 0x07);
  EXPECT_EQ(Output(), Lines({"HEAD", "C", "C"}));
}

TEST_F(MatchingStageTest, AnEmptyTableShowsOnlyTheWritingMessage) {
  Begin("", "A\r\nB\r\n");
  host_.scripted_keyboard().printer_at = 1;
  EXPECT_EQ(MatchingError(), 0);
  EXPECT_EQ(Shown(), Lines({"Writting the match!", "Writting the match!"}));
  EXPECT_EQ(Output(), Lines({"HEAD"}));
}

TEST_F(MatchingStageTest, ASearchClosesWhatAFailedSearchLeftOnChannelThree) {
  Begin(Lines({"A,a,A.BLK"}), "A\r\n");
  dir_.Write("A.BLK", "");
  run_.channels.Open("TAVLORIX.DAT", 3, Mode::kInput);
  EXPECT_EQ(MatchingError(), 0);
  EXPECT_EQ(Output(), Lines({"HEAD", "A"}));
}

// An extra empty line ends the table in a record without fields: only the
// first item that no earlier record matches reads that far.
TEST_F(MatchingStageTest, AnExtraEmptyLineFailsAtTheFirstUnmatchedItem) {
  dir_.Write("A.BLK", "a\r\n");
  Begin("A,a,A.BLK\r\n\r\n", "A\r\nA\r\nB\r\nA\r\n");
  EXPECT_EQ(MatchingError(), kInputPastEndOfFile);
  EXPECT_EQ(run_.place.unit, 6);
  EXPECT_EQ(Output(), Lines({"HEAD", "A", "A", "A", "A"}));
}

struct FailureCase {
  const char* name;
  std::string area_table;
  int error;
  std::vector<std::string> output;
};

class MatchingFailureTest : public MatchingStageTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MatchingFailureTest, RaisesTheFileErrorWithEarlierLinesWritten) {
  Begin(GetParam().area_table, "A\r\n");
  if (GetParam().area_table == "none") dir_.Remove("TAVLORIX.DAT");
  EXPECT_EQ(MatchingError(), GetParam().error);
  EXPECT_EQ(Output(), Lines(GetParam().output));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MatchingFailureTest,
    ::testing::Values(
        FailureCase{"NoTable", "none", kFileNotFound, {"HEAD"}},
        FailureCase{"NoBlockFile", "A,a,A.BLK\r\n", kFileNotFound, {"HEAD", "A"}},
        FailureCase{"EmptyBlockName", "A,a,\r\n", kBadFileNameOrNumber, {"HEAD", "A"}},
        FailureCase{"BadBlockName", "A,a,A+B.BLK", kBadFileName, {"HEAD", "A"}},
        FailureCase{"RecordShortOfFields", "B,b\r\n", kInputPastEndOfFile, {"HEAD"}},
        FailureCase{"BlankBehindTheLastRecord", "B,b,B.BLK\r\n ", kInputPastEndOfFile, {"HEAD"}}),
    CaseName());

}  // namespace
}  // namespace tavlorix
