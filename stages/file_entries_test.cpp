// --files: the entries that the TIC files of a run give, as the bulletin
// shows them under their areas, from whole runs on the in-memory disk.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "gtest/gtest.h"
#include "stages/entry_lines.h"
#include "testing/case_name.h"
#include "testing/memory_file_system.h"
#include "testing/refused_run.h"
#include "testing/scratch_directory.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

using std::string_literals::operator""s;

// A working directory with the inbound IN and the areas ONE and TWO in the
// table, each with a block of one line.
class FileEntriesTest : public ::testing::Test {
 protected:
  FileEntriesTest() {
    dir_.Write("TAVLORIX.CFG", "IN\r\nNEWS.TXT\r\n");
    dir_.Write("TAVLORIX.DAT", "AREA ONE,One,ONE.BLK\r\nAREA TWO,Two,TWO.BLK\r\n");
    dir_.Write("QLEPHEAD.DAT", "head\r\n");
    dir_.Write("ONE.BLK", "one block\r\n");
    dir_.Write("TWO.BLK", "two block\r\n");
    dir_.MakeDirectory("IN");
  }

  // A run with --files; the bulletin it wrote.
  std::string Bulletin(FileSystem& fs) {
    TestingHost host(fs);
    tavlorix::Run run(host);
    run.list_files = true;
    EXPECT_EQ(RunProgram(run), kExitNormal) << host.stderr_bytes;
    report_ = run.report;
    return dir_.Read("NEWS.TXT");
  }
  std::string Bulletin() { return Bulletin(dir_); }

  MemoryFileSystem dir_;
  RunReport report_;
};

struct TicCase {
  const char* name;
  std::map<std::string, std::string> inbound;  // file name in IN to its bytes
  std::vector<std::string> one;                // the lines after ONE's block
};

class TicFileTest : public FileEntriesTest, public ::testing::WithParamInterface<TicCase> {};

TEST_P(TicFileTest, GivesItsEntryUnderItsArea) {
  for (const auto& [name, bytes] : GetParam().inbound) dir_.Write("IN/" + name, bytes);
  std::vector<std::string> expected = {"HEAD", "ONE", "ONE BLOCK"};
  expected.insert(expected.end(), GetParam().one.begin(), GetParam().one.end());
  EXPECT_EQ(Bulletin(), Lines(expected));
}

const std::string kLongWords =
    "Desc The quick brown fox jumps over the lazy dog, then over the sleeping cat, "
    "then home again by the river\r\n";

