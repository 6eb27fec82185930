#include "stages/upcoming_matches.h"

#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "stages/matching_stage.h"
#include "testing/case_name.h"
#include "testing/error_of.h"
#include "testing/memory_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/stage_test.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

// One pass of the stage over the table and area list in the working
// directory, the output going to out, with areas as the area array.
struct Pass {
  int error = 0;
  Place place;
  std::string output;
  std::string shown;  // the printer copy
  bool operator==(const Pass&) const = default;
};

void PrintTo(const Pass& pass, std::ostream* out) {
  *out << "{error " << pass.error << " at " << pass.place.unit << "." << pass.place.step
       << ", output \"" << pass.output << "\", " << pass.shown.size() << " bytes shown}";
}

Pass RunPass(MemoryFileSystem& dir, const std::string& out, const std::vector<std::string>& areas) {
  TestingHost host(dir);
  tavlorix::Run run(host);
  StageStates states;
  run.console.SetTextArea(11, 23);
  host.scripted_keyboard().printer_at = 1;
  run.channels.Open(out, 1, Mode::kOutput);
  run.channels.WriteLine(1, "HEAD");
  run.channels.Open("TICAREA.TXT", 2, Mode::kInput);
  Pass pass;
  pass.error = ErrorOf([&] { MatchingStage(run, states.matching, areas); });
  pass.place = run.place;
  run.channels.CloseAll();
  pass.output = dir.Read(out);
  pass.shown = host.memory_printer().copy;
  return pass;
}

struct PassCase {
  const char* name;
  std::string area_table;
  std::string area_text;
  std::vector<std::string> areas;
};

class UpcomingMatchesTest : public ::testing::TestWithParam<PassCase> {};

// The block files are expected from the area array, and the answers found
// for them stand for the searches of their items: whatever the array holds,
// the pass gives what it gives when every item is searched.
TEST_P(UpcomingMatchesTest, APassWithTheAreaArrayGivesWhatSearchingEveryItemGives) {
  const PassCase& c = GetParam();
  MemoryFileSystem dir;
  dir.Write("TAVLORIX.DAT", c.area_table);
  dir.Write("TICAREA.TXT", c.area_text);
  for (const char* block : {"A.BLK", "B.BLK", "C.BLK"})
    dir.Write(block, std::string(block) + "\r\n");
  Pass searched = RunPass(dir, "SEARCHED.TXT", {});
  Pass foreseen = RunPass(dir, "FORESEEN.TXT", c.areas);
  EXPECT_EQ(foreseen, searched);
  EXPECT_NE(searched.output, Lines({"HEAD"}));
}

const std::string kTable = Lines({"B,b,B.BLK", "A,a,A.BLK", "C,c,C.BLK", "A,second,B.BLK"});

INSTANTIATE_TEST_SUITE_P(
    Arrays, UpcomingMatchesTest,
    ::testing::Values(
        PassCase{"AsTheListHoldsIt", kTable, "A\r\nB\r\nNONE\r\nC\r\n", {"A", "B", "NONE", "C"}},
        PassCase{
            "InLowerCaseAndRepeated", kTable, "A\r\nB\r\nC\r\n", {"a", "A", "b", "B", "B", "c"}},
        PassCase{"LinesOfSeveralItems",
                 kTable,
                 "A,B\r\nB\r\n\"C\"\r\nC\r\n",
                 {"A,B", "B", "\"C\"", "C"}},
        PassCase{"InAnotherOrder", kTable, "A\r\nB\r\nC\r\nA\r\n", {"C", "B", "A", "NONE"}},
        PassCase{"FewerThanTheList", kTable, "A\r\nB\r\nNONE\r\nC\r\n", {"B"}},
        PassCase{"MoreThanTheList", kTable, "B\r\nC\r\n", {"A", "B", "NONE", "C", "D"}},
        PassCase{"TableThatFailsPastItsMatches",
                 "A,a,A.BLK\r\nB,b,B.BLK\r\n\r\n",
                 "A\r\nB\r\nA\r\nC\r\nB\r\n",
                 {"A", "B", "A", "C", "B"}},
        PassCase{"FirstItemUnmatched",
                 kTable,
                 "NONE\r\nA\r\nNONE2\r\nB\r\n",
                 {"NONE", "A", "NONE2", "B"}}),
    CaseName());

struct BlocksCase {
  const char* name;
  std::vector<std::string> areas;
  std::vector<std::string> blocks;
};

class BlocksTest : public ::testing::TestWithParam<BlocksCase> {};

// The block files hinted are those of the items the area list will hold, in
// its order, at the first match of each key; a line that is not one plain
// item, and an item without a match, add none.
TEST_P(BlocksTest, AreTheMatchesOfThePlainItemsInTheirOrder) {
  MemoryFileSystem fs;
  fs.Write("TAVLORIX.DAT", kTable);
  AreaTable table(fs);
  UpcomingMatches upcoming;
  EXPECT_EQ(upcoming.Foresee(GetParam().areas, table), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, BlocksTest,
    ::testing::Values(
        BlocksCase{"FirstMatchOfAKey", {"A", "B", "C"}, {"A.BLK", "B.BLK", "C.BLK"}},
        BlocksCase{"RepeatsInAnyCase", {"a", "A", "b", "B", "B", "c"}, {"A.BLK", "B.BLK", "C.BLK"}},
        BlocksCase{"UnmatchedLeftOut", {"NONE", "B", "ZZ"}, {"B.BLK"}},
        BlocksCase{"LinesNotOnePlainItem", {"A,B", "\"B\"", " C", "C ", "", "C"}, {"C.BLK"}},
        BlocksCase{"NoAreas", {}, {}}),
    CaseName());

}  // namespace
}  // namespace tavlorix
