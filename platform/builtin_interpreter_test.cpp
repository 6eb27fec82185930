/*
 * Runs commands through the interpreter against real files in a scratch directory and checks the
 * listing it leaves in TICINFO.DAT or on the console. The fixture fills the directory anew for
 * each test; ListingLines reads the file back as lines, and Names and IsTicEntry pick out entries
 * by their columns. The tests pin the order, sizes and totals, the cases with nothing to list, and
 * the commands refused without creating a file.
 */
#include "platform/builtin_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/error.h"
#include "platform/posix/posix_file_system.h"
#include "testing/error_of.h"
#include "testing/scratch_directory.h"

namespace tavlorix {
namespace {

namespace fs = std::filesystem;

// Members are built in the order they stand: the scratch directory before root_, which reads it,
// and files_ and console_ before the interpreter that uses them, which is therefore destroyed
// first.
class BuiltinInterpreterTest : public testing::Test {
 protected:
  ScratchDirectory dir_;  // the working directory
  fs::path root_ = dir_.path();

  void SetUp() override {
    fs::create_directory(root_ / "in");
    Put("in/abc.tic", "Area alpha\r\n");
    // A host name that does not fit 8.3, so it must be listed under its alias, LONGER~1.TIC.
    Put("in/longer name.tic", "Area beta\r\n");
    Put("in/readme.txt", "12345");
    Put("in/.hidden.tic", "");
    fs::create_directory(root_ / "in/sub");
  }

  void Put(const std::string& path, const std::string& content) { dir_.Write(path, content); }
  std::string Get(const std::string& path) { return dir_.Read(path); }
  // The lines of the listing file, each checked for its CR LF.
  std::vector<std::string> ListingLines() {
    std::string text = Get("TICINFO.DAT");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    // Holds only when the text ends right after a CR LF; an empty file passes too and gives no
    // lines.
    EXPECT_EQ(start, text.size()) << "unterminated last line";
    return lines;
  }
  // The name fields of the entry lines (those after the empty line that ends
  // the heading and before the totals).
  static std::vector<std::string> Names(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (std::size_t i = 4; i < lines.size(); ++i) {
      // A listing without totals never stops here: its "File not found" would come back as a name
      // cut to 12 bytes.
      if (lines[i].find("file(s)") != std::string::npos) break;
      names.push_back(lines[i].substr(0, 12));
    }
    return names;
  }
  static bool IsTicEntry(const std::string& line) {
    // Columns 0 to 7 hold the base, 8 a blank and 9 to 11 the extension. The size is tested first
    // because compare throws when it starts past the end of the line.
    return line.size() >= 12 && line.compare(8, 4, " TIC") == 0;
  }