INSTANTIATE_TEST_SUITE_P(
    Keywords, TicFileTest,
    ::testing::Values(
        TicCase{"DescOnly",
                {{"A.TIC", "Area one\r\nFile a.zip\r\nSize 1200\r\nDesc Alpha tools\r\n"}},
                {"A.ZIP              1200  ALPHA TOOLS", "1 FILE, 1200 BYTES",
                 "TOTAL: 1 FILE, 1200 BYTES IN 1 AREA"}},
        TicCase{"LDescOverDesc",
                {{"A.TIC",
                  "Area one\r\nLDesc Long one\r\nFile A.ZIP\r\nDesc Short\r\nSize 5\r\n"
                  "ldesc  Long two  \r\n"}},
                {"A.ZIP                 5  LONG ONE", "                          LONG TWO",
                 "1 FILE, 5 BYTES", "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{"SeveralDescLinesInOrder",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nDesc first\r\nSize 5\r\nDESC\tsecond\r\n"}},
                {"A.ZIP                 5  FIRST", "                         SECOND",
                 "1 FILE, 5 BYTES", "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{"LongDescriptionWrappedAtBlanks",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 5\r\n" + kLongWords}},
                {"A.ZIP                 5  THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, THEN OVER",
                 "                         THE SLEEPING CAT, THEN HOME AGAIN BY THE RIVER",
                 "1 FILE, 5 BYTES", "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{"WordLongerThanTheColumnIsBroken",
                {{"A.TIC",
                  "Area one\r\nFile A.ZIP\r\nSize 5\r\nDesc " + std::string(60, 'x') + " end\r\n"}},
                {"A.ZIP                 5  " + std::string(54, 'X'),
                 std::string(25, ' ') + "XXXXXX END", "1 FILE, 5 BYTES",
                 "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{"LongNameOnALineOfItsOwn",
                {{"A.TIC",
                  "Area one\r\nFile LONGNA~1.ZIP\r\nFullname Long-name-of-a-file.zip\r\n"
                  "Size 77\r\nDesc Has a long name\r\n"}},
                {"LONG-NAME-OF-A-FILE.ZIP", "                     77  HAS A LONG NAME",
                 "1 FILE, 77 BYTES", "TOTAL: 1 FILE, 77 BYTES IN 1 AREA"}},
        TicCase{"NameLongerThanAScreenLineIsCut",
                {{"A.TIC",
                  "Area one\r\nFile A.ZIP\r\nFullname " + std::string(90, 'n') + "\r\nSize 1\r\n"}},
                {std::string(76, 'N') + "...", "                      1", "1 FILE, 1 BYTE",
                 "TOTAL: 1 FILE, 1 BYTE IN 1 AREA"}},
        TicCase{"SizeMissingFilePresent",
                {{"A.TIC", "Area one\r\nFile a.zip\r\nDesc Alpha\r\n"}, {"A.ZIP", "123456"}},
                {"A.ZIP                 6  ALPHA", "1 FILE, 6 BYTES",
                 "TOTAL: 1 FILE, 6 BYTES IN 1 AREA"}},
        TicCase{"SizeMissingFileUnderALowerCaseHostName",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nDesc Alpha\r\n"}, {"a.zip", "1234"}},
                {"A.ZIP                 4  ALPHA", "1 FILE, 4 BYTES",
                 "TOTAL: 1 FILE, 4 BYTES IN 1 AREA"}},
        TicCase{"SizeMissingFileAbsent",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nDesc Alpha\r\n"}},
                {"A.ZIP                    ALPHA", "1 FILE, 0 BYTES (1 OF UNKNOWN SIZE)",
                 "TOTAL: 1 FILE, 0 BYTES (1 OF UNKNOWN SIZE) IN 1 AREA"}},
        TicCase{"SizeNotANumber",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 12k\r\nSize 99\r\n"}, {"A.ZIP", "12"}},
                {"A.ZIP                 2", "1 FILE, 2 BYTES", "TOTAL: 1 FILE, 2 BYTES IN 1 AREA"}},
        TicCase{"SizeOfElevenDigitsIsNoNumber",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 12345678901\r\n"}},
                {"A.ZIP", "1 FILE, 0 BYTES (1 OF UNKNOWN SIZE)",
                 "TOTAL: 1 FILE, 0 BYTES (1 OF UNKNOWN SIZE) IN 1 AREA"}},
        TicCase{"NameOutsideTheInboundIsNotSized",
                {{"A.TIC", "Area one\r\nFile ..\\ONE.BLK\r\n"}},
                {"..\\ONE.BLK", "1 FILE, 0 BYTES (1 OF UNKNOWN SIZE)",
                 "TOTAL: 1 FILE, 0 BYTES (1 OF UNKNOWN SIZE) IN 1 AREA"}},
        TicCase{"TwoArrivalsOfOneFileTheLaterWins",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 1\r\nDesc First\r\n"},
                 {"B.TIC", "Area ONE\r\nFile a.zip\r\nSize 2\r\nDesc Second\r\n"}},
                {"A.ZIP                 2  SECOND", "1 FILE, 2 BYTES",
                 "TOTAL: 1 FILE, 2 BYTES IN 1 AREA"}},
        TicCase{"ByNameWithinTheArea",
                {{"A.TIC", "Area one\r\nFile zed.zip\r\nSize 1\r\n"},
                 {"B.TIC", "Area one\r\nFile Alpha.zip\r\nSize 2\r\n"},
                 {"C.TIC", "Area one\r\nFile _x.zip\r\nSize 4\r\n"}},
                {"ALPHA.ZIP             2", "ZED.ZIP               1", "_X.ZIP                4",
                 "3 FILES, 7 BYTES", "TOTAL: 3 FILES, 7 BYTES IN 1 AREA"}},
        TicCase{"WithoutFileNoEntry",
                {{"A.TIC", "Area one\r\nDesc Nothing named\r\nSize 5\r\n"},
                 {"B.TIC", "Area one\r\nFile B.ZIP\r\nSize 3\r\n"}},
                {"B.ZIP                 3", "1 FILE, 3 BYTES", "TOTAL: 1 FILE, 3 BYTES IN 1 AREA"}},
        TicCase{"ForAnAreaTheTableDoesNotList",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 1\r\n"},
                 {"B.TIC", "Area nine\r\nFile B.ZIP\r\nSize 2\r\n"}},
                {"A.ZIP                 1", "1 FILE, 1 BYTE", "TOTAL: 1 FILE, 1 BYTE IN 1 AREA"}},
        TicCase{"ControlBytesBecomeBlanksHighBytesStay",
                {{"A.TIC",
                  "Area one\r\nFile A.ZIP\r\nSize 1\r\nDesc caf\xE9\x01\x1B[1mbold\t\x7F!\r\n"}},
                {"A.ZIP                 1  CAF\xE9  [1MBOLD  !", "1 FILE, 1 BYTE",
                 "TOTAL: 1 FILE, 1 BYTE IN 1 AREA"}},
        TicCase{"LfLineEndsAndAnAreaLineWithBlanksAround",
                {{"A.TIC", "Area one  \r\nFile A.ZIP\nSize 3\nDesc lf\rDesc cr\n"}},
                {"A.ZIP                 3  LF", "                         CR", "1 FILE, 3 BYTES",
                 "TOTAL: 1 FILE, 3 BYTES IN 1 AREA"}},
        TicCase{"LDescKeepsItsLeadingBlanks",
                {{"A.TIC",
                  "Area one\r\nFile A.ZIP\r\nSize 5\r\nLDesc  /\\_/\\\r\nLDesc ( o.o )\r\n"
                  "LDesc\t > ^ <\r\nDesc   the cat\r\n"}},
                {"A.ZIP                 5   /\\_/\\", "                         ( O.O )",
                 "                          > ^ <", "1 FILE, 5 BYTES",
                 "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{
            "LDescLeadingBlanksWrappedAt79Columns",
            {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 5\r\nLDesc     " + kLongWords.substr(5)}},
            {"A.ZIP                 5      THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, THEN",
             "                         OVER THE SLEEPING CAT, THEN HOME AGAIN BY THE RIVER",
             "1 FILE, 5 BYTES", "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{"DescLosesItsLeadingBlanks",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 5\r\nDesc    indented\r\n"}},
                {"A.ZIP                 5  INDENTED", "1 FILE, 5 BYTES",
                 "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{"EmptyLDescLinesGiveTheDescLines",
                {{"A.TIC",
                  "Area one\r\nFile A.ZIP\r\nSize 5\r\nLDesc \r\nLDesc \t \r\nDesc short\r\n"}},
                {"A.ZIP                 5  SHORT", "1 FILE, 5 BYTES",
                 "TOTAL: 1 FILE, 5 BYTES IN 1 AREA"}},
        TicCase{
            "UnknownSizesAreCountedApart",
            {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 5\r\n"},
             {"B.TIC", "Area one\r\nFile B.ZIP\r\n"},
             {"C.TIC", "Area one\r\nFile C.ZIP\r\nSize many\r\n"}},
            {"A.ZIP                 5", "B.ZIP", "C.ZIP", "3 FILES, 5 BYTES (2 OF UNKNOWN SIZE)",
             "TOTAL: 3 FILES, 5 BYTES (2 OF UNKNOWN SIZE) IN 1 AREA"}},
        TicCase{"LeadingZerosOfSizeAreNoDigits",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nSize 0009999999999\r\n"}},
                {"A.ZIP        9999999999", "1 FILE, 9999999999 BYTES",
                 "TOTAL: 1 FILE, 9999999999 BYTES IN 1 AREA"}},
        TicCase{"LongNameWithNeitherSizeNorDescriptionHasNoEmptyLine",
                {{"A.TIC", "Area one\r\nFile A.ZIP\r\nFullname a-long-name-of-a-file.zip\r\n"}},
                {"A-LONG-NAME-OF-A-FILE.ZIP", "1 FILE, 0 BYTES (1 OF UNKNOWN SIZE)",
                 "TOTAL: 1 FILE, 0 BYTES (1 OF UNKNOWN SIZE) IN 1 AREA"}},
        TicCase{"ByTheNameShown",
                {{"A.TIC", "Area one\r\nFile ZZ.ZIP\r\nFullname aa-long-name.zip\r\nSize 1\r\n"},
                 {"B.TIC", "Area one\r\nFile BB.ZIP\r\nSize 2\r\n"}},
                {"AA-LONG-NAME.ZIP", "                      1", "BB.ZIP                2",
                 "2 FILES, 3 BYTES", "TOTAL: 2 FILES, 3 BYTES IN 1 AREA"}},
        TicCase{"EmptyFileValueIsNoFileLine",
                {{"A.TIC", "Area one\r\nFile \t \r\nFile A.ZIP\r\nSize 1\r\n"},
                 {"B.TIC", "Area one\r\nFile \r\nSize 2\r\n"}},
                {"A.ZIP                 1", "1 FILE, 1 BYTE", "TOTAL: 1 FILE, 1 BYTE IN 1 AREA"}},
        TicCase{
            "AreaLineEndedByLfCr",
            {{"A.TIC", "Area one\n\r\r\nFile A.ZIP\r\nSize 3\r\n"}},
            {"A.ZIP                 3", "1 FILE, 3 BYTES", "TOTAL: 1 FILE, 3 BYTES IN 1 AREA"}}),
    CaseName());

