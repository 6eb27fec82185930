#include "stages/sort_stage.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "gtest/gtest.h"
#include "stages/header_stage.h"
#include "stages/matching_stage.h"
#include "testing/case_name.h"
#include "testing/scratch_directory.h"
#include "testing/stage_test.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

using std::string_literals::operator""s;

constexpr std::uint16_t kHeaderUnit = 5;

// The lines "00000" to "<n-1>", in descending order.
std::vector<std::string> Descending(int n) {
  std::vector<std::string> lines;
  char text[16];
  for (int i = n - 1; i >= 0; --i) {
    std::snprintf(text, sizeof text, "%05d", i);
    lines.push_back(text);
  }
  return lines;
}

// A run from the sort stage on: the area list TICAREA.DAT as the listing scan
// leaves it, the stages handed on as the run driver does it.
class SortStageTest : public MemoryStageTest {
 protected:
  SortStageTest() {
    run_.output_name = "NEWS.TXT";
    run_.console.SetTextArea(11, 23);
  }

  // Runs from the sort stage until the run reaches `until`, as the driver
  // does it; an error that ends the run early closes every channel.
  std::optional<Error> RunUntil(Stage until) {
    std::optional<Error> error = RunStages(run_, states_, Stage::kSort, until);
    run_.channels.CloseAll();
    return error;
  }

  // The number of the error that ends a run to the header stage, 0 for none.
  int SortError() {
    std::optional<Error> error = RunUntil(Stage::kHeader);
    return error ? error->number() : 0;
  }
};

struct OrderCase {
  const char* name;
  std::vector<std::string> area_list;
  std::vector<std::string> sorted;
  std::vector<std::string> deduplicated;
};

class SortOrderTest : public SortStageTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SortOrderTest, SortsInByteOrderAndDropsRepeatedAndEmptyLines) {
  const OrderCase& c = GetParam();
  dir_.Write("TICAREA.DAT", Lines(c.area_list));
  EXPECT_EQ(SortError(), 0);
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines(c.sorted));
  EXPECT_EQ(dir_.Read("TICAREA.TXT"), Lines(c.deduplicated));
  EXPECT_FALSE(run_.recovered);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SortOrderTest,
    ::testing::Values(
        OrderCase{"RepeatedAndEmpty",
                  {"B", "A", "B", "", "C"},
                  {"", "A", "B", "B", "C"},
                  {"A", "B", "C"}},
        OrderCase{"ShorterFirst", {"ABCD", "ABC"}, {"ABC", "ABCD"}, {"ABC", "ABCD"}},
        OrderCase{"DigitsBeforeLetters", {"ABC", "AB1"}, {"AB1", "ABC"}, {"AB1", "ABC"}},
        OrderCase{"HighBytesLast",
                  {"\xE9TE", "~", "ZZ", "\x80", " A"},
                  {" A", "ZZ", "~", "\x80", "\xE9TE"},
                  {" A", "ZZ", "~", "\x80", "\xE9TE"}},
        OrderCase{"SingleLine", {"ONLY ONE"}, {"ONLY ONE"}, {"ONLY ONE"}},
        OrderCase{"SingleEmptyLine", {""}, {""}, {}},
        OrderCase{"AllEmpty", {"", "", ""}, {"", "", ""}, {}},
        // Compared as read, written upper-cased: "B" comes before "a".
        OrderCase{"CaseKeptForTheOrder", {"a", "B", "b"}, {"B", "A", "B"}, {"B", "A", "B"}},
        OrderCase{"TenInReverse",
                  {"J", "I", "H", "G", "F", "E", "D", "C", "B", "A"},
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
                  {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}}),
    CaseName());

TEST_F(SortStageTest, SortsAMixedListOfManyLines) {
  std::vector<std::string> lines;
  unsigned seed = 12345;
  for (int i = 0; i < 700; ++i) {
    seed = seed * 1103515245u + 12345u;
    lines.push_back(std::string(1 + (seed >> 16) % 3, static_cast<char>('A' + (seed >> 20) % 5)));
  }
  dir_.Write("TICAREA.DAT", Lines(lines));
  std::vector<std::string> sorted = lines;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> distinct = sorted;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

  EXPECT_EQ(SortError(), 0);
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines(sorted));
  EXPECT_EQ(dir_.Read("TICAREA.TXT"), Lines(distinct));
}

// Lines that share long beginnings and differ in one byte at every place
// around the first 8, 16 and 24 bytes, or in length there, each twice.
TEST_F(SortStageTest, LinesThatShareLongBeginningsSortByTheirFirstDifferingByte) {
  const std::string base = "AREA 0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::vector<std::string> lines;
  for (std::size_t at : {0, 4, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32}) {
    for (char c : "\x01 09AZ~\x7F\x80\xFF"s) {
      std::string line = base;
      line[at] = c;
      lines.push_back(line);
    }
    lines.push_back(base.substr(0, at));
    lines.push_back(base.substr(0, at + 1) + "\x01");
  }
  std::vector<std::string> twice = lines;
  twice.insert(twice.end(), lines.rbegin(), lines.rend());
  dir_.Write("TICAREA.DAT", Lines(twice));
  std::vector<std::string> sorted = twice;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> distinct = sorted;
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  distinct.erase(distinct.begin());  // the empty line

  EXPECT_EQ(SortError(), 0);
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines(sorted));
  EXPECT_EQ(dir_.Read("TICAREA.TXT"), Lines(distinct));
}

