// --check on the bundled example and on broken copies of it: every problem at
// its file and line, nothing written, exit status 1 (0 and "ok" when sound).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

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

// A copy of examples/sample; but for the whole copy, without the TIC file
// of the area that the table does not list, which --check names.
struct Sample {
  explicit Sample(bool whole = false) {
    fs::copy(std::string(TAVLORIX_SOURCE_DIR) + "/examples/sample", dir.path(),
             fs::copy_options::recursive);
    if (!whole) Remove("INBOUND/XX000005.TIC");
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

std::vector<std::string> LinesOf(const std::string& out) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
  }
  return lines;
}

// "FILE:LINE: error" or "FILE:LINE: warning" of each reported line, in order.
std::vector<std::string> Places(const std::string& out) {
  std::vector<std::string> places;
  for (const std::string& line : LinesOf(out)) {
    std::size_t first = line.find(':');
    std::size_t second = line.find(": ", first + 1);
    std::size_t third = line.find(": ", second + 2);
    EXPECT_NE(third, std::string::npos) << line;
    EXPECT_GT(line.size(), third + 2) << line;  // says what is wrong
    places.push_back(line.substr(0, third));
  }
  return places;
}

bool AnyError(const std::vector<std::string>& places) {
  return std::any_of(places.begin(), places.end(),
                     [](const std::string& place) { return place.ends_with(": error"); });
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
  EXPECT_EQ(result.status, AnyError(GetParam().places) ? 1 : 0) << result.out;
  EXPECT_EQ(Places(result.out), GetParam().places) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Snapshot(s.dir), before);
}