struct TotalCase {
  const char* name;
  EntryTotal total;
  std::size_t areas;
  std::string area_line;
  std::string grand_line;
};

class TotalLineTest : public ::testing::TestWithParam<TotalCase> {};

// A count of 1 takes the singular; sizes not known are counted apart, and
// said only where there are any.
TEST_P(TotalLineTest, SaysTheCounts) {
  EXPECT_EQ(TotalLine(GetParam().total), GetParam().area_line);
  EXPECT_EQ(GrandTotalLine(GetParam().total, GetParam().areas), GetParam().grand_line);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, TotalLineTest,
    ::testing::Values(
        TotalCase{"Ones", {1, 1, 0}, 1, "1 FILE, 1 BYTE", "TOTAL: 1 FILE, 1 BYTE IN 1 AREA"},
        TotalCase{"Many",
                  {3, 2000, 0},
                  2,
                  "3 FILES, 2000 BYTES",
                  "TOTAL: 3 FILES, 2000 BYTES IN 2 AREAS"},
        TotalCase{"SomeUnknown",
                  {3, 2000, 1},
                  2,
                  "3 FILES, 2000 BYTES (1 OF UNKNOWN SIZE)",
                  "TOTAL: 3 FILES, 2000 BYTES (1 OF UNKNOWN SIZE) IN 2 AREAS"},
        TotalCase{"AllUnknown",
                  {2, 0, 2},
                  1,
                  "2 FILES, 0 BYTES (2 OF UNKNOWN SIZE)",
                  "TOTAL: 2 FILES, 0 BYTES (2 OF UNKNOWN SIZE) IN 1 AREA"},
        TotalCase{"None", {0, 0, 0}, 0, "0 FILES, 0 BYTES", "TOTAL: 0 FILES, 0 BYTES IN 0 AREAS"}),
    CaseName());

