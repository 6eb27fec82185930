#include "common/text.h"

#include <optional>
#include <random>

#include "common/error.h"
#include "gtest/gtest.h"
#include "testing/error_of.h"

namespace tavlorix {
namespace {

TEST(TextTest, UpperChangesOnlyAToZ) {
  EXPECT_EQ(Upper("abz AZ@[`{ \xe9\x81\x00"), std::string("ABZ AZ@[`{ \xe9\x81\x00"));
}

TEST(TextTest, JoinStopsAtTheLongestText) {
  // 32766 + 1 bytes just reach the limit of 32767; one byte more raises.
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

TEST(TextTest, ShownTextWritesEveryControlByteInOctal) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"/srv/bbs/in/abc.tic", "/srv/bbs/in/abc.tic"},
      {"", ""},
      {"z\x1B]0;OWNED\a\x1B[2J.tic", "z\\033]0;OWNED\\007\\033[2J.tic"},
      {"a\nb\rc\td", "a\\012b\\015c\\011d"},
      {std::string("a\0b", 3), "a\\000b"},
      {"del\x7F", "del\\177"},
      {"csi \x9B"
       "2J",
       "csi \\2332J"},  // a lone C1 byte
      {"csi \xC2\x9B"
       "2J",
       "csi \\302\\2332J"},  // U+009B in UTF-8
      {"\xC2\x80\xC2\x9F", "\\302\\200\\302\\237"},
      {"nbsp \xC2\xA0", "nbsp \xC2\xA0"},  // U+00A0 is no control
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xE2\x82", "\xE2\\202"},           // a sequence cut short
      {"\xC0\x80", "\xC0\\200"},           // an overlong NUL
      {"\xED\xA0\x80", "\xED\xA0\\200"},   // a surrogate
      {"\xC4\xE9 \xFF", "\xC4\xE9 \xFF"},  // code-page letters outside UTF-8
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
    EXPECT_EQ(ShownText(c.shown), c.shown) << c.text;
  }
}

// Shown twice, a text is shown as once, so a line built of shown pieces can
// be shown whole; and no byte that a terminal obeys is left.
TEST(TextTest, ShownTextHoldsNoControlByteAndShowsItsResultUnchanged) {
  std::mt19937 random(27);
  const char alphabet[] = {'\x00', '\x1B', '\x7F', '\x80', '\x9B', '\x9F', '\xA0',
                           '\xBF', '\xC2', '\xC3', '\xE0', '\xE2', '\xED', '\xF0',
                           '\xF4', '\xFF', 'A',    '\\',   '0',    '\n'};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 8, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    std::string shown = ShownText(text);
    EXPECT_EQ(ShownText(shown), shown);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      auto byte = static_cast<unsigned char>(shown[i]);
      ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << shown;
      // A byte 0x80-0x9F only inside a sequence, such as E2 82 AC.
      if (byte >= 0x80 && byte <= 0x9F) {
        ASSERT_GT(i, 0u);
        ASSERT_GE(static_cast<unsigned char>(shown[i - 1]), 0x80) << shown;
      }
    }
  }
}

TEST(TextTest, ShownAreaLineCutsBeforeItEscapes) {
  const std::string c1 = "\xC2\x9B";
  EXPECT_EQ(ShownAreaLine("AREA \x9B"
                          "2J"),
            "AREA \\2332J");
  EXPECT_EQ(ShownAreaLine("AREA " + c1 + "2J"), "AREA \\302\\2332J");
  // 76 bytes counted as they came; the escapes make the line longer.
  std::string line = "AREA " + std::string(70, '\x9B') + "XYZ";
  std::string shown = "AREA ";
  for (int i = 0; i < 70; ++i) shown += "\\233";
  EXPECT_EQ(ShownAreaLine(line), shown + "X...");
  EXPECT_EQ(ShownAreaLine("AREA X\x9B\x1BY"), "AREA X\\233...");
}

// An item that a field read ran on past its area line's end is cut there.
TEST(TextTest, ShownAreaLineStopsWhereTheAreaLineEnds) {
  EXPECT_EQ(ShownAreaLine("V1PW TOPSECRETAREA FOO", 2), "V1...");
  EXPECT_EQ(ShownAreaLine("AREA FOO", 0), "...");
  EXPECT_EQ(ShownAreaLine("AREA FOO", 8), "AREA FOO");
  EXPECT_EQ(ShownAreaLine(std::string(80, 'X'), 79), std::string(76, 'X') + "...");
}

TEST(TextTest, OrderIsByUnsignedBytesThenLength) {
  EXPECT_LT(CompareTexts("ABC", "ABCD"), 0);
  EXPECT_LT(CompareTexts("AB1", "ABC"), 0);
  EXPECT_LT(CompareTexts("", "A"), 0);
  // 0x80 is 128 unsigned and so follows Z (0x5A); as a signed byte it would come first.
  EXPECT_LT(CompareTexts("Z~", "\x80"), 0);
  EXPECT_EQ(CompareTexts("AB", "AB"), 0);
  EXPECT_GT(CompareTexts("a", "B"), 0);  // no folding of letter case
}

TEST(TextStoreTest, RaisesOutOfStringSpaceWhenFull) {
  TextStore store(10);
  store.Charge(6);
  store.Charge(4);
  // 6 + 4 fill the 10 bytes. The refused charge takes nothing, so giving back 5 leaves room for
  // exactly 5.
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
