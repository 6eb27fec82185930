#include "dos/short_names.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"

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

// The name as the header states it, part by part: a base of 1 to 8 bytes,
// an extension of 0 to 3 (1 to 3 after a dot), neither holding a byte DOS
// refuses, *, ?, a slash, a backslash or a dot, nor ending in a blank.
std::optional<ShortName> ByTheRule(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  auto part = [](std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most || (!text.empty() && text.back() == ' ')) {
      return false;
    }
    for (char c : text) {
      if (IsRefusedByte(c) || std::string_view("*?/\\.").find(c) != std::string_view::npos) {
        return false;
      }
    }
    return true;
  };
  if (!part(base, 1, 8) || !part(ext, dot == std::string_view::npos ? 0 : 1, 3)) {
    return std::nullopt;
  }
  return ShortName(Upper(base), Upper(ext));
}

// Every name of up to four bytes from a set that holds each kind of byte,
// then every byte at the ends and in the middle of both parts of the
// longest names.
TEST(ValidShortName, TakesWhatTheRuleTakesAndNothingElse) {
  const std::string kinds = std::string("aZ. *~_\x01\x80\xff") + '\0';
  std::vector<std::string> names = {""};
  for (std::size_t size = 1, first = 0; size <= 4; ++size) {
    std::size_t last = names.size();
    for (std::size_t i = first; i < last; ++i) {
      for (char c : kinds) names.push_back(names[i] + c);
    }
    first = last;
  }
  for (int b = 0; b < 256; ++b) {
    std::string c(1, static_cast<char>(b));
    for (const std::string& name :
         {c + "BCDEFGH.TXT", "ABC" + c + "EFGH.TXT", "ABCDEFG" + c + ".TXT", "ABCDEFGH." + c + "XT",
          "ABCDEFGH.TX" + c, "ABCDEFGH" + c, "ABCDEFGH.TXT" + c, "A." + c}) {
      names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    EXPECT_EQ(ValidShortName(name), ByTheRule(name)) << testing::PrintToString(name);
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