  PosixFileSystem files_;
  std::string console_;
  BuiltinInterpreter interpreter_{files_, [this](std::string_view b) { console_.append(b); }};
};

TEST_F(BuiltinInterpreterTest, ListsDirectoryInNameOrder) {
  interpreter_.Run("dir  in   > ticinfo.dat");
  std::vector<std::string> lines = ListingLines();
  ASSERT_GE(lines.size(), 11u);
  EXPECT_EQ(lines[0], " Volume in drive C has no label");
  EXPECT_EQ(lines[1].substr(0, 25), " Volume Serial Number is ");
  EXPECT_EQ(lines[2], " Directory of " + files_.CurrentDirectory().insert(0, "C:") + "\\IN");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(Names(lines),
            (std::vector<std::string>{".           ", "..          ", "ABC      TIC",
                                      "LONGER~1 TIC", "README   TXT", "SUB         "}));
  EXPECT_EQ(lines[4].substr(12, 14), " <DIR>        ");
  EXPECT_EQ(lines[8].substr(12, 14), "             5");
  // The dots and SUB count among the six entries, the hidden file does not; the bytes are 12 + 11
  // + 5 = 28.
  EXPECT_EQ(lines[10].substr(0, 17), "        6 file(s)");
  EXPECT_NE(lines[10].find(" 28 bytes"), std::string::npos) << lines[10];
  EXPECT_NE(lines[11].find(" bytes free"), std::string::npos);
  EXPECT_TRUE(console_.empty());
}

TEST_F(BuiltinInterpreterTest, TicEntriesOpenByTheirFields) {
  interpreter_.Run("DIR IN > TICINFO.DAT");
  std::vector<std::string> areas;
  for (const std::string& line : ListingLines()) {
    if (!IsTicEntry(line)) continue;
    // The base keeps its filling blanks, as in "IN\ABC     .TIC"; ResolveName drops them, so a
    // name cut straight from a listing opens the file.
    std::string name = "IN\\" + line.substr(0, 8) + "." + line.substr(9, 3);
    auto file = files_.OpenInput(ResolveName(name, files_.CurrentDirectory()));
    char buffer[64];
    areas.emplace_back(buffer, file->Read(buffer, sizeof buffer));
  }
  EXPECT_EQ(areas, (std::vector<std::string>{"Area alpha\r\n", "Area beta\r\n"}));
}

// A reader that picks entries by column must not take a heading, a total or "File not found" for a
// .TIC file.
TEST_F(BuiltinInterpreterTest, NoOtherLinePassesTheTicTest) {
  fs::remove(root_ / "in/abc.tic");
  fs::remove(root_ / "in/longer name.tic");
  for (const char* command :
       {"DIR IN > TICINFO.DAT", "DIR IN\\NONE > TICINFO.DAT", "DIR C:\\ > TICINFO.DAT"}) {
    interpreter_.Run(command);
    for (const std::string& line : ListingLines()) EXPECT_FALSE(IsTicEntry(line)) << line;
  }
}

TEST_F(BuiltinInterpreterTest, EmptyPathListsWorkingDirectoryWithListingFile) {
  Put("TICINFO.DAT", std::string(5000, 'x'));
  interpreter_.Run("DIR  > TICINFO.DAT");
  std::vector<std::string> lines = ListingLines();
  EXPECT_EQ(Names(lines), (std::vector<std::string>{".           ", "..          ", "IN          ",
                                                    "TICINFO  DAT"}));
  // The size is 0, not 5000: the target has to be emptied before the directory is read, so the
  // listing shows its own file as empty.
  EXPECT_EQ(lines[7].substr(12, 14), "             0");
}

TEST_F(BuiltinInterpreterTest, MissingPathGivesFileNotFound) {
  // In turn: no such entry, no such directory, a pattern without a match, and a name that
  // ResolveName refuses for its second dot.
  for (const char* path : {"IN\\NOPE", "NODIR\\X", "IN\\*.ZIP", "A.B.C"}) {
    interpreter_.Run(std::string("DIR ") + path + " > TICINFO.DAT");
    std::vector<std::string> lines = ListingLines();
    ASSERT_EQ(lines.size(), 5u) << path;
    EXPECT_EQ(lines[2].substr(0, 14), " Directory of ");
    EXPECT_EQ(lines[4], "File not found") << path;
  }
}

TEST_F(BuiltinInterpreterTest, PatternAndFileNameSelectEntries) {
  interpreter_.Run("DIR IN\\*.TIC > TICINFO.DAT");
  EXPECT_EQ(Names(ListingLines()), (std::vector<std::string>{"ABC      TIC", "LONGER~1 TIC"}));
  interpreter_.Run("DIR in\\*.* > TICINFO.DAT");
  EXPECT_EQ(Names(ListingLines()).size(), 6u);
  interpreter_.Run("DIR IN\\README.TXT > TICINFO.DAT");
  EXPECT_EQ(Names(ListingLines()), (std::vector<std::string>{"README   TXT"}));
}

TEST_F(BuiltinInterpreterTest, RootHasNoDotEntries) {
  interpreter_.Run("DIR C:\\ > TICINFO.DAT");
  std::vector<std::string> lines = ListingLines();
  EXPECT_EQ(lines[2], " Directory of C:\\");
  ASSERT_GT(lines.size(), 4u);
  EXPECT_NE(lines[4][0], '.');
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string()), lines.end());
}

TEST_F(BuiltinInterpreterTest, OtherCommandsAreRefused) {
  for (const char* command : {"ECHO x > TICINFO.DAT", "DIRX > TICINFO.DAT", "DIR IN | SORT",
                              "DIR IN < X", "DIR IN >> TICINFO.DAT", "DIR IN >", "", "del *.*"}) {
    console_.clear();
    interpreter_.Run(command);
    EXPECT_EQ(console_, "Bad command or file name\r\n") << command;
    // The refusal has to come before the target is created, even where the command names one.
    EXPECT_FALSE(fs::exists(root_ / "TICINFO.DAT")) << command;
  }
}

TEST_F(BuiltinInterpreterTest, WithoutRedirectionShowsListing) {
  interpreter_.Run("DIR IN\\ABC.TIC");
  EXPECT_NE(console_.find("ABC      TIC            12 "), std::string::npos) << console_;
}

}  // namespace
}  // namespace tavlorix