const std::string kGames = "AREA GAMES,Shareware games,BLOCKS\\GAMES.BLK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Setups, CheckTest,
    ::testing::Values(
        BrokenCase{"ConfigurationMissing",
                   [](auto& s) { s.Remove("TAVLORIX.CFG"); },
                   {"TAVLORIX.CFG:1: error"}},
        BrokenCase{"ConfigurationEmpty",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", ""); },
                   {"TAVLORIX.CFG:1: error"}},
        BrokenCase{"ConfigurationOfOneLine",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\n"); },
                   {"TAVLORIX.CFG:2: error"}},
        BrokenCase{"ConfigurationWithLfEnds",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\nNEWFILES.TXT\n"); },
                   {"TAVLORIX.CFG:1: error"}},
        BrokenCase{"OutputNameEmpty",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\n\r\n"); },
                   {"TAVLORIX.CFG:2: error"}},
        BrokenCase{"BulletinDirectoryMissing",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\nWWW\\NEWS.TXT\r\n"); },
                   {"TAVLORIX.CFG:2: error"}},
        BrokenCase{"BulletinIsADirectory",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\nBLOCKS\r\n"); },
                   {"TAVLORIX.CFG:2: error"}},
        BrokenCase{"BulletinNameRefused",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "INBOUND\r\nNEWS;1.TXT\r\n"); },
                   {"TAVLORIX.CFG:2: error"}},
        BrokenCase{"InboundMissing",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "NOWHERE\r\nNEWFILES.TXT\r\n"); },
                   {"TAVLORIX.CFG:1: error"}},
        BrokenCase{"InboundEmpty",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "\r\nNEWFILES.TXT\r\n"); },
                   {"TAVLORIX.CFG:1: error"}},
        BrokenCase{"InboundOnAnotherDrive",
                   [](auto& s) { s.dir.Write("TAVLORIX.CFG", "D:INBOUND\r\nNEWFILES.TXT\r\n"); },
                   {"TAVLORIX.CFG:1: error"}},
        BrokenCase{"InboundTooLong",
                   [](auto& s) {
                     s.dir.Write("TAVLORIX.CFG", std::string(107, 'A') + "\r\nNEWFILES.TXT\r\n");
                   },
                   {"TAVLORIX.CFG:1: error"}},
        BrokenCase{
            "TableMissing", [](auto& s) { s.Remove("TAVLORIX.DAT"); }, {"TAVLORIX.DAT:1: error"}},
        BrokenCase{"EmptyLineAtTheEnd",
                   [](auto& s) { s.Append("TAVLORIX.DAT", "\r\n"); },
                   {"TAVLORIX.DAT:13: error"}},
        BrokenCase{"BlankAtTheEnd",
                   [](auto& s) { s.Append("TAVLORIX.DAT", " "); },
                   {"TAVLORIX.DAT:13: error"}},
        BrokenCase{"EmptyLineInside",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", kGames, "\r\n" + kGames); },
                   {"TAVLORIX.DAT:6: error"}},
        BrokenCase{"StrayCommaInAHeading",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", "Shareware games", "Games, shareware"); },
                   {"TAVLORIX.DAT:6: error"}},
        BrokenCase{"FieldMissing",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", ",BLOCKS\\GAMES.BLK", ""); },
                   {"TAVLORIX.DAT:6: error"}},
        BrokenCase{"QuoteNotClosed",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", "Shareware games", "\"Shareware games"); },
                   {"TAVLORIX.DAT:6: error"}},
        BrokenCase{"TableWithLfEnds",
                   [](auto& s) { s.dir.Write("TAVLORIX.DAT", WithLf(s.dir.Read("TAVLORIX.DAT"))); },
                   {"TAVLORIX.DAT:1: error"}},
        BrokenCase{"KeyGivenTwice",
                   [](auto& s) { s.Append("TAVLORIX.DAT", kGames); },
                   {"TAVLORIX.DAT:13: warning"}},
        BrokenCase{"BlockFileMissing",
                   [](auto& s) { s.Remove("BLOCKS/GAMES.BLK"); },
                   {"TAVLORIX.DAT:6: warning"}},
        BrokenCase{"BlockFileOfAnArrivedAreaMissing",
                   [](auto& s) { s.Remove("BLOCKS/SNOOPY.BLK"); },
                   {"TAVLORIX.DAT:4: error"}},
        BrokenCase{"BlockFileNotNamed",
                   [](auto& s) { s.Edit("TAVLORIX.DAT", "BLOCKS\\GAMES.BLK", ""); },
                   {"TAVLORIX.DAT:6: warning"}},
        BrokenCase{"BlockFileIsADirectory",
                   [](auto& s) {
                     s.dir.MakeDirectory("BLOCKS/X.BLK");
                     s.Edit("TAVLORIX.DAT", "GAMES.BLK", "X.BLK");
                   },
                   {"TAVLORIX.DAT:6: warning"}},
        BrokenCase{
            "BlockFileWithLfEnds",
            [](auto& s) { s.dir.Write("BLOCKS/PASCAL.BLK", "Turbo Pascal units\nMore units\n"); },
            {"BLOCKS\\PASCAL.BLK:1: warning"}},
        BrokenCase{"BlockLineTooLong",
                   [](auto& s) { s.Append("BLOCKS/CLANG.BLK", std::string(40000, 'x') + "\r\n"); },
                   {"BLOCKS\\CLANG.BLK:3: warning"}},
        BrokenCase{"BlockLineOfAnArrivedAreaTooLong",
                   [](auto& s) { s.Append("BLOCKS/SNOOPY.BLK", std::string(40000, 'x') + "\r\n"); },
                   {"BLOCKS\\SNOOPY.BLK:3: error"}},
        BrokenCase{"HeaderTemplateMissing",
                   [](auto& s) { s.Remove("QLEPHEAD.DAT"); },
                   {"QLEPHEAD.DAT:1: error"}},
        BrokenCase{"HeaderWithLfEnds",
                   [](auto& s) { s.Edit("QLEPHEAD.DAT", "\r\n", "\n"); },
                   {"QLEPHEAD.DAT:1: warning"}},
        BrokenCase{"SeveralAtOnce",
                   [](auto& s) {
                     s.dir.Write("TAVLORIX.CFG", "NOWHERE\r\nNEWFILES.TXT\r\n");
                     s.Remove("BLOCKS/ANSI.BLK");
                     s.Append("TAVLORIX.DAT", kGames + "\r\n");
                   },
                   {"TAVLORIX.CFG:1: error", "TAVLORIX.DAT:9: warning", "TAVLORIX.DAT:13: warning",
                    "TAVLORIX.DAT:14: error"}}),
    CaseName());

