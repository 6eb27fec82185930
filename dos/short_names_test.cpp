#include "dos/short_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavlorix {
namespace {

// host name -> DOS name as "NAME.EXT", hidden ones marked with a leading '!'.
std::map<std::string, std::string> Names(std::vector<std::string> host_names) {
  std::map<std::string, std::string> names;
  for (const NamedEntry& entry : NameEntries(std::move(host_names))) {
    names[entry.host] = (entry.hidden ? "!" : "") + entry.name.ToString();
  }
  return names;
}

TEST(ValidShortName, AcceptsUpperCasedEightThreeNames) {
  EXPECT_EQ(ValidShortName("abc.tic"), (ShortName{"ABC", "TIC"}));
  EXPECT_EQ(ValidShortName("README"), (ShortName{"README", ""}));
  EXPECT_EQ(ValidShortName("a b.t~1"), (ShortName{"A B", "T~1"}));
  EXPECT_EQ(ValidShortName("\xc3\xa9t\xc3\xa9.txt"), (ShortName{"\xc3\xa9T\xc3\xa9", "TXT"}));
}

TEST(ValidShortName, RefusesWhatDosCannotName) {
  for (const char* name : {"longername.txt", "abc.text", "a.b.c", "abc.", ".profile", "abc .txt",
                           "abc.tx ", "a+b", "a,b.txt", "a*b", "a?b", "a\\b", "x\x01", ""}) {
    EXPECT_EQ(ValidShortName(name), std::nullopt) << name;
  }
}

// What SeenUnderItsText claims, against the naming of a directory that also
// holds other spellings of the name and a long name whose alias it would be.
TEST(SeenUnderItsText, TheEntryOfTheTextKeepsTheNameAgainstEveryOtherSpelling) {
  const std::vector<std::pair<ShortName, std::vector<std::string>>> others = {
      {ShortName{"ABC", "TXT"}, {"abc.txt", "Abc.TXT", "aBC.txt"}},
      {ShortName{"LONGNA~1", "TXT"}, {"longname_a.txt", "longna~1.txt"}},
      {ShortName{"A B", "T~1"}, {"a b.t~1"}},
      {ShortName{"README", ""}, {"readme", "README.TXT"}},
  };
  for (const auto& [name, spellings] : others) {
    ASSERT_TRUE(SeenUnderItsText(name)) << name.ToString();
    std::vector<std::string> hosts = spellings;
    hosts.push_back(name.ToString());
    EXPECT_EQ(Names(hosts)[name.ToString()], name.ToString());
  }
  EXPECT_FALSE(SeenUnderItsText(ShortName{"abc", "TXT"}));
  EXPECT_FALSE(SeenUnderItsText(ShortName{"A*", ""}));
}

TEST(NameEntries, LongNamesCountPerStemInByteOrder) {
  auto names = Names({"longname_b.txt", "longname_a.txt", "longnamex.html", "short.txt"});
  EXPECT_EQ(names["longname_a.txt"], "LONGNA~1.TXT");
  EXPECT_EQ(names["longname_b.txt"], "LONGNA~2.TXT");
  EXPECT_EQ(names["longnamex.html"], "LONGNA~3.HTM");
  EXPECT_EQ(names["short.txt"], "SHORT.TXT");
}

TEST(NameEntries, FirstInByteOrderKeepsSharedName) {
  auto names = Names({"abc.tic", "ABC.TIC", "Abc.Tic"});
  EXPECT_EQ(names["ABC.TIC"], "ABC.TIC");
  EXPECT_EQ(names["Abc.Tic"], "ABC~1.TIC");
  EXPECT_EQ(names["abc.tic"], "ABC~2.TIC");
}

TEST(NameEntries, SkipsNumberWhoseAliasIsTaken) {
  auto names = Names({"LONGNA~1.TXT", "longnames.txt", "longnames2.txt", "LONGNA~3.DOC"});
  EXPECT_EQ(names["LONGNA~1.TXT"], "LONGNA~1.TXT");
  EXPECT_EQ(names["longnames.txt"], "LONGNA~2.TXT");
  EXPECT_EQ(names["longnames2.txt"], "LONGNA~3.TXT");
}

TEST(NameEntries, TenthAliasShortensStem) {
  std::vector<std::string> hosts;
  for (char c = 'a'; c <= 'k'; ++c) hosts.push_back(std::string("document_") + c + ".txt");
  auto names = Names(hosts);
  EXPECT_EQ(names["document_i.txt"], "DOCUME~9.TXT");
  EXPECT_EQ(names["document_j.txt"], "DOCUM~10.TXT");
  EXPECT_EQ(names["document_k.txt"], "DOCUM~11.TXT");
}

TEST(NameEntries, StemAndExtensionTakeOnlyUsableBytes) {
  auto names = Names({"a b+c.d.tar gz", "+++", "x.+t+e+x+t", "a+b"});
  EXPECT_EQ(names["a b+c.d.tar gz"], "ABCD~1.TAR");
  EXPECT_EQ(names["+++"], "_~1");
  EXPECT_EQ(names["x.+t+e+x+t"], "X~1.TEX");
  EXPECT_EQ(names["a+b"], "AB~1");
}

TEST(NameEntries, HiddenEntriesNeverMoveVisibleAliases) {
  auto names = Names({".longnames.txt", "longnames.txt", ".git"});
  EXPECT_EQ(names["longnames.txt"], "LONGNA~1.TXT");
  EXPECT_EQ(names[".longnames.txt"], "!LONGNA~2.TXT");
  EXPECT_EQ(names[".git"], "!_~1.GIT");
}

// The order of the listing and of a directory's table: NAME.EXT byte by
// byte, where the dot stands between bytes that sort below and above it.
TEST(DosBefore, OrdersAsTheWrittenNames) {
  const std::vector<ShortName> names = {{"AB", ""},    {"AB", "C"}, {"AB", "CD"}, {"AB-X", ""},
                                        {"AB!", "Z"},  {"AB0", ""}, {"A_B", ""},  {"ABC", ""},
                                        {"\xe9T", ""}, {"A", "B"},  {"A", ""}};
  for (const ShortName& a : names) {
    for (const ShortName& b : names) {
      EXPECT_EQ(DosBefore(a, b), a.ToString() < b.ToString())
          << a.ToString() << " " << b.ToString();
    }
  }
}

TEST(NameAlone, GivesEightThreeNameOrFirstAlias) {
  EXPECT_EQ(NameAlone("bbs"), (ShortName{"BBS", ""}));
  EXPECT_EQ(NameAlone("My Documents"), (ShortName{"MYDOCU~1", ""}));
}

}  // namespace
}  // namespace tavlorix
