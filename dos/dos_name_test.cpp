/*
 * Checks name resolution and pattern matching against tables of cases and a few names built to
 * length. Each accepted or refused name runs twice, once through ResolveName and once through a
 * NameResolver that has first been given a neighbour in the same directory, so both routes answer
 * to one table. Refusals are compared by the error code that ErrorOf returns. Separate tests cover
 * the length limit, the stored components and one resolver fed a whole sequence, where state left
 * by one name could reach the next.
 */
#include "dos/dos_name.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"
#include "testing/case_name.h"
#include "testing/error_of.h"

namespace tavlorix {
namespace {

// current is handed over as the current directory, in the form "\" or "\DIR\SUB"; full is the text
// that ToString has to give, and pattern the flag expected beside it.
struct Accepted {
  const char* name;
  std::string input;  // the name as the run gives it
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

// A resolver that has just resolved another name of the same directory takes
// its shortcut, and must still give what ResolveName gives.
FullName ResolveAfterNeighbour(const std::string& name, const std::string& current) {
  NameResolver resolver(current);
  std::size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) {
    // The prime shares every byte up to the last separator, so the next call finds its directory
    // remembered. For "*\A.TIC" the prime itself raises; ErrorOf takes that error, its result is
    // dropped, and the name then goes the full way. A name without a separator is not primed, as
    // the resolver remembers nothing for it.
    ErrorOf([&] { resolver.Resolve(name.substr(0, cut + 1) + "PRIME.TIC"); });
  }
  return resolver.Resolve(name);
}

TEST_P(ResolveAccepts, ResolverAfterANeighbourGivesTheSame) {
  const Accepted& c = GetParam();
  FullName full = ResolveAfterNeighbour(c.input, c.current);
  EXPECT_EQ(full.ToString(), c.full) << c.input;
  EXPECT_EQ(full.pattern, c.pattern) << c.input;
}

// Some results follow from the order of the steps. "ABCDEFGH X" has no dot, so its ninth byte, a
// blank, opens the extension " X", and only trailing blanks are trimmed. "ABC.TEXT" loses its
// fourth extension byte without an error. "A*\..\B" is no pattern, because the parent step removes
// the starred part before it is parsed.
INSTANTIATE_TEST_SUITE_P(
    Names, ResolveAccepts,
    testing::Values(
        Accepted{"LowerCaseInRoot", "ticarea.dat", "\\", "C:\\TICAREA.DAT", false},
        Accepted{"RelativeInCurrent", "TICAREA.DAT", "\\BBS\\TAV", "C:\\BBS\\TAV\\TICAREA.DAT",
                 false},
        Accepted{"DriveRelative", "c:in\\x", "\\BBS", "C:\\BBS\\IN\\X", false},
        Accepted{"AbsoluteWithDrive", "C:\\IN", "\\BBS", "C:\\IN", false},
        Accepted{"SlashesAsBackslashes", "/in/abc.tic", "\\", "C:\\IN\\ABC.TIC", false},
        Accepted{"BlanksBeforeTheDot", "C:\\IN\\ABC     .TIC", "\\", "C:\\IN\\ABC.TIC", false},
        Accepted{"BlanksAtComponentEnds", "C:\\IN   \\ABC.TIC  ", "\\", "C:\\IN\\ABC.TIC", false},
        Accepted{"DoubleBackslash", "C:\\IN\\\\ABC     .TIC", "\\", "C:\\IN\\ABC.TIC", false},
        Accepted{"TrailingBackslash", "C:\\IN\\", "\\", "C:\\IN", false},
        Accepted{"BlanksInside", "A B.T C", "\\", "C:\\A B.T C", false},
        Accepted{"LeadingBlank", " AB", "\\", "C:\\ AB", false},
        Accepted{"LongBaseSpillsIntoExtension", "ABCDEFGHIJK", "\\", "C:\\ABCDEFGH.IJK", false},
        Accepted{"NineLetterBase", "ABCDEFGHI", "\\", "C:\\ABCDEFGH.I", false},
        Accepted{"LowerCaseEightThree", "abcdefgh.txt", "\\", "C:\\ABCDEFGH.TXT", false},
        Accepted{"BlankAfterEightLetters", "ABCDEFGH X", "\\", "C:\\ABCDEFGH. X", false},
        Accepted{"LongExtensionCut", "ABC.TEXT", "\\", "C:\\ABC.TEX", false},
        Accepted{"EmptyExtension", "ABC.", "\\", "C:\\ABC", false},
        Accepted{"DotComponents", ".\\A\\.\\B", "\\X", "C:\\X\\A\\B", false},
        Accepted{"ParentComponent", "..\\A", "\\X\\Y", "C:\\X\\A", false},
        Accepted{"ParentOfTopIsRoot", "..", "\\X", "C:\\", false},
        Accepted{"DriveAlone", "C:", "\\X", "C:\\X", false},
        Accepted{"Root", "\\", "\\X", "C:\\", false},
        Accepted{"OtherDrive", "D:\\IN", "\\", "D:\\IN", false},
        Accepted{"HighBytes", "\x80\xff.~!", "\\", "C:\\\x80\xff.~!", false},
        Accepted{"PatternStarExtension", "TICAREA.*", "\\", "C:\\TICAREA.*", true},
        Accepted{"PatternInLastComponent", "C:\\IN\\*.?IC", "\\", "C:\\IN\\*.?IC", true},
        Accepted{"StarComponentThenParent", "A*\\..\\B", "\\", "C:\\B", false}),
    CaseName());

// error is the exact code expected, so a name refused for the wrong reason fails its case too.
struct Refused {
  const char* name;
  std::string input;
  std::string current;
  int error;
};

class ResolveRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ResolveRefuses, RaisesError) {
  const Refused& c = GetParam();
  EXPECT_EQ(ErrorOf([&] { ResolveName(c.input, c.current); }), c.error) << c.input;
}

// The code must not depend on the route: a last component refused in the shortcut raises what the
// full parse raises.
TEST_P(ResolveRefuses, ResolverAfterANeighbourRaisesTheSame) {
  const Refused& c = GetParam();
  EXPECT_EQ(ErrorOf([&] { ResolveAfterNeighbour(c.input, c.current); }), c.error) << c.input;
}

// Close pairs tell the codes apart. "LPT1:" is a device, while "1:AB" has no drive letter, keeps
// its colon and is a bad name. "D:IN" needs a current directory that only C: has, so its device is
// unavailable, although "D:\IN" is accepted above. "   .TIC" fails because its base is empty once
// the blanks are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Names, ResolveRefuses,
    testing::Values(
        Refused{"Empty", "", "\\", kBadFileNameOrNumber},
        Refused{"PrinterDevice", "LPT1:", "\\", kDeviceUnavailable},
        Refused{"ConsoleDevice", "cons:x", "\\", kDeviceUnavailable},
        Refused{"PipeDevice", "Pipe:", "\\", kDeviceUnavailable},
        Refused{"DriveDRelative", "D:IN", "\\", kDeviceUnavailable},
        Refused{"DriveA", "a:x.dat", "\\", kDeviceUnavailable},
        Refused{"Quote", "A\"B", "\\", kBadFileName}, Refused{"Plus", "A+B", "\\", kBadFileName},
        Refused{"Comma", "A,B", "\\", kBadFileName},
        Refused{"Semicolon", "A;B", "\\", kBadFileName}, Refused{"Less", "A<B", "\\", kBadFileName},
        Refused{"Equals", "A=B", "\\", kBadFileName}, Refused{"Greater", "A>B", "\\", kBadFileName},
        Refused{"OpenBracket", "A[B", "\\", kBadFileName},
        Refused{"CloseBracket", "A]B", "\\", kBadFileName},
        Refused{"Bar", "A|B", "\\", kBadFileName}, Refused{"Tab", "A\tB", "\\", kBadFileName},
        Refused{"SecondColon", "C:A:B", "\\", kBadFileName},
        Refused{"DigitDrive", "1:AB", "\\", kBadFileName},
        Refused{"TwoDots", "A.B.C", "\\", kBadFileName},
        Refused{"NineLetterBaseWithExtension", "ABCDEFGHI.TXT", "\\", kBadFileName},
        Refused{"DotAfterExtension", "ABC.TXT.", "\\", kBadFileName},
        Refused{"ParentOfRoot", "..\\A", "\\", kBadFileName},
        Refused{"ParentOfRootAbsolute", "\\..", "\\X", kBadFileName},
        Refused{"ThreeDots", "...", "\\", kBadFileName},
        Refused{"DotFirst", ".PROFILE", "\\", kBadFileName},
        Refused{"DotFirstInComponent", "IN\\.X\\A", "\\", kBadFileName},
        Refused{"OnlyBlanks", "   ", "\\", kBadFileName},
        Refused{"BlankComponent", "IN\\  \\A", "\\", kBadFileName},
        Refused{"BlankBase", "   .TIC", "\\", kBadFileName},
        Refused{"StarInDirectory", "*\\A.TIC", "\\", kBadFileName},
        Refused{"QuestionInDirectory", "C:\\I?\\A.TIC", "\\", kBadFileName}),
    CaseName());