// Sound but for the area that arrives for no record, which the bundled
// example shows the report of.
TEST(CheckTest, BundledExampleIsSound) {
  Sample s(true);
  auto before = Snapshot(s.dir);
  Result result = s.dir.RunWith({"--check"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "TAVLORIX.DAT:13: warning: AREA LOCALONLY arrived (INBOUND\\XX000005.TIC) but "
            "TAVLORIX.DAT has no record for it: its files are left out; add the record "
            "key,heading,block file to list them\n");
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
  // Only the three areas that arrived for no record of it.
  EXPECT_EQ(Places(result.out), std::vector<std::string>(3, "TAVLORIX.DAT:2: warning"))
      << result.out;
}

// The file that a failed run's standard error line names first: what it was
// doing, then the file.
std::string NamedByTheRun(const std::string& err) {
  std::size_t doing = err.find(": ", std::string("tavlorix: ").size());
  if (doing == std::string::npos) return "";
  std::size_t start = doing + 2;
  std::size_t end = err.find_first_of(" :", start);
  return err.substr(start, end - start);
}

struct SetupCase {
  const char* name;
  std::function<void(const Sample&)> breaks;
  // The first thing --check says ("FILE:LINE: error"), none when it says ok,
  // as root and as another user; and what its line says besides.
  std::optional<std::string> as_root;
  std::optional<std::string> as_user;
  std::string says = "";
  std::string run_says = "";              // what the run's line says, where it fails
  std::vector<std::string> options = {};  // of both the check and the run
  std::string never_says = "";            // what the check's line must not claim
};

class AgreementTest : public ::testing::TestWithParam<SetupCase> {};

// --check says error exactly when the run fails, and names the file that
// the run's line names: at its FILE:LINE, or, for a file named in another,
// in the text of the line at that one's FILE:LINE.
TEST_P(AgreementTest, CheckAgreesWithTheRun) {
  const SetupCase& c = GetParam();
  Sample s;
  c.breaks(s);
  std::vector<std::string> check_options = c.options;
  check_options.push_back("--check");
  Result check = s.dir.RunWith(check_options);
  Result run = c.options.empty() ? s.dir.Run() : s.dir.RunWith(c.options);
  fs::permissions(s.dir.path(), fs::perms::owner_all);  // for the clean-up
  const std::optional<std::string>& first = geteuid() == 0 ? c.as_root : c.as_user;
  std::vector<std::string> lines = LinesOf(check.out);
  ASSERT_FALSE(lines.empty());
  bool ok = check.out == "ok\n";
  EXPECT_EQ(ok ? "ok" : Places(check.out).front(), first.value_or("ok")) << check.out;
  if (first) {
    EXPECT_NE(lines.front().find(c.says), std::string::npos) << check.out;
  }
  if (!c.never_says.empty()) {
    EXPECT_EQ(check.out.find(c.never_says), std::string::npos) << check.out;
  }
  bool error = !ok && AnyError(Places(check.out));
  EXPECT_EQ(check.status, error ? 1 : 0) << check.out;
  EXPECT_EQ(run.status == 1, error) << run.err;  // 3 is done, with areas skipped
  if (run.status != 1) return;
  std::string named = NamedByTheRun(run.err);
  ASSERT_FALSE(named.empty()) << run.err;
  EXPECT_NE(run.err.find(c.run_says), std::string::npos) << run.err;
  const std::string& said = lines.front();
  EXPECT_TRUE(said.starts_with(named + ":") || said.find(" " + named + " ") != std::string::npos)
      << said << "\n"
      << run.err;
}

std::string Numbered(int count, const std::string& end) {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    lines +=
        "Line " + std::to_string(i) + " of a block written with LF ends, which a run reads" + end;
  }
  return lines;
}

