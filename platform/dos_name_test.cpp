#include "platform/dos_name.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "testing/case_name.h"
#include "testing/error_of.h"

namespace tavlorix {
namespace {

struct Accepted {
  std::string input;  // a name whose bytes may be anything: not a case name
  std::string current;
  std::string full;
  bool pattern;
};

class ResolveAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ResolveAccepts, GivesFullName) {
  const Accepted& c = GetParam();
  FullName full = ResolveName(c.input, c.current);
  EXPECT_EQ(full.ToString(), c.full) << c.input;
  EXPECT_EQ(full.pattern, c.pattern) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveAccepts,
    testing::Values(Accepted{"ticarea.dat", "\\", "C:\\TICAREA.DAT", false},
                    Accepted{"TICAREA.DAT", "\\BBS\\TAV", "C:\\BBS\\TAV\\TICAREA.DAT", false},
                    Accepted{"c:in\\x", "\\BBS", "C:\\BBS\\IN\\X", false},
                    Accepted{"C:\\IN", "\\BBS", "C:\\IN", false},
                    Accepted{"/in/abc.tic", "\\", "C:\\IN\\ABC.TIC", false},
                    Accepted{"C:\\IN\\ABC     .TIC", "\\", "C:\\IN\\ABC.TIC", false},
                    Accepted{"C:\\IN   \\ABC.TIC  ", "\\", "C:\\IN\\ABC.TIC", false},
                    Accepted{"C:\\IN\\\\ABC     .TIC", "\\", "C:\\IN\\ABC.TIC", false},
                    Accepted{"C:\\IN\\", "\\", "C:\\IN", false},
                    Accepted{"A B.T C", "\\", "C:\\A B.T C", false},
                    Accepted{" AB", "\\", "C:\\ AB", false},
                    Accepted{"ABCDEFGHIJK", "\\", "C:\\ABCDEFGH.IJK", false},
                    Accepted{"ABCDEFGHI", "\\", "C:\\ABCDEFGH.I", false},
                    Accepted{"abcdefgh.txt", "\\", "C:\\ABCDEFGH.TXT", false},
                    Accepted{"ABCDEFGH X", "\\", "C:\\ABCDEFGH. X", false},
                    Accepted{"ABC.TEXT", "\\", "C:\\ABC.TEX", false},
                    Accepted{"ABC.", "\\", "C:\\ABC", false},
                    Accepted{".\\A\\.\\B", "\\X", "C:\\X\\A\\B", false},
                    Accepted{"..\\A", "\\X\\Y", "C:\\X\\A", false},
                    Accepted{"..", "\\X", "C:\\", false}, Accepted{"C:", "\\X", "C:\\X", false},
                    Accepted{"\\", "\\X", "C:\\", false}, Accepted{"D:\\IN", "\\", "D:\\IN", false},
                    Accepted{"\x80\xff.~!", "\\", "C:\\\x80\xff.~!", false},
                    Accepted{"TICAREA.*", "\\", "C:\\TICAREA.*", true},
                    Accepted{"C:\\IN\\*.?IC", "\\", "C:\\IN\\*.?IC", true},
                    Accepted{"A*\\..\\B", "\\", "C:\\B", false}));

struct Refused {
  std::string input;
  std::string current;
  int error;
};

class ResolveRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ResolveRefuses, RaisesError) {
  const Refused& c = GetParam();
  EXPECT_EQ(ErrorOf([&] { ResolveName(c.input, c.current); }), c.error) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveRefuses,
    testing::Values(
        Refused{"", "\\", kBadFileNameOrNumber}, Refused{"LPT1:", "\\", kDeviceUnavailable},
        Refused{"cons:x", "\\", kDeviceUnavailable}, Refused{"Pipe:", "\\", kDeviceUnavailable},
        Refused{"D:IN", "\\", kDeviceUnavailable}, Refused{"a:x.dat", "\\", kDeviceUnavailable},
        Refused{"A\"B", "\\", kBadFileName}, Refused{"A+B", "\\", kBadFileName},
        Refused{"A,B", "\\", kBadFileName}, Refused{"A;B", "\\", kBadFileName},
        Refused{"A<B", "\\", kBadFileName}, Refused{"A=B", "\\", kBadFileName},
        Refused{"A>B", "\\", kBadFileName}, Refused{"A[B", "\\", kBadFileName},
        Refused{"A]B", "\\", kBadFileName}, Refused{"A|B", "\\", kBadFileName},
        Refused{"A\tB", "\\", kBadFileName}, Refused{"C:A:B", "\\", kBadFileName},
        Refused{"1:AB", "\\", kBadFileName}, Refused{"A.B.C", "\\", kBadFileName},
        Refused{"ABCDEFGHI.TXT", "\\", kBadFileName}, Refused{"ABC.TXT.", "\\", kBadFileName},
        Refused{"..\\A", "\\", kBadFileName}, Refused{"\\..", "\\X", kBadFileName},
        Refused{"...", "\\", kBadFileName}, Refused{".PROFILE", "\\", kBadFileName},
        Refused{"IN\\.X\\A", "\\", kBadFileName}, Refused{"   ", "\\", kBadFileName},
        Refused{"IN\\  \\A", "\\", kBadFileName}, Refused{"   .TIC", "\\", kBadFileName},
        Refused{"*\\A.TIC", "\\", kBadFileName}, Refused{"C:\\I?\\A.TIC", "\\", kBadFileName}));