// "C:", nine components of 13 bytes, then one that fills the name up to length.
std::string NameOfLength(std::size_t length) {
  std::string name = "C:";
  for (int i = 0; i < 9; ++i) name += "\\ABCDEFGH.IJK";
  // The fixed part is 2 + 9 * 13 = 119 bytes. For length 129 that leaves 10: a backslash, five X
  // and ".YYY". The range given keeps the X run between 1 and 8, so the last base is neither empty
  // nor too long.
  std::size_t left = length - name.size();  // 6 to 13
  return name + "\\" + std::string(left - 5, 'X') + ".YYY";
}

TEST(ResolveName, FullNameOf129BytesIsTheLongest) {
  // Every component is already upper-case 8.3, so the name has to come back unchanged, and its
  // size is also the size of the full name.
  std::string at_limit = NameOfLength(129);
  ASSERT_EQ(at_limit.size(), 129u);
  EXPECT_EQ(ResolveName(at_limit, "\\").ToString(), at_limit);
  std::string over = NameOfLength(130);
  ASSERT_EQ(over.size(), 130u);
  EXPECT_EQ(ErrorOf([&] { ResolveName(over, "\\"); }), kBadFileName) << "130 bytes accepted";
}

TEST(ResolveName, LimitCountsTheCurrentDirectory) {
  // Dropping "C:" leaves the form a current directory has. "C:" adds 2 bytes and "\ABC" 4, which
  // makes 129; "ABCD" makes 130 and is refused.
  std::string current = NameOfLength(125).substr(2);  // 123 bytes
  EXPECT_EQ(ResolveName("ABC", current).ToString().size(), 129u);
  EXPECT_THROW(ResolveName("ABCD", current), Error);
}