// The entry of a TIC file whose area line ends in LF CR is written under the
// area its line reads back as, and the report counts it.
TEST_F(FileEntriesTest, AreaLineEndedByLfCrIsCounted) {
  dir_.Write("IN/A.TIC", "Area one\n\r\r\nFile A.ZIP\r\nSize 3\r\n");
  dir_.Write("IN/B.TIC", "Area one\r\nFile B.ZIP\r\nSize 4\r\n");
  std::string bulletin = Bulletin();
  EXPECT_NE(bulletin.find("A.ZIP                 3\r\n"), std::string::npos) << bulletin;
  // Two area lines read back as AREA ONE: its two entries are written twice.
  EXPECT_EQ(report_.file_entries, 4);
  EXPECT_TRUE(report_.without_file.empty());
}

// At most 32 lines and 4 KiB of description are kept; the cut ends in "...".
TEST_F(FileEntriesTest, DescriptionIsBounded) {
  std::string many = "Area one\r\nFile A.ZIP\r\nSize 1\r\n";
  for (int i = 1; i <= 40; ++i) many += "LDesc line " + std::to_string(i) + "\r\n";
  dir_.Write("IN/A.TIC", many);
  std::string bulletin = Bulletin();
  EXPECT_NE(bulletin.find(std::string(25, ' ') + "LINE 32...\r\n1 FILE, 1 BYTE\r\n"),
            std::string::npos)
      << bulletin;
  EXPECT_EQ(bulletin.find("LINE 33"), std::string::npos);

  std::string wide = "Area one\r\nFile A.ZIP\r\nSize 1\r\n";
  for (int i = 0; i < 3; ++i) wide += "Desc " + std::string(1500, "abc"[i]) + "\r\n";
  dir_.Write("IN/A.TIC", wide);
  bulletin = Bulletin();
  std::size_t first = bulletin.find("A.ZIP") + 5;
  std::string description = bulletin.substr(first, bulletin.find("1 FILE") - first);
  std::size_t kept = 0;
  for (char c : description) kept += c == 'A' || c == 'B' || c == 'C';
  EXPECT_EQ(kept, 4096u - 3u);
  EXPECT_NE(bulletin.find("CCC...\r\n1 FILE"), std::string::npos);
}