const std::string kModernTic = "Created by HTick\nArea SNOOPY\nFile SNOOPY.ZIP\nPw secret\n";

INSTANTIATE_TEST_SUITE_P(
    Setups, AgreementTest,
    ::testing::Values(
        SetupCase{"ReadOnlyBulletin",
                  [](auto& s) {
                    s.dir.Write("NEWFILES.TXT", "last week\r\n");
                    fs::permissions(s.dir.path() + "/NEWFILES.TXT", fs::perms::owner_read);
                  },
                  "TAVLORIX.CFG:2: error", "TAVLORIX.CFG:2: error", "read-only"},
        // A link made before the first week gets its file where it points.
        SetupCase{"BulletinLinkToNoFileYet",
                  [](auto& s) {
                    s.dir.MakeDirectory("www");
                    fs::create_symlink("www/newfiles.txt", s.dir.path() + "/NEWFILES.TXT");
                  },
                  std::nullopt, std::nullopt},
        SetupCase{
            "BulletinLinkIntoNoDirectory",
            [](auto& s) { fs::create_symlink("www/newfiles.txt", s.dir.path() + "/NEWFILES.TXT"); },
            "TAVLORIX.CFG:2: error", "TAVLORIX.CFG:2: error", "symbolic link"},
        // Root may write where the mode says no one may.
        SetupCase{"WorkingDirectoryNotWritable",
                  [](auto& s) {
                    fs::permissions(s.dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
                  },
                  std::nullopt, "TICINFO.DAT:1: error", "write permission",
                  "no write permission on its directory"},
        // A week without TIC files ends before the header template is read.
        SetupCase{"NoTicFileAndNoHeaderTemplate",
                  [](auto& s) {
                    fs::remove_all(s.dir.path() + "/INBOUND");
                    s.dir.MakeDirectory("INBOUND");
                    s.Remove("QLEPHEAD.DAT");
                  },
                  "QLEPHEAD.DAT:1: warning", "QLEPHEAD.DAT:1: warning",
                  "a run fails the first week a TIC file arrives"},
        // With --write-empty that week writes the bulletin from the template.
        SetupCase{"NoTicFileAndNoHeaderTemplateWithWriteEmpty",
                  [](auto& s) {
                    fs::remove_all(s.dir.path() + "/INBOUND");
                    s.dir.MakeDirectory("INBOUND");
                    s.Remove("QLEPHEAD.DAT");
                  },
                  "QLEPHEAD.DAT:1: error",
                  "QLEPHEAD.DAT:1: error",
                  "create the header template",
                  "",
                  {"--write-empty"}},
        SetupCase{"EmptyTicFile", [](auto& s) { s.dir.Write("INBOUND/FN000002.TIC", ""); },
                  "INBOUND\\FN000002.TIC:1: error", "INBOUND\\FN000002.TIC:1: error", "empty"},
        // --keep-going with --area-keyword skips it.
        SetupCase{"EmptyTicFileUnderKeepGoingWithAreaKeyword",
                  [](auto& s) { s.dir.Write("INBOUND/FN000002.TIC", ""); },
                  "INBOUND\\FN000002.TIC:1: warning",
                  "INBOUND\\FN000002.TIC:1: warning",
                  "skips it and ends with exit status 3",
                  "",
                  {"--area-keyword", "-k"}},
        SetupCase{"DirectoryNamedLikeATicFileUnderKeepGoingWithAreaKeyword",
                  [](auto& s) { s.dir.MakeDirectory("INBOUND/X.TIC"); },
                  "INBOUND\\X.TIC:1: warning",
                  "INBOUND\\X.TIC:1: warning",
                  "skips it",
                  "",
                  {"--area-keyword", "-k"}},
        SetupCase{"TicFileOfMode000",
                  [](auto& s) {
                    fs::permissions(s.dir.path() + "/INBOUND/FN000002.TIC", fs::perms::none);
                  },
                  std::nullopt, "INBOUND\\FN000002.TIC:1: error"},
        SetupCase{"DirectoryNamedLikeATicFile",
                  [](auto& s) { s.dir.MakeDirectory("INBOUND/X.TIC"); }, "INBOUND\\X.TIC:1: error",
                  "INBOUND\\X.TIC:1: error"},
        // The last area of the bulletin, after the first ones were copied.
        SetupCase{"LongLineInALaterBlockFile",
                  [](auto& s) { s.Append("BLOCKS/SNOOPY.BLK", std::string(40000, 'x') + "\r\n"); },
                  "BLOCKS\\SNOOPY.BLK:3: error", "BLOCKS\\SNOOPY.BLK:3: error", "shorten it"},
        SetupCase{"BlockFileWithLfEnds",
                  [](auto& s) { s.dir.Write("BLOCKS/SNOOPY.BLK", Numbered(800, "\n")); },
                  "BLOCKS\\SNOOPY.BLK:1: error", "BLOCKS\\SNOOPY.BLK:1: error",
                  "save the file with CR LF line ends"},
        SetupCase{"ShortBlockFileWithLfEnds",
                  [](auto& s) { s.dir.Write("BLOCKS/SNOOPY.BLK", Numbered(3, "\n")); },
                  "BLOCKS\\SNOOPY.BLK:1: warning", "BLOCKS\\SNOOPY.BLK:1: warning",
                  "save the file with CR LF line ends"},
        SetupCase{"LongHostNameOfABlockFile",
                  [](auto& s) {
                    fs::rename(s.dir.path() + "/BLOCKS/SNOOPY.BLK",
                               s.dir.path() + "/BLOCKS/SnoopyUtilities.blk");
                    s.Edit("TAVLORIX.DAT", "SNOOPY.BLK", "SnoopyUtilities.blk");
                  },
                  "TAVLORIX.DAT:4: error", "TAVLORIX.DAT:4: error",
                  "ln -s 'SnoopyUtilities.blk' BLOCKS/SNOOPYUT.BLK, then write "
                  "BLOCKS\\SNOOPYUT.BLK here"},
        SetupCase{"LongHostNameOfTheInbound",
                  [](auto& s) {
                    fs::rename(s.dir.path() + "/INBOUND", s.dir.path() + "/FidoInbound");
                    s.dir.Write("TAVLORIX.CFG", "FidoInbound\r\nNEWFILES.TXT\r\n");
                  },
                  "TAVLORIX.CFG:1: error", "TAVLORIX.CFG:1: error",
                  "ln -s 'FidoInbound' FIDOINBO, then write FIDOINBO here"},
        SetupCase{"ByteOrderMark",
                  [](auto& s) {
                    s.dir.Write("TAVLORIX.DAT", "\xEF\xBB\xBF" + s.dir.Read("TAVLORIX.DAT"));
                  },
                  "TAVLORIX.DAT:1: warning", "TAVLORIX.DAT:1: warning", "UTF-8 byte order mark"},
        SetupCase{"DuplicatedKey", [](auto& s) { s.Append("TAVLORIX.DAT", kGames); },
                  "TAVLORIX.DAT:13: warning", "TAVLORIX.DAT:13: warning"},
        SetupCase{"ThreeLineConfiguration",
                  [](auto& s) { s.Append("TAVLORIX.CFG", "C:\\BBS\r\n"); },
                  "TAVLORIX.CFG:3: warning", "TAVLORIX.CFG:3: warning"},
        // What --keep-going skips is a warning; a name it refuses is not skipped.
        SetupCase{"MissingBlockFileUnderKeepGoing",
                  [](auto& s) { s.Remove("BLOCKS/SNOOPY.BLK"); },
                  "TAVLORIX.DAT:4: warning",
                  "TAVLORIX.DAT:4: warning",
                  "exit status 3",
                  "",
                  {"--keep-going"}},
        SetupCase{"LongHostNameUnderKeepGoing",
                  [](auto& s) {
                    fs::rename(s.dir.path() + "/BLOCKS/SNOOPY.BLK",
                               s.dir.path() + "/BLOCKS/SnoopyUtilities.blk");
                    s.Edit("TAVLORIX.DAT", "SNOOPY.BLK", "SnoopyUtilities.blk");
                  },
                  "TAVLORIX.DAT:4: error",
                  "TAVLORIX.DAT:4: error",
                  "ln -s 'SnoopyUtilities.blk' BLOCKS/SNOOPYUT.BLK",
                  "",
                  {"--keep-going"}},
        // A short LF-ended block file is copied as one line, the week its
        // area arrives as this one.
        SetupCase{"ShortLfBlockFileOfAnAreaNotArrived",
                  [](auto& s) { s.dir.Write("BLOCKS/GAMES.BLK", Numbered(3, "\n")); },
                  "BLOCKS\\GAMES.BLK:1: warning",
                  "BLOCKS\\GAMES.BLK:1: warning",
                  "save the file with CR LF line ends",
                  "",
                  {},
                  "fails"},
        SetupCase{"BulletinNameLongerThanDos",
                  [](auto& s) {
                    s.dir.MakeDirectory("WWW");
                    s.dir.Write("TAVLORIX.CFG", "INBOUND\r\nWWW\\NEWFILES.HTML\r\n");
                  },
                  "TAVLORIX.CFG:2: warning", "TAVLORIX.CFG:2: warning",
                  "is written as WWW\\NEWFILES.HTM:"},
        SetupCase{"ArrivedAreaWithoutARecord",
                  [](auto& s) { s.dir.Write("INBOUND/X.TIC", "Area FSX_GAMES\r\n"); },
                  "TAVLORIX.DAT:13: warning", "TAVLORIX.DAT:13: warning",
                  "AREA FSX_GAMES arrived (INBOUND\\X.TIC) but TAVLORIX.DAT has no record for it: "
                  "its files are left out"},
        // A name that reaches its entry only through a generated alias: the
        // run works, and warns as the check does.
        SetupCase{"InboundThroughAnAlias",
                  [](auto& s) {
                    fs::rename(s.dir.path() + "/INBOUND", s.dir.path() + "/fidonet-ticweek");
                    s.dir.Write("TAVLORIX.CFG", "FIDONE~1\r\nNEWFILES.TXT\r\n");
                  },
                  "TAVLORIX.CFG:1: warning", "TAVLORIX.CFG:1: warning",
                  "reaches fidonet-ticweek only through FIDONE~1"},
        SetupCase{"BlockFileThroughAnAlias",
                  [](auto& s) {
                    fs::rename(s.dir.path() + "/BLOCKS/SNOOPY.BLK",
                               s.dir.path() + "/BLOCKS/snoopy-utils.blk");
                    s.Edit("TAVLORIX.DAT", "SNOOPY.BLK", "SNOOPY~1.BLK");
                  },
                  "TAVLORIX.DAT:4: warning", "TAVLORIX.DAT:4: warning",
                  "ln -s 'snoopy-utils.blk' BLOCKS/SNOOPYUT.BLK, then write "
                  "BLOCKS\\SNOOPYUT.BLK here"},
        SetupCase{"TicFileOfATickProcessor",
                  [](auto& s) { s.dir.Write("INBOUND/HT000006.TIC", kModernTic); },
                  "INBOUND\\HT000006.TIC:1: warning", "INBOUND\\HT000006.TIC:1: warning",
                  "--area-keyword"}),
    CaseName());

// A name that reaches its entry only through a generated alias is named by
// every run and by --check, with the entry it reaches now: after a second
// long name comes before it, another one.
TEST(CheckTest, NamesThatReachTheirEntryOnlyThroughAnAlias) {
  Sample s;
  fs::rename(s.dir.path() + "/INBOUND", s.dir.path() + "/fidonet-ticweek");
  s.dir.Write("TAVLORIX.CFG", "FIDONE~1\r\nNEWFILES.TXT\r\n");
  const std::string warning =
      "the inbound directory FIDONE~1 reaches fidonet-ticweek only through FIDONE~1, the alias "
      "that DOS makes of that long host name, and a new long name in its directory can move the "
      "alias to another entry: give it a name of its own (ln -s 'fidonet-ticweek' FIDONETT, then "
      "write FIDONETT ";
  EXPECT_NE(s.dir.RunWith({"--check"}).out.find("TAVLORIX.CFG:1: warning: " + warning + "here)"),
            std::string::npos);
  Result run = s.dir.Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "tavlorix: warning: " + warning +
                         "on line 1 of TAVLORIX.CFG), or rename it to a name of at most 8 bytes "
                         "and 3 after the dot\n");
  s.dir.MakeDirectory("fidonet-aaa");  // the alias moves to the new, empty directory
  EXPECT_NE(s.dir.RunWith({"--check"}).out.find("FIDONE~1 reaches fidonet-aaa only through"),
            std::string::npos);
  EXPECT_NE(s.dir.Run().err.find("FIDONE~1 reaches fidonet-aaa only through"), std::string::npos);
  // A link of an 8.3 name stays put.
  fs::create_symlink("fidonet-ticweek", s.dir.path() + "/FIDONETT");
  s.dir.Write("TAVLORIX.CFG", "FIDONETT\r\nNEWFILES.TXT\r\n");
  EXPECT_EQ(s.dir.RunWith({"--check"}).out, "ok\n");
  EXPECT_EQ(s.dir.Run().err, "");
}

