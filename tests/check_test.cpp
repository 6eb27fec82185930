// --check on the bundled example and on broken copies of it: every problem at
// its file and line, nothing written, exit status 1 (0 and "ok" when sound).
#include <filesystem>
#include <functional>
#include <map>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const Scratch& dir) {
  std::map<std::string, std::string> files;
  for (auto& entry : fs::recursive_directory_iterator(dir.path())) {
    std::string relative = fs::relative(entry.path(), dir.path()).string();
    files[relative] = entry.is_regular_file() ? dir.Read(relative) : "<dir>";
  }
  return files;
}

// A copy of examples/sample.
struct Sample {
  Sample() {
    fs::copy(std::string(TAVLORIX_SOURCE_DIR) + "/examples/sample", dir.path(),
             fs::copy_options::recursive);
  }
  void Append(const std::string& file, const std::string& bytes) const {
    dir.Write(file, dir.Read(file) + bytes);
  }
  // Replaces the first occurrence of from in file.
  void Edit(const std::string& file, const std::string& from, const std::string& to) const {
    std::string bytes = dir.Read(file);
    bytes.replace(bytes.find(from), from.size(), to);
    dir.Write(file, bytes);
  }
  void Remove(const std::string& file) const { fs::remove(dir.path() + "/" + file); }
  Scratch dir;
};

std::string WithLf(std::string bytes) {
  for (std::size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
  return bytes;
}

// The FILE:LINE of each reported line, in order.
std::vector<std::string> Places(const std::string& out) {
  std::vector<std::string> places;
  for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    std::size_t first = line.find(':');
    std::size_t second = line.find(": ", first + 1);
    EXPECT_NE(second, std::string::npos) << line;
    EXPECT_GT(line.size(), second + 2) << line;  // says what is wrong
    places.push_back(line.substr(0, second));
  }
  return places;
}

struct BrokenCase {
  const char* name;
  std::function<void(const Sample&)> breaks;
  std::vector<std::string> places;
};

class CheckTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CheckTest, ReportsEachProblemAtItsLine) {
  Sample s;
  GetParam().breaks(s);
  auto before = Snapshot(s.dir);
  Result result = s.dir.RunWith({"--check"});
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_EQ(Places(result.out), GetParam().places) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Snapshot(s.dir), before);
}