TEST_F(SortStageTest, LeavesBothListsOpenForTheHeaderStage) {
  dir_.Write("TICAREA.DAT", Lines({"B", "A"}));
  SortStage(run_, states_.sort);
  EXPECT_EQ(states_.sort.area_count, 2);
  EXPECT_EQ(run_.recovery, Recovery::kAfterCount);
  SortFromAfterCount(run_, states_.sort);
  EXPECT_EQ(states_.sort.areas, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(run_.recovery, Recovery::kAfterRead);
  SortFromAfterRead(run_, states_.sort);
  EXPECT_TRUE(run_.channels.IsOpen(1));
  EXPECT_TRUE(run_.channels.IsOpen(2));
  EXPECT_EQ(states_.sort.areas, (std::vector<std::string>{"A", "B"}));
}

TEST_F(SortStageTest, CreatingTheArrayAgainGivesBackWhatItHeld) {
  dir_.Write("TICAREA.DAT", Lines({"AAAA", "BBB"}));
  states_.sort.area_count = 2;
  SortFromAfterCount(run_, states_.sort);
  EXPECT_EQ(states_.sort.text_store.used(), 7u);
  SortFromAfterCount(run_, states_.sort);
  EXPECT_EQ(states_.sort.text_store.used(), 7u);
}

// Where the first error arises decides where the run goes on; a second error
// ends it.
TEST_F(SortStageTest, AnErrorInTheCountStepLeavesTheCountUnset) {
  // No area list: the count step cannot open it.
  std::optional<Error> error = RunUntil(Stage::kHeader);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kSubscriptOutOfRange);
  EXPECT_TRUE(run_.recovered);
  EXPECT_EQ(states_.sort.area_count, 0);
}

TEST_F(SortStageTest, ThirtyTwoThousandSevenHundredAndSixtyEightLinesAreOutOfRange) {
  const std::string area_list = Lines(std::vector<std::string>(32768, "L"));
  dir_.Write("TICAREA.DAT", area_list);
  EXPECT_EQ(SortError(), kSubscriptOutOfRange);
  EXPECT_TRUE(run_.recovered);
  EXPECT_EQ(states_.sort.area_count, 0);
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), area_list);
  EXPECT_FALSE(dir_.Exists("TICAREA.TXT"));
}

TEST_F(SortStageTest, ThirtyTwoThousandSevenHundredAndSixtySevenLinesOverflowAfterTheWrite) {
  std::vector<std::string> lines = Descending(32767);
  dir_.Write("TICAREA.DAT", Lines(lines));
  EXPECT_EQ(SortError(), kOverflow);
  EXPECT_TRUE(run_.recovered);
  EXPECT_EQ(states_.sort.area_count, 32767);
  // The read step read every line, the write step wrote every line.
  std::reverse(lines.begin(), lines.end());
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines(lines));
  EXPECT_FALSE(dir_.Exists("TICAREA.TXT"));
}

TEST_F(SortStageTest, ThirtyTwoThousandSevenHundredAndSixtySixLinesPass) {
  std::vector<std::string> lines = Descending(32766);
  for (std::string& line : lines) line.erase(0, 2);  // "000" to "999", each many times
  dir_.Write("TICAREA.DAT", Lines(lines));
  EXPECT_EQ(SortError(), 0);
  EXPECT_FALSE(run_.recovered);
  std::vector<std::string> distinct = Descending(1000);
  for (std::string& line : distinct) line.erase(0, 2);
  std::reverse(distinct.begin(), distinct.end());
  EXPECT_EQ(dir_.Read("TICAREA.TXT"), Lines(distinct));
}

TEST_F(SortStageTest, AnErrorInTheReadStepLeavesTheEntriesNotReadEmpty) {
  // Space for two of the lines: the third finds none and stays empty.
  states_.sort.text_store = TextStore(7);
  dir_.Write("TICAREA.DAT", Lines({"CCC", "AAA", "BBB", "DDD"}));
  EXPECT_EQ(SortError(), 0);
  EXPECT_TRUE(run_.recovered);
  EXPECT_EQ(states_.sort.text_store.used(), 6u);
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines({"", "", "AAA", "CCC"}));
  EXPECT_EQ(dir_.Read("TICAREA.TXT"), Lines({"AAA", "CCC"}));
}

// The working directory for a run through the output assembly: areas X and Y
// in the area table, and no header template yet.
class RecoveryTest : public SortStageTest {
 protected:
  RecoveryTest() {
    dir_.Write("TAVLORIX.DAT", Lines({"X,X files,X.BLK", "Y,Y files,Y.BLK"}));
    dir_.Write("X.BLK", Lines({"x block"}));
    dir_.Write("Y.BLK", Lines({"y block"}));
  }
};