// A block file reached only through an alias is named once, however many
// areas name it, and the block files so named come in the order of their
// names, whatever the order of their areas; a name of its own gets no line.
TEST(CheckTest, BlockFilesReachedThroughAnAliasAreNamedOnceInTheirOrder) {
  Sample s;
  fs::rename(s.dir.path() + "/BLOCKS/SNOOPY.BLK", s.dir.path() + "/BLOCKS/snoopy-utilities.blk");
  fs::rename(s.dir.path() + "/BLOCKS/FIDONEWS.BLK", s.dir.path() + "/BLOCKS/zz-fidonews.blk");
  s.Edit("TAVLORIX.DAT", "BLOCKS\\SNOOPY.BLK", "BLOCKS\\SNOOPY~1.BLK");
  s.Edit("TAVLORIX.DAT", "BLOCKS\\FIDONEWS.BLK", "BLOCKS\\ZZ-FID~1.BLK");
  s.Edit("TAVLORIX.DAT", "AREA NODEDIFF,Nodelist difference files,BLOCKS\\NODEDIFF.BLK",
         "AREA NODEDIFF,Nodelist difference files,BLOCKS\\SNOOPY~1.BLK");
  Result run = s.dir.Run();
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> named;
  const std::string kBlock = "tavlorix: warning: the block file ";
  for (const std::string& line : LinesOf(run.err)) {
    if (line.rfind(kBlock, 0) == 0) named.push_back(line.substr(0, line.find(" only through")));
  }
  EXPECT_EQ(named,
            (std::vector<std::string>{kBlock + "BLOCKS\\SNOOPY~1.BLK reaches snoopy-utilities.blk",
                                      kBlock + "BLOCKS\\ZZ-FID~1.BLK reaches zz-fidonews.blk"}));
}

