// The command-line options, run as a sysop runs them: what each prints, its
// exit status, and that nothing else is read or written.
#include <filesystem>
#include <map>

#include "gtest/gtest.h"
#include "testing/case_name.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// Every file below dir with its bytes.
std::map<std::string, std::string> Snapshot(const Scratch& dir) {
  std::map<std::string, std::string> files;
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string relative = std::filesystem::relative(entry.path(), dir.path()).string();
    files[relative] = entry.is_regular_file() ? dir.Read(relative) : "<dir>";
  }
  return files;
}

// A working directory with one TIC file whose area the table knows.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("IN/A.TIC", Lines({"Area alpha", "File a.zip"}));
    dir.Write("TAVLORIX.DAT", Lines({"AREA ALPHA,Alpha files,ALPHA.BLK"}));
    dir.Write("QLEPHEAD.DAT", Lines({"New this week"}));
    dir.Write("ALPHA.BLK", Lines({"a.zip  An archive"}));
  }
  Scratch dir;
};

const char* const kHint = "Try 'tavlorix --help' for more information.\n";

struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string out;  // a prefix of standard output
  std::string err;  // standard error, whole
};

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

// None of these reads or writes a file of the working directory.
TEST_P(CommandLineTest, AnswersWithoutTouchingTheSetup) {
  Bbs s;
  auto before = Snapshot(s.dir);
  Result result = s.dir.RunWith(GetParam().args);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.out.substr(0, GetParam().out.size()), GetParam().out);
  if (GetParam().out.empty()) {
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(result.err, GetParam().err);
  EXPECT_EQ(Snapshot(s.dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, CommandLineTest,
    ::testing::Values(
        CommandCase{"Help", {"--help"}, 0, "Usage: tavlorix [OPTION]...\n", ""},
        CommandCase{"ShortHelp", {"-h"}, 0, "Usage: tavlorix [OPTION]...\n", ""},
        CommandCase{"HelpWinsOverTheRest", {"--report", "-h", "--check"}, 0, "Usage: ", ""},
        CommandCase{"Version", {"--version"}, 0, "tavlorix 1.0.0\n", ""},
        CommandCase{"UnknownOption",
                    {"--x"},
                    2,
                    "",
                    std::string("tavlorix: unrecognized option '--x'\n") + kHint},
        CommandCase{"UnknownShortOption",
                    {"-q"},
                    2,
                    "",
                    std::string("tavlorix: unrecognized option '-q'\n") + kHint},
        CommandCase{"Argument",
                    {"NEWS.TXT"},
                    2,
                    "",
                    std::string("tavlorix: unexpected argument 'NEWS.TXT'\n") + kHint},
        CommandCase{"ArgumentAfterDoubleDash",
                    {"--report", "--", "x"},
                    2,
                    "",
                    std::string("tavlorix: unexpected argument 'x'\n") + kHint},
        CommandCase{"ErrorWinsOverHelp",
                    {"--help", "x"},
                    2,
                    "",
                    std::string("tavlorix: unexpected argument 'x'\n") + kHint},
        CommandCase{"DirectoryWithoutName",
                    {"-C"},
                    2,
                    "",
                    std::string("tavlorix: option '-C' requires an argument\n") + kHint},
        CommandCase{"DirectoryMissing",
                    {"-C", "NOWHERE"},
                    2,
                    "",
                    "tavlorix: cannot change to directory 'NOWHERE': No such file or directory\n"},
        CommandCase{"DirectoryIsAFile",
                    {"--directory=ALPHA.BLK", "--report"},
                    2,
                    "",
                    "tavlorix: cannot change to directory 'ALPHA.BLK': Not a directory\n"}),
    CaseName());

TEST(DirectoryOptionTest, RunsInTheNamedDirectory) {
  Bbs s;
  Scratch elsewhere;
  Result result = s.dir.RunWith({"-C", s.dir.path()}, elsewhere.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), Lines({"NEW THIS WEEK", "ALPHA FILES", "A.ZIP  AN ARCHIVE"}));
  EXPECT_TRUE(elsewhere.Names().empty());
}

// As with make -C and git -C, each -C is entered from the one before.
TEST(DirectoryOptionTest, EachDirectoryFromTheOneBefore) {
  Bbs s;
  std::string path = s.dir.path();
  std::size_t slash = path.rfind('/');
  Scratch elsewhere;
  Result result =
      s.dir.RunWith({"-C", path.substr(0, slash), "-C", path.substr(slash + 1)}, elsewhere.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(s.dir.Exists("NEWS.TXT"));
}

// Without options the run is the same as with only -C to its own directory.
TEST(DirectoryOptionTest, ChangesNothingElse) {
  Bbs plain;
  Bbs with_c;
  Result a = plain.dir.Run();
  Result b = with_c.dir.RunWith({"--directory=."});
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(b.err, "");
  EXPECT_EQ(plain.dir.Read("NEWS.TXT"), with_c.dir.Read("NEWS.TXT"));
}

}  // namespace
}  // namespace tavlorix