const std::string kGames = "AREA GAMES,Shareware games,BLOCKS\\GAMES.BLK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Setups, CheckTest,
    ::testing::Values(
        BrokenCase{
            "ConfigurationMissing", [](auto& s) { s.Remove("TAVLORIX.CFG"); }, {"TAVLORIX.CFG:1"}},
        BrokenCase{"ConfigurationEmpty",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", ""); },
                   {"TAVLORIX.CFG:1"}},
        BrokenCase{"ConfigurationOfOneLine",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\n"); },
                   {"TAVLORIX.CFG:2"}},
        BrokenCase{"ConfigurationWithLfEnds",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\nNEWFILES.TXT\n"); },
                   {"TAVLORIX.CFG:1"}},
        BrokenCase{"OutputNameEmpty",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\n\r\n"); },
                   {"TAVLORIX.CFG:2"}},
        BrokenCase{"BulletinDirectoryMissing",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\nWWW\\NEWS.TXT\r\n"); },
                   {"TAVLORIX.CFG:2"}},
        BrokenCase{"BulletinIsADirectory",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\nBLOCKS\r\n"); },
                   {"TAVLORIX.CFG:2"}},
        BrokenCase{"BulletinNameRefused",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\nNEWS;1.TXT\r\n"); },
                   {"TAVLORIX.CFG:2"}},
        BrokenCase{"InboundMissing",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "NOWHERE\r\nNEWFILES.TXT\r\n"); },
                   {"TAVLORIX.CFG:1"}},
        BrokenCase{"InboundEmpty",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "\r\nNEWFILES.TXT\r\n"); },
                   {"TAVLORIX.CFG:1"}},
        BrokenCase{"InboundOnAnotherDrive",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "D:INBOUND\r\nNEWFILES.TXT\r\n"); },
                   {"TAVLORIX.CFG:1"}},
        BrokenCase{"InboundTooLong",
                   [](auto& s) {
                     s.dir.Write("TAVLORIX.CFG", std::string(107, 'A') + "\r\nNEWFILES.TXT\r\n");
                   },
                   {"TAVLORIX.CFG:1"}},
        BrokenCase{"TableMissing", [](auto& s) { s.Remove("TAVLORIX.DAT"); }, {"TAVLORIX.DAT:1"}},
        BrokenCase{"EmptyLineAtTheEnd",
                   [](auto& s) { s.Append("TAVLORIX.DAT", "\r\n"); },
                   {"TAVLORIX.DAT:13"}},
        BrokenCase{
            "BlankAtTheEnd", [](auto& s) { s.Append("TAVLORIX.DAT", " "); }, {"TAVLORIX.DAT:13"}},
        BrokenCase{"EmptyLineInside",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", kGames, "\r\n" + kGames); },
                   {"TAVLORIX.DAT:6"}},
        BrokenCase{"StrayCommaInAHeading",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", "Shareware games", "Games, shareware"); },
                   {"TAVLORIX.DAT:6"}},
        BrokenCase{"FieldMissing",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", ",BLOCKS\\GAMES.BLK", ""); },
                   {"TAVLORIX.DAT:6"}},
        BrokenCase{"QuoteNotClosed",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", "Shareware games", "\"Shareware games"); },
                   {"TAVLORIX.DAT:6"}},
        BrokenCase{"TableWithLfEnds",
                   [](auto& s) { s.dir.Write("TAVLORIX.DAT", WithLf(s.dir.Read("TAVLORIX.DAT"))); },
                   {"TAVLORIX.DAT:1"}},
        BrokenCase{"KeyGivenTwice",
                   [](auto& s) { s.Append("TAVLORIX.DAT", kGames); },
                   {"TAVLORIX.DAT:13"}},
        BrokenCase{
            "BlockFileMissing", [](auto& s) { s.Remove("BLOCKS/GAMES.BLK"); }, {"TAVLORIX.DAT:6"}},
        BrokenCase{"BlockFileNotNamed",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", "BLOCKS\\GAMES.BLK", ""); },
                   {"TAVLORIX.DAT:6"}},
        BrokenCase{"BlockFileIsADirectory",
                   [](auto& s) {
                     s.dir.MakeDirectory("BLOCKS/X.BLK");
                     s.Edit("TAVLORIX.DAT", "GAMES.BLK", "X.BLK");
                   },
                   {"TAVLORIX.DAT:6"}},
        BrokenCase{
            "BlockFileWithLfEnds",
            [](auto& s) { s.dir.Write("BLOCKS/PASCAL.BLK", "Turbo Pascal units\nMore units\n"); },
            {"BLOCKS\\PASCAL.BLK:1"}},
        BrokenCase{"BlockLineTooLong",
                   [](auto& s) { s.Append("BLOCKS/CLANG.BLK", std::string(40000, 'x') + "\r\n"); },
                   {"BLOCKS\\CLANG.BLK:3"}},
        BrokenCase{
            "HeaderTemplateMissing", [](auto& s) { s.Remove("QLEPHEAD.DAT"); }, {"QLEPHEAD.DAT:1"}},
        BrokenCase{"HeaderWithLfEnds",
                   [](auto& s) { s.Edit("QLEPHEAD.DAT", "\r\n", "\n"); },
                   {"QLEPHEAD.DAT:1"}},
        BrokenCase{"SeveralAtOnce",
                   [](auto& s) {
                     s.dir.Write("TAVLORIX.CFG", "NOWHERE\r\nNEWFILES.TXT\r\n");
                     s.Remove("BLOCKS/ANSI.BLK");
                     s.Append("TAVLORIX.DAT", kGames + "\r\n");
                   },
                   {"TAVLORIX.CFG:1", "TAVLORIX.DAT:9", "TAVLORIX.DAT:13", "TAVLORIX.DAT:14"}}),
    CaseName());

TEST(CheckTest, BundledExampleIsSound) {
  Sample s;
  auto before = Snapshot(s.dir);
  Result result = s.dir.RunWith({"--check"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "ok\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Snapshot(s.dir), before);
}

// A table that a run reads cleanly: one record over two lines is still two
// problems of layout, but CR LF and a Ctrl-Z after the last record are none.
TEST(CheckTest, EndOfTableAsARunReadsIt) {
  Sample s;
  s.Append("TAVLORIX.DAT", "\x1A");
  Result result = s.dir.RunWith({"-C", s.dir.path(), "--check"});
  EXPECT_EQ(result.out, "ok\n");
  s.dir.Write("TAVLORIX.DAT", "AREA A,Heading,BLOCKS\\ANSI.BLK");
  result = s.dir.RunWith({"--check"});
  EXPECT_EQ(result.out, "ok\n");
}

}  // namespace
}  // namespace tavlorix