// With --area-keyword a TIC file is read as that run reads it: the Area line
// of a tick processor's file is found, and a file without one is named.
TEST(CheckTest, AreaKeywordReadsTicFilesAsThatRunDoes) {
  Sample s;
  s.dir.Write("INBOUND/HT000006.TIC", kModernTic);
  EXPECT_EQ(s.dir.RunWith({"--check", "--area-keyword"}).out, "ok\n");
  s.dir.Write("INBOUND/HT000007.TIC", "Created by HTick\nFile X.ZIP\n");
  Result result = s.dir.RunWith({"--check", "--area-keyword"});
  EXPECT_EQ(Places(result.out), std::vector<std::string>{"INBOUND\\HT000007.TIC:1: warning"});
  EXPECT_EQ(result.status, 0);
}

// Without --area-keyword --check names exactly the TIC files that the run
// warns of: its first line is not an Area line of the usual form.
TEST(CheckTest, NamesTheTicFilesTheRunWarnsOf) {
  struct FirstLine {
    std::string bytes;
    bool warned;
  };
  const FirstLine cases[] = {{"Area SNOOPY\r\n", false},    {"area\tSNOOPY\r\n", true},
                             {"Area SNOOPY\x7f\r\n", true}, {"Area SNOOPY\nPw x\r\n", true},
                             {"Created by x\r\n", true},    {"AREA\r\n", true}};
  for (const FirstLine& c : cases) {
    Sample s;
    s.dir.Write("INBOUND/HT000006.TIC", c.bytes);
    Result check = s.dir.RunWith({"--check"});
    Result run = s.dir.RunWith({});
    bool named = check.out.find("INBOUND\\HT000006.TIC:1: warning") != std::string::npos;
    bool warned = run.err.find("HT000006.TIC") != std::string::npos;
    EXPECT_EQ(named, c.warned) << c.bytes << check.out;
    EXPECT_EQ(warned, c.warned) << c.bytes << run.err;
  }
}