// "C:", nine components of 13 bytes, then one that fills the name up to length.
std::string NameOfLength(std::size_t length) {
  std::string name = "C:";
  for (int i = 0; i < 9; ++i) name += "\\ABCDEFGH.IJK";
  std::size_t left = length - name.size();  // 6 to 13
  return name + "\\" + std::string(left - 5, 'X') + ".YYY";
}

TEST(ResolveName, FullNameOf129BytesIsTheLongest) {
  std::string at_limit = NameOfLength(129);
  ASSERT_EQ(at_limit.size(), 129u);
  EXPECT_EQ(ResolveName(at_limit, "\\").ToString(), at_limit);
  std::string over = NameOfLength(130);
  ASSERT_EQ(over.size(), 130u);
  EXPECT_EQ(ErrorOf([&] { ResolveName(over, "\\"); }), kBadFileName) << "130 bytes accepted";
}

TEST(ResolveName, LimitCountsTheCurrentDirectory) {
  std::string current = NameOfLength(125).substr(2);  // 123 bytes
  EXPECT_EQ(ResolveName("ABC", current).ToString().size(), 129u);
  EXPECT_THROW(ResolveName("ABCD", current), Error);
}

TEST(ResolveName, ComponentsHoldNoFillingBlanks) {
  FullName full = ResolveName("C:\\IN\\ABC     .TIC", "\\");
  ASSERT_EQ(full.components.size(), 2u);
  EXPECT_EQ(full.components[1], (ShortName{"ABC", "TIC"}));
  EXPECT_EQ(full.drive, 'C');
}

struct PatternCase {
  const char* name;
  ShortName pattern;
  ShortName candidate;
  bool matches;
};

class PatternMatch : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternMatch, ComparesBaseAndExtensionApart) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchesPattern(c.pattern, c.candidate), c.matches)
      << c.pattern.ToString() << " against " << c.candidate.ToString();
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternMatch,
    testing::Values(
        PatternCase{"StarExtensionMatchesAny", {"TICAREA", "*"}, {"TICAREA", "DAT"}, true},
        PatternCase{"StarExtensionMatchesNone", {"TICAREA", "*"}, {"TICAREA", ""}, true},
        PatternCase{"LongerBase", {"TICAREA", "*"}, {"TICAREAS", "DAT"}, false},
        PatternCase{"ShorterBase", {"TICAREA", "*"}, {"TICARE", "DAT"}, false},
        PatternCase{"StarStar", {"*", "*"}, {"X", ""}, true},
        PatternCase{"StarBaseNoExtension", {"*", ""}, {"X", ""}, true},
        PatternCase{"StarBaseRefusesExtension", {"*", ""}, {"X", "TIC"}, false},
        PatternCase{"QuestionInBase", {"A?C", "TIC"}, {"ABC", "TIC"}, true},
        PatternCase{"QuestionMatchesTheFillingBlank", {"AB?", "TIC"}, {"AB", "TIC"}, true},
        PatternCase{"StarEndsTheBase", {"A*Z", "TIC"}, {"ABC", "TIC"}, true},
        PatternCase{"ExtensionCutShort", {"ABC", "T?"}, {"ABC", "TIC"}, false},
        PatternCase{"Equal", {"ABC", "TIC"}, {"ABC", "TIC"}, true},
        PatternCase{"OneByteDiffers", {"ABC", "TIC"}, {"ABD", "TIC"}, false}),
    CaseName());

}  // namespace
}  // namespace tavlorix