TEST_F(RecoveryTest, AnErrorAfterTheReadPointRebuildsBothListsAndTheOutput) {
  dir_.Write("TICAREA.DAT", Lines({"Y", "X", "X"}));
  dir_.Write("NEWS.TXT", "old content of the output file\r\n");
  // The header template appears once the first error has been taken.
  host_.scripted_keyboard().on_check = [this] {
    if (run_.recovered && !dir_.Exists("QLEPHEAD.DAT")) dir_.Write("QLEPHEAD.DAT", "Head\r\n");
  };
  EXPECT_FALSE(RunUntil(Stage::kShutdown));
  EXPECT_TRUE(run_.recovered);
  EXPECT_EQ(dir_.Read("TICAREA.DAT"), Lines({"X", "X", "Y"}));
  EXPECT_EQ(dir_.Read("TICAREA.TXT"), Lines({"X", "Y"}));
  // The rebuilt output waits beside the old one for the end of the run.
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "old content of the output file\r\n");
  run_.channels.CommitReplacements();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), Lines({"HEAD", "X FILES", "X BLOCK", "Y FILES", "Y BLOCK"}));
}

struct SecondErrorCase {
  const char* name;
  std::vector<std::string> area_list;
};

class SecondErrorTest : public RecoveryTest,
                        public ::testing::WithParamInterface<SecondErrorCase> {};

// The de-duplication repeated after the recovery starts afresh, so the area
// list comes out whole the second time too.
TEST_P(SecondErrorTest, EndsTheRunWithTheAreaListRebuiltInFull) {
  dir_.Write("TICAREA.DAT", Lines(GetParam().area_list));
  int header_passes = 0;
  std::uint16_t last_unit = 0;
  host_.scripted_keyboard().on_check = [&] {
    if (run_.place.unit == kHeaderUnit && last_unit != kHeaderUnit) ++header_passes;
    last_unit = run_.place.unit;
  };
  std::optional<Error> error = RunUntil(Stage::kShutdown);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kFileNotFound);
  EXPECT_TRUE(run_.recovered);
  EXPECT_EQ(header_passes, 2);
  EXPECT_EQ(dir_.Read("TICAREA.TXT"), Lines({"X"}));
  EXPECT_FALSE(dir_.Exists("NEWS.TXT"));
  run_.channels.CommitReplacements();  // what the second pass wrote
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "");
}

INSTANTIATE_TEST_SUITE_P(Lists, SecondErrorTest,
                         ::testing::Values(SecondErrorCase{"Repeated", {"X", "X"}},
                                           SecondErrorCase{"EmptyThenRepeated", {"", "X", "X"}},
                                           SecondErrorCase{"Single", {"X"}}),
                         CaseName());

TEST_F(RecoveryTest, AMissingBlockFileFailsTwiceThroughTheMatchingStage) {
  dir_.Write("TICAREA.DAT", Lines({"Y", "X"}));
  dir_.Write("QLEPHEAD.DAT", "Head\r\n");
  dir_.Remove("Y.BLK");
  std::optional<Error> error = RunUntil(Stage::kShutdown);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kFileNotFound);
  EXPECT_TRUE(run_.recovered);
  EXPECT_FALSE(dir_.Exists("NEWS.TXT"));
  // The second pass wrote its output from the start, not behind the first one's.
  run_.channels.CommitReplacements();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), Lines({"HEAD", "X FILES", "X BLOCK", "Y FILES"}));
}

// The area table read before the recovery serves the pass after it:
// TAVLORIX.DAT is not opened again.
TEST_F(RecoveryTest, ThePassAfterTheRecoverySearchesTheTableReadBefore) {
  dir_.Write("TICAREA.DAT", Lines({"Y", "X"}));
  dir_.Write("QLEPHEAD.DAT", "Head\r\n");
  dir_.Remove("Y.BLK");
  host_.scripted_keyboard().on_check = [this] {
    if (run_.recovered) dir_.Remove("TAVLORIX.DAT");
  };
  std::optional<Error> error = RunUntil(Stage::kShutdown);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kFileNotFound);
  EXPECT_EQ(error->place(), (Place{6, 0x0D}));  // Y.BLK again, not the table at 0006:0004
  run_.channels.CommitReplacements();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), Lines({"HEAD", "X FILES", "X BLOCK", "Y FILES"}));
}

TEST_F(SortStageTest, AStopIsNeverTakenByTheRecovery) {
  dir_.Write("TICAREA.DAT", Lines({"C", "B", "A"}));
  host_.scripted_keyboard().stop = [this] {
    return run_.recovery == Recovery::kAfterRead ? SIGINT : 0;
  };
  EXPECT_THROW(RunUntil(Stage::kHeader), StopRequest);
  EXPECT_FALSE(run_.recovered);
}

}  // namespace
}  // namespace tavlorix