// With --files a TIC file without a File line is named: it gives no entry.
// The Area line found by its keyword may come after the File line.
TEST(CheckTest, FilesWarnsOfATicFileWithoutAFileLine) {
  Sample s;
  s.dir.Write("INBOUND/ND000006.TIC", "Area NODEDIFF\r\nDesc no file named\r\n");
  s.dir.Write("INBOUND/HT000007.TIC", "Created by HTick\nFile X.ZIP\nArea NODEDIFF\n");
  EXPECT_EQ(s.dir.RunWith({"--check"}).out.find("ND000006"), std::string::npos);
  Result result = s.dir.RunWith({"--check", "--files", "--area-keyword"});
  EXPECT_EQ(Places(result.out), std::vector<std::string>{"INBOUND\\ND000006.TIC:1: warning"})
      << result.out;
  EXPECT_NE(result.out.find("no File line"), std::string::npos) << result.out;
  EXPECT_EQ(result.status, 0);
}

// Without --area-keyword a week of a tick processor's TIC files is named
// file by file up to twenty, and the rest counted; no line shows a TIC
// file's other lines.
TEST(CheckTest, TicWarningsAreCountedPastTwenty) {
  Sample s;
  for (int i = 10; i < 35; ++i) {
    s.dir.Write("INBOUND/HT0000" + std::to_string(i) + ".TIC", kModernTic);
  }
  Result result = s.dir.RunWith({"--check"});
  std::vector<std::string> lines = LinesOf(result.out);
  ASSERT_EQ(lines.size(), 22u) << result.out;
  EXPECT_EQ(lines[20],
            "TAVLORIX.CFG:1: warning: 5 more TIC files of the inbound directory as the ones above");
  // Their first lines, read as one area line, give one item that arrives
  // for no record, shown up to the first line end.
  EXPECT_EQ(lines.back().substr(0, lines.back().find(" but ")),
            "TAVLORIX.DAT:13: warning: CREATED BY HTICK... arrived (INBOUND\\HT000010.TIC)");
  EXPECT_EQ(result.out.find("secret"), std::string::npos);
  EXPECT_EQ(result.status, 0);
}

// After its one recovery the run's line names first the long line that sent
// it back, then the failure that ended it; the report is as it always was.
TEST(FailureLineTest, NamesTheLongLineThatStartedTheRecovery) {
  Sample s;
  s.Append("BLOCKS/SNOOPY.BLK", std::string(40000, 'x') + "\r\n");
  Result run = s.dir.Run();
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.out.ends_with("\r\nFile already open in module TAVLORIX at address 0006:000D\r\n"));
  EXPECT_EQ(run.err, "tavlorix: copying the block file of AREA SNOOPY: BLOCKS\\SNOOPY.BLK (" +
                         s.dir.path() +
                         "/BLOCKS/SNOOPY.BLK), line 3: the line runs past 32766 bytes; going back "
                         "once to the sort, the run then failed copying the block file of AREA "
                         "FIDONEWS: BLOCKS\\FIDONEWS.BLK: File already open\n");
}

}  // namespace
}  // namespace tavlorix
