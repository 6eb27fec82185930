#include "textfile/expected_names.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/posix/posix_file_system.h"
#include "testing/case_name.h"
#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

struct TakeCase {
  const char* name;
  std::vector<std::string> hint;
  // The opens in their order, and of each whether the hint answers it.
  std::vector<std::pair<std::string, bool>> opens;
};

class ExpectedNamesTest : public ::testing::TestWithParam<TakeCase> {};

// An open finds its name anywhere in the hint, once, whether it is the name
// after the one taken last or not, with the full name that resolving it
// afresh gives; a file's second spelling, a name opened again and a name
// that does not resolve are left to the open.
TEST_P(ExpectedNamesTest, AnOpenTakesItsNameOnceWhereverItStands) {
  ScratchDirectory dir;
  PosixFileSystem fs;
  ExpectedNames expected;
  expected.Reset(fs, GetParam().hint);
  for (const auto& [name, answered] : GetParam().opens) {
    FullName full;
    std::string text;
    ASSERT_EQ(expected.Take(name, &full, &text), answered) << name;
    if (!answered) continue;
    std::string afresh = ResolveName(name, fs.CurrentDirectory()).ToString();
    EXPECT_EQ(text, afresh) << name;
    EXPECT_EQ(full.ToString(), afresh) << name;
  }
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("IN\\T" + std::to_string(i) + ".TIC");
  return names;
}

std::vector<std::pair<std::string, bool>> Reversed(int count) {
  std::vector<std::pair<std::string, bool>> opens;
  for (int i = count - 1; i >= 0; --i)
    opens.push_back({"IN\\T" + std::to_string(i) + ".TIC", true});
  return opens;
}

INSTANTIATE_TEST_SUITE_P(
    Hints, ExpectedNamesTest,
    ::testing::Values(
        TakeCase{"InTheirOrder", {"A.TIC", "B.TIC"}, {{"A.TIC", true}, {"B.TIC", true}}},
        TakeCase{"FarFromTheirPlaces", Numbered(300), Reversed(300)},
        TakeCase{"OpenedAgain", {"A.TIC", "B.TIC"}, {{"A.TIC", true}, {"A.TIC", false}}},
        TakeCase{"SecondSpellingOfAFile",
                 {"A.TIC", "a.tic", ".\\A.TIC"},
                 {{"a.tic", false}, {".\\A.TIC", false}, {"A.TIC", true}}},
        TakeCase{
            "NameThatDoesNotResolve", {"A<B.TIC", "B.TIC"}, {{"A<B.TIC", false}, {"B.TIC", true}}},
        TakeCase{"NotInTheHint", {"A.TIC"}, {{"B.TIC", false}, {"A.TIC", true}}},
        TakeCase{"OtherNamesBetweenThem",
                 {"A.TIC", "B.TIC"},
                 {{"A.TIC", true}, {"TICINFO.DAT", false}, {"B.TIC", true}}},
        TakeCase{
            "OneOpenedOutOfTheOrder",
            {"A.TIC", "B.TIC", "C.TIC", "D.TIC"},
            {{"A.TIC", true}, {"C.TIC", true}, {"B.TIC", true}, {"C.TIC", false}, {"D.TIC", true}}},
        TakeCase{"TheNextOneTakenAlready",
                 {"A.TIC", "B.TIC", "C.TIC"},
                 {{"B.TIC", true}, {"A.TIC", true}, {"B.TIC", false}, {"C.TIC", true}}},
        TakeCase{"EmptyHint", {}, {{"A.TIC", false}}}),
    CaseName());

TEST(ExpectedNamesResetTest, ANewHintDropsTheLastOne) {
  ScratchDirectory dir;
  PosixFileSystem fs;
  ExpectedNames expected;
  expected.Reset(fs, {"A.TIC", "B.TIC"});
  expected.Reset(fs, {"C.TIC"});
  FullName full;
  std::string text;
  EXPECT_FALSE(expected.Take("A.TIC", &full, &text));
  EXPECT_TRUE(expected.Take("C.TIC", &full, &text));
  EXPECT_EQ(expected.full_names().size(), 1u);
}

}  // namespace
}  // namespace tavlorix