// Every line of an area's entries and its total, under every area written,
// stays within 79 bytes; the count goes with each area.
TEST_F(FileEntriesTest, EveryAreaHasItsEntriesAndItsTotal) {
  dir_.Write("IN/A.TIC", "Area two\r\nFile T1.ZIP\r\nSize 9999999999\r\n" + kLongWords);
  dir_.Write("IN/B.TIC", "Area one\r\nFile O1.ZIP\r\nSize 10\r\n");
  dir_.Write("IN/C.TIC", "Area two\r\nFile T2.ZIP\r\nSize 1\r\n");
  dir_.Write("IN/D.TIC", "Area one\r\nFile O2.ZIP\r\n");
  std::string bulletin = Bulletin();
  EXPECT_EQ(
      bulletin,
      Lines({"HEAD", "ONE", "ONE BLOCK", "O1.ZIP               10", "O2.ZIP",
             "2 FILES, 10 BYTES (1 OF UNKNOWN SIZE)", "TWO", "TWO BLOCK",
             "T1.ZIP       9999999999  THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG, THEN OVER",
             "                         THE SLEEPING CAT, THEN HOME AGAIN BY THE RIVER",
             "T2.ZIP                1", "2 FILES, 10000000000 BYTES",
             "TOTAL: 4 FILES, 10000000010 BYTES (1 OF UNKNOWN SIZE) IN 2 AREAS"}));
  for (std::size_t at = 0, end; at < bulletin.size(); at = end + 2) {
    end = bulletin.find("\r\n", at);
    EXPECT_LE(end - at, kLastColumn) << bulletin.substr(at, end - at);
  }
  EXPECT_EQ(report_.file_entries, 4);
}

// The TIC files' entries are read once, by the listing scan; the pass of the
// matching stage after a recovery writes them again into the rebuilt
// bulletin, so they are there once.
TEST_F(FileEntriesTest, RecoveredRunWritesEveryEntryOnce) {
  dir_.Write("IN/A.TIC", "Area one\r\nFile A.ZIP\r\nSize 1\r\n");
  dir_.Write("IN/B.TIC", "Area two\r\nFile B.ZIP\r\nSize 2\r\n");
  RefusedRun refused(dir_);
  refused.RefuseOpenOnce({0x0006, 13}, "AREA TWO", kFileNotFound);
  tavlorix::Run& run = refused.run;
  run.list_files = true;
  ASSERT_EQ(RunProgram(run), kExitNormal);
  ASSERT_TRUE(run.recovered);
  EXPECT_EQ(dir_.Read("NEWS.TXT"),
            Lines({"HEAD", "ONE", "ONE BLOCK", "A.ZIP                 1", "1 FILE, 1 BYTE", "TWO",
                   "TWO BLOCK", "B.ZIP                 2", "1 FILE, 2 BYTES",
                   "TOTAL: 2 FILES, 3 BYTES IN 2 AREAS"}));
  EXPECT_EQ(run.report.file_entries, 2);
}

// The area line found by its keyword: the lines before it count as well.
TEST_F(FileEntriesTest, KeywordLinesBeforeTheAreaLineCount) {
  dir_.Write("IN/A.TIC", "Created by tick 1.0\nFile A.ZIP\nArea\tone\nSize 4\nDesc kw\n");
  dir_.Write("IN/B.TIC", "Created by tick 1.0\nFile B.ZIP\nSize 4\n");
  TestingHost host(dir_);
  tavlorix::Run run(host);
  run.list_files = true;
  run.area_keyword = true;
  ASSERT_EQ(RunProgram(run), kExitNormal);
  EXPECT_EQ(dir_.Read("NEWS.TXT"), Lines({"HEAD", "ONE", "ONE BLOCK", "A.ZIP                 4  KW",
                                          "1 FILE, 4 BYTES", "TOTAL: 1 FILE, 4 BYTES IN 1 AREA"}));
}

// Without --files the bulletin has no entry, whatever the TIC files hold.
TEST_F(FileEntriesTest, WithoutTheOptionNothingIsListed) {
  dir_.Write("IN/A.TIC", "Area one\r\nFile A.ZIP\r\nSize 1\r\nDesc Alpha\r\n");
  TestingHost host(dir_);
  tavlorix::Run run(host);
  ASSERT_EQ(RunProgram(run), kExitNormal);
  EXPECT_EQ(dir_.Read("NEWS.TXT"), Lines({"HEAD", "ONE", "ONE BLOCK"}));
  EXPECT_EQ(run.file_list.size(), 0u);
}

}  // namespace
}  // namespace tavlorix
