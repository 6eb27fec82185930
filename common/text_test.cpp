#include "common/text.h"

#include <optional>

#include "common/error.h"
#include "gtest/gtest.h"
#include "testing/error_of.h"

namespace tavlorix {
namespace {

TEST(TextTest, UpperChangesOnlyAToZ) {
  EXPECT_EQ(Upper("abz AZ@[`{ \xe9\x81\x00"), std::string("ABZ AZ@[`{ \xe9\x81\x00"));
}

TEST(TextTest, JoinStopsAtTheLongestText) {
  EXPECT_EQ(Join(std::string(32766, 'a'), "b").size(), kMaxTextLength);
  EXPECT_EQ(ErrorOf([] { Join(std::string(32767, 'a'), "b"); }), kIllegalFunctionCall);
}

TEST(TextTest, ShownAreaLineStopsAtTheFirstControlByteAndAfter76Bytes) {
  const std::string long_line = "AREA " + std::string(80, 'X');
  const struct {
    std::string line;
    std::string shown;
  } cases[] = {
      {"AREA NODEDIFF", "AREA NODEDIFF"},
      {"", ""},
      {"CREATED BY TAREA\nAREA ZZZ\nPW SECRET", "CREATED BY TAREA..."},
      {"AREA\tNODEDIFF", "AREA..."},
      {"AREA X\x7FPW", "AREA X..."},
      {"\x1B[2J", "..."},
      {"AREA \xC4\xE9", "AREA \xC4\xE9"},  // code-page letters are no control bytes
      {long_line.substr(0, 76), long_line.substr(0, 76)},
      {long_line, long_line.substr(0, 76) + "..."},
      {long_line.substr(0, 70) + "\r" + long_line, long_line.substr(0, 70) + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownAreaLine(c.line), c.shown) << c.line;
}

// Area items as the area lists give them back for area lines that held an LF:
// the LF dropped, the next line run on.
TEST(TextTest, ShownAreaLineLeavesOutTheTailsOfTheRunsAreaLines) {
  AreaLineTails tails;
  tails.Add("CREATED BY TAREA\nAREA ZZZ\nPW SECRET\n");
  tails.Add("AREA NODEDIFF\nPW HIDDEN, ORIGIN 2:5020/1\n");
  tails.Add("AREA NODELIST\n");  // nothing after its line end
  tails.Add("\nAREA FIRSTBYTE\n");
  const struct {
    std::string item;
    std::string shown;
  } cases[] = {
      {"CREATED BY TAREAAREA ZZZPW SECRETAREA NODEDIFF", "CREATED BY TAREA..."},
      {"AREA NODEDIFFPW HIDDEN", "AREA NODEDIFF..."},
      {"ORIGIN 2:5020/1AREA NODELIST", "..."},  // after a comma: an item of its own
      {"AREA FIRSTBYTE", "..."},
      // The same words from well-formed files.
      {"AREA NODEDIFF", "AREA NODEDIFF"},
      {"AREA ZZZ", "AREA ZZZ"},
      {"AREA NODELIST", "AREA NODELIST"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownAreaLine(c.item, tails), c.shown) << c.item;
}

TEST(TextTest, OrderIsByUnsignedBytesThenLength) {
  EXPECT_LT(CompareTexts("ABC", "ABCD"), 0);
  EXPECT_LT(CompareTexts("AB1", "ABC"), 0);
  EXPECT_LT(CompareTexts("", "A"), 0);
  EXPECT_LT(CompareTexts("Z~", "\x80"), 0);
  EXPECT_EQ(CompareTexts("AB", "AB"), 0);
  EXPECT_GT(CompareTexts("a", "B"), 0);  // no folding of letter case
}

TEST(TextStoreTest, RaisesOutOfStringSpaceWhenFull) {
  TextStore store(10);
  store.Charge(6);
  store.Charge(4);
  std::optional<Error> error = CaughtError([&] { store.Charge(1); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kOutOfStringSpace);
  EXPECT_STREQ(error->what(), "Out of string space");
  store.Release(5);
  EXPECT_NO_THROW(store.Charge(5));
}

TEST(ErrorTest, MessagesAndPlaces) {
  EXPECT_STREQ(ErrorMessage(75), "Path/File access error");
  EXPECT_STREQ(ErrorMessage(61), "Disk full");
  EXPECT_STREQ(ErrorMessage(16), "String formula too complex");
  EXPECT_STREQ(ErrorMessage(1), "Unprintable error");
  EXPECT_STREQ(ErrorMessage(255), "Unprintable error");
  EXPECT_EQ(FormatPlace({0x0002, 0x00AB}), "0002:00AB");
}

}  // namespace
}  // namespace tavlorix
