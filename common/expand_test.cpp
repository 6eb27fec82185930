#include "common/expand.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/case_name.h"

namespace tavlorix {
namespace {

struct ExpandCase {
  const char* name;
  std::string text;
  std::string expanded;
};

const WeekDates kDates = {"2027-01-04", "2026-12-28"};

class ExpandTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTest, ReplacesTheDatesOnly) {
  EXPECT_EQ(Expand(GetParam().text, kDates), GetParam().expanded);
  EXPECT_EQ(HasDates(GetParam().text), GetParam().text != GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ExpandTest,
    ::testing::Values(ExpandCase{"Empty", "", ""}, ExpandCase{"Plain", "NEW FILES", "NEW FILES"},
                      ExpandCase{"Date", "NEW FILES OF @DATE@", "NEW FILES OF 2027-01-04"},
                      ExpandCase{"Since", "@SINCE@", "2026-12-28"},
                      ExpandCase{"Both", "FROM @SINCE@ TO @DATE@.",
                                 "FROM 2026-12-28 TO 2027-01-04."},
                      ExpandCase{"AnyLetterCase", "@date@ @Since@", "2027-01-04 2026-12-28"},
                      ExpandCase{"Repeated", "@DATE@@DATE@", "2027-01-042027-01-04"},
                      ExpandCase{"LoneAts", "@ @@ A@B.C @", "@ @@ A@B.C @"},
                      ExpandCase{"AtBeforeWord", "@@DATE@@", "@2027-01-04@"},
                      ExpandCase{"Unclosed", "@DATE @SINCE", "@DATE @SINCE"},
                      ExpandCase{"OtherWords", "@TIME@ @DAY@ @DATES@", "@TIME@ @DAY@ @DATES@"},
                      ExpandCase{"CutAtEnd", "NEW @DAT", "NEW @DAT"},
                      ExpandCase{"BoxArtAndHighBytes", "\xC9\xCD @DATE@ \xCD\xBB\t",
                                 "\xC9\xCD 2027-01-04 \xCD\xBB\t"},
                      ExpandCase{"ControlBytesKept", std::string("\0@DATE@\n", 8),
                                 std::string("\0"
                                             "2027-01-04\n",
                                             12)}),
    CaseName());

// Noon UTC is the same day in every zone of at most 11 hours either way.
constexpr std::time_t kMonday = 1799064000;  // 2027-01-04 12:00 UTC

TEST(DatesOfTest, SinceIsTheBulletinsDateOrTheRunsOwn) {
  std::time_t week_before = kMonday - 7 * 24 * 3600;
  EXPECT_EQ(DatesOf(kMonday, &week_before).date, "2027-01-04");
  EXPECT_EQ(DatesOf(kMonday, &week_before).since, "2026-12-28");
  EXPECT_EQ(DatesOf(kMonday, nullptr).since, "2027-01-04");
}

}  // namespace
}  // namespace tavlorix
