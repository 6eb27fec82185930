/*
 * Checks the length limit and order of texts, the text storage and the error messages, mostly with
 * values on either side of a limit.
 */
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
  // 32766 + 1 bytes just reach the limit of 32767; one byte more raises.
  EXPECT_EQ(Join(std::string(32766, 'a'), "b").size(), kMaxTextLength);
  EXPECT_EQ(ErrorOf([] { Join(std::string(32767, 'a'), "b"); }), kIllegalFunctionCall);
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
