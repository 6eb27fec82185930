#include "stages/header_stage.h"

#include <ostream>
#include <string>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "testing/error_of.h"
#include "testing/stage_test.h"
#include "testing/testing_host.h"

namespace tavlorix {
namespace {

// The channels as the de-duplication leaves them: TICAREA.DAT open for input
// on 1, TICAREA.TXT open for output on 2 with its last line not yet on disk.
class HeaderStageTest : public MemoryStageTest {
 protected:
  HeaderStageTest() {
    run_.output_name = "news.txt";
    dir_.Write("TICAREA.DAT", "ALPHA\r\n");
    run_.channels.Open("TICAREA.DAT", 1, Mode::kInput);
    run_.channels.Open("TICAREA.TXT", 2, Mode::kOutput);
    run_.channels.WriteLine(2, "ALPHA");
  }

  // The number of the error the stage raises, 0 when it raises none.
  int HeaderError() {
    return ErrorOf([&] { HeaderStage(run_); });
  }
};

struct TemplateCase {
  const char* name;
  std::string header_template;
  std::string header_part;
};

class TemplateTest : public HeaderStageTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplateTest, CopiesEveryLineUpperCased) {
  dir_.Write("QLEPHEAD.DAT", GetParam().header_template);
  dir_.Write("NEWS.TXT", std::string(2000, '#'));  // an earlier, longer output file
  EXPECT_EQ(HeaderError(), 0);
  // TICAREA.TXT was completed on disk and is open at its start for the matching stage.
  EXPECT_EQ(run_.channels.ReadLine(2), "ALPHA");
  EXPECT_TRUE(run_.channels.AtEnd(2));
  run_.channels.CloseAll();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), std::string(2000, '#')) << "replaced before the end of the run";
  run_.channels.CommitReplacements();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), GetParam().header_part);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, TemplateTest,
    ::testing::Values(
        TemplateCase{"Empty", "", ""}, TemplateCase{"OnlyCtrlZ", "\x1A", ""},
        TemplateCase{"Lines", "New files\r\nof the week\r\n", "NEW FILES\r\nOF THE WEEK\r\n"},
        TemplateCase{"KeepsCommasQuotesAndBlanks", "  a, \"b\"  c\t \r\n", "  A, \"B\"  C\t \r\n"},
        TemplateCase{"EmptyLines", "\r\ntop\r\n\r\n\r\n", "\r\nTOP\r\n\r\n\r\n"},
        TemplateCase{"NoFinalLineEnd", "one\r\nlast", "ONE\r\nLAST\r\n"},
        TemplateCase{"LineFeedsOnly", "one\ntwo\nthree\n", "ONE\nTWO\nTHREE\n\r\n"},
        TemplateCase{"StopsAtCtrlZ",
                     "kept\r\n\x1A"
                     "dropped\r\n",
                     "KEPT\r\n"},
        TemplateCase{"HighBytesUnchanged", "caf\xE9 \x82t\xE9\r\n", "CAF\xE9 \x82T\xE9\r\n"},
        TemplateCase{"NulDropped", std::string("a\0b\r\n", 5), "AB\r\n"}),
    CaseName());

struct FailureCase {
  const char* name;
  const char* output_name;
  bool header_template;
  int error;
};

class HeaderFailureTest : public HeaderStageTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HeaderFailureTest, RaisesTheFileError) {
  if (GetParam().header_template) dir_.Write("QLEPHEAD.DAT", "head\r\n");
  run_.output_name = GetParam().output_name;
  EXPECT_EQ(HeaderError(), GetParam().error);
  EXPECT_EQ(run_.place.unit, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HeaderFailureTest,
    ::testing::Values(FailureCase{"NoTemplate", "NEWS.TXT", false, kFileNotFound},
                      FailureCase{"EmptyOutputName", "", true, kBadFileNameOrNumber},
                      FailureCase{"BadOutputName", "NEWS;1.TXT", true, kBadFileName},
                      FailureCase{"NoOutputDirectory", "NOWHERE\\NEWS.TXT", true, kPathNotFound}),
    CaseName());

// The output file opened before the failure is kept aside: dropped, it leaves
// the earlier bulletin; put in place, it is the empty header part.
TEST_F(HeaderStageTest, AMissingTemplateLeavesTheEarlierOutputFileUntilTheEnd) {
  dir_.Write("NEWS.TXT", "from an earlier run\r\n");
  EXPECT_EQ(HeaderError(), kFileNotFound);
  run_.channels.CloseAll();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "from an earlier run\r\n");
  run_.channels.CommitReplacements();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "");
}

struct ExpandCase {
  const char* name;
  std::string header_template;
  bool earlier_bulletin;
  std::string header_part;
};

class ExpandTemplateTest : public HeaderStageTest,
                           public ::testing::WithParamInterface<ExpandCase> {};

// The clock stands at Monday noon; last week's bulletin was written a week
// before it.
TEST_P(ExpandTemplateTest, PutsInTheDatesOfTheWeek) {
  run_.expand = true;
  dir_.Write("QLEPHEAD.DAT", GetParam().header_template);
  if (GetParam().earlier_bulletin) {
    dir_.Write("NEWS.TXT", "last week\r\n");
    std::time_t written = host_.now - 7 * 24 * 3600;
    dir_.SetModified("NEWS.TXT", written);
  }
  EXPECT_EQ(HeaderError(), 0);
  run_.channels.CloseAll();
  run_.channels.CommitReplacements();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), GetParam().header_part);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ExpandTemplateTest,
    ::testing::Values(
        ExpandCase{"Week", "New files @since@ to @date@\r\n", true,
                   "NEW FILES 2026-12-28 TO 2027-01-04\r\n"},
        ExpandCase{"FirstWeek", "@SINCE@ - @DATE@\r\n", false, "2027-01-04 - 2027-01-04\r\n"},
        ExpandCase{"NoWords", "  a, @b@ \"c\"\r\n\r\n", true, "  A, @B@ \"C\"\r\n\r\n"},
        ExpandCase{"EveryLine", "@DATE@\r\nx@DATE@y\r\n@DATE", true,
                   "2027-01-04\r\nX2027-01-04Y\r\n@DATE\r\n"},
        ExpandCase{"LongestLineGrows", std::string(32756, '-') + "@DATE@", true,
                   std::string(32756, '-') + "2027-01-04\r\n"}),
    CaseName());

// Without --expand the words are the sysop's text.
TEST_F(HeaderStageTest, WithoutExpandTheWordsStay) {
  dir_.Write("QLEPHEAD.DAT", "@date@ @SINCE@\r\n");
  EXPECT_EQ(HeaderError(), 0);
  run_.channels.CloseAll();
  run_.channels.CommitReplacements();
  EXPECT_EQ(dir_.Read("NEWS.TXT"), "@DATE@ @SINCE@\r\n");
}

// A line that the dates make longer than a read can hold fails where its
// read would, as a line too long.
TEST_F(HeaderStageTest, ALineGrownTooLongFailsAsALongLine) {
  run_.expand = true;
  dir_.Write("QLEPHEAD.DAT", "one\r\n" + std::string(32762, '-') + "@DATE@\r\n");
  std::optional<Error> error = CaughtError([&] { HeaderStage(run_); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kIllegalFunctionCall);
  EXPECT_EQ(run_.place, (Place{5, 6}));
  EXPECT_EQ(error->detail().line, 2);
  EXPECT_EQ(error->detail().dos_name, "QLEPHEAD.DAT");
  EXPECT_NE(error->detail().reason.find("32766"), std::string::npos);
}

}  // namespace
}  // namespace tavlorix