TEST(ResolveName, ComponentsHoldNoFillingBlanks) {
  FullName full = ResolveName("C:\\IN\\ABC     .TIC", "\\");
  // Fatal on failure, because components[1] is read next.
  ASSERT_EQ(full.components.size(), 2u);
  EXPECT_EQ(full.components[1], (ShortName{"ABC", "TIC"}));
  EXPECT_EQ(full.drive, 'C');
}

// Names of one directory after another: the shortcut never carries the last
// component, a pattern, a drive or a parent step over to the next name.
TEST(NameResolver, ResolvesASequenceAsResolveNameDoes) {
  // The order matters: plain names stand between the odd ones to show that nothing is carried
  // over. "IN\B*.TIC" must not leave its pattern flag to "IN\C.TIC", and after "IN\.." or the
  // refused "IN\.X" the directory has to be found anew. "IN/L.TIC" and "in\m.tic" name the same
  // directory in other bytes.
  const char* const names[] = {"IN\\A.TIC",     "IN\\B*.TIC", "IN\\C.TIC",       "IN\\..",
                               "IN\\D.TIC",     "IN\\.",      "IN\\E.TIC",       "IN\\",
                               "IN\\F.TIC",     "IN\\.X",     "IN\\G.TIC",       "D:\\IN\\H.TIC",
                               "IN\\..\\I.TIC", "IN\\LPT1:",  "LPT1:\\J.TIC",    "IN\\K.TIC",
                               "IN/L.TIC",      "in\\m.tic",  "IN\\TOOLONGNAME", "IN\\N.T.C"};
  // One resolver serves the whole loop; a new one for each name would never meet a remembered
  // directory.
  NameResolver resolver("\\BBS");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // When both calls raise, want and got keep their defaults and compare equal, so the checks
    // below hold for refused names as well.
    FullName want;
    int want_error = ErrorOf([&] { want = ResolveName(name, "\\BBS"); });
    FullName got;
    EXPECT_EQ(ErrorOf([&] { got = resolver.Resolve(name); }), want_error);
    EXPECT_EQ(got.ToString(), want.ToString());
    EXPECT_EQ(got.pattern, want.pattern);
  }
}

// Both names are built as ShortName directly, without ResolveName, so a case tests the matching
// alone.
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

// An empty pattern extension stands for three blanks, so {"*", ""} takes X but refuses X.TIC. In
// "A*Z" the star ends the comparison of the base and the Z is never looked at, which is why ABC
// matches.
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
