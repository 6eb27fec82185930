// The command line, argument vector by argument vector.
#include "driver/options.h"

#include <gtest/gtest.h>

#include "testing/case_name.h"

namespace tavlorix {
namespace {

struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  // Expected: the flags help, version, area keyword, check, report, files,
  // keep going, expand, write empty as a string of letters (h v a c r f k e
  // w), the directories, or
  // the error line.
  std::string flags;
  std::vector<std::string> directories;
  std::optional<std::string> error;
};

std::string Flags(const Options& o) {
  std::string flags;
  if (o.help) flags += 'h';
  if (o.version) flags += 'v';
  if (o.area_keyword) flags += 'a';
  if (o.check) flags += 'c';
  if (o.report) flags += 'r';
  if (o.files) flags += 'f';
  if (o.keep_going) flags += 'k';
  if (o.expand) flags += 'e';
  if (o.write_empty) flags += 'w';
  return flags;
}

class OptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, Parses) {
  const OptionsCase& c = GetParam();
  ParsedOptions parsed = ParseOptions(c.args);
  EXPECT_EQ(parsed.error, c.error);
  if (c.error) return;
  EXPECT_EQ(Flags(parsed.options), c.flags);
  EXPECT_EQ(parsed.options.directories, c.directories);
}

const std::optional<std::string> kNone;
const std::vector<std::string> kHere;

INSTANTIATE_TEST_SUITE_P(
    Vectors, OptionsTest,
    ::testing::Values(
        OptionsCase{"Nothing", {}, "", kHere, kNone},
        OptionsCase{"ShortHelp", {"-h"}, "h", kHere, kNone},
        OptionsCase{"LongHelp", {"--help"}, "h", kHere, kNone},
        OptionsCase{"Version", {"--version"}, "v", kHere, kNone},
        OptionsCase{"ShortDirectory", {"-C", "/srv/bbs"}, "", {"/srv/bbs"}, kNone},
        OptionsCase{"ShortDirectoryAttached", {"-C/srv/bbs"}, "", {"/srv/bbs"}, kNone},
        OptionsCase{"LongDirectory", {"--directory=/srv/bbs"}, "", {"/srv/bbs"}, kNone},
        OptionsCase{"LongDirectorySeparate", {"--directory", "bbs"}, "", {"bbs"}, kNone},
        OptionsCase{"DirectoriesInTurn", {"-C", "a", "-C", "b"}, "", {"a", "b"}, kNone},
        OptionsCase{"Combined", {"-C", "bbs", "--area-keyword", "--report"}, "ar", {"bbs"}, kNone},
        OptionsCase{"CheckWithKeyword", {"--check", "--area-keyword"}, "ac", kHere, kNone},
        OptionsCase{"Clustered", {"-hC", "bbs"}, "h", {"bbs"}, kNone},
        OptionsCase{"AnnounceWithoutFile",
                    {"--announce"},
                    "",
                    kHere,
                    "tavlorix: option '--announce' requires an argument"},
        OptionsCase{"UniqueAbbreviation", {"--rep"}, "r", kHere, kNone},
        OptionsCase{"DoubleDashEnds", {"--report", "--"}, "r", kHere, kNone},
        OptionsCase{"FilesShortened", {"--fi", "--report"}, "rf", kHere, kNone},
        OptionsCase{"KeepGoingShortInCluster", {"-kC", "bbs"}, "k", {"bbs"}, kNone},
        OptionsCase{"KeepGoingLong", {"--keep-going", "--report"}, "rk", kHere, kNone},
        OptionsCase{"Expand", {"--files", "--exp"}, "fe", kHere, kNone},
        OptionsCase{"Html", {"--html=www/news.html", "--html", "x.html"}, "", kHere, kNone},
        OptionsCase{"HtmlWithoutFile",
                    {"--html"},
                    "",
                    kHere,
                    "tavlorix: option '--html' requires an argument"},
        OptionsCase{
            "HtmlEmptyFile", {"--html="}, "", kHere, "tavlorix: option '--html' needs a file name"},
        OptionsCase{"WriteEmptyWithFiles", {"--write-empty", "--files"}, "fw", kHere, kNone},
        OptionsCase{"WriteEmptyShortened", {"--wr"}, "w", kHere, kNone},
        OptionsCase{"KeepGoingValueNotTaken",
                    {"--keep-going=yes"},
                    "",
                    kHere,
                    "tavlorix: option '--keep-going' doesn't allow an argument"},
        OptionsCase{"UnknownLong", {"--x"}, "", kHere, "tavlorix: unrecognized option '--x'"},
        OptionsCase{"UnknownLongWithValue",
                    {"--colour=red"},
                    "",
                    kHere,
                    "tavlorix: unrecognized option '--colour=red'"},
        OptionsCase{"UnknownShort", {"-x"}, "", kHere, "tavlorix: unrecognized option '-x'"},
        OptionsCase{"UnknownInCluster",
                    {"--report", "-hx"},
                    "",
                    kHere,
                    "tavlorix: unrecognized option '-x'"},
        OptionsCase{"Argument", {"x"}, "", kHere, "tavlorix: unexpected argument 'x'"},
        OptionsCase{"ArgumentAfterOption",
                    {"--report", "NEWS.TXT"},
                    "",
                    kHere,
                    "tavlorix: unexpected argument 'NEWS.TXT'"},
        OptionsCase{"OptionAfterArgumentIsAnArgument",
                    {"x", "--help"},
                    "",
                    kHere,
                    "tavlorix: unexpected argument 'x'"},
        OptionsCase{"ArgumentAfterDoubleDash",
                    {"--", "--help"},
                    "",
                    kHere,
                    "tavlorix: unexpected argument '--help'"},
        OptionsCase{"HelpDoesNotHideAnError",
                    {"--help", "--bogus"},
                    "",
                    kHere,
                    "tavlorix: unrecognized option '--bogus'"},
        OptionsCase{"ShortDirectoryMissing",
                    {"-C"},
                    "",
                    kHere,
                    "tavlorix: option '-C' requires an argument"},
        OptionsCase{"LongDirectoryMissing",
                    {"--directory"},
                    "",
                    kHere,
                    "tavlorix: option '--directory' requires an argument"},
        OptionsCase{"ValueNotTaken",
                    {"--check=yes"},
                    "",
                    kHere,
                    "tavlorix: option '--check' doesn't allow an argument"},
        OptionsCase{"HelpValueNotTaken",
                    {"--help=all"},
                    "",
                    kHere,
                    "tavlorix: option '--help' doesn't allow an argument"},
        OptionsCase{
            "SingleDashIsAnArgument", {"-"}, "", kHere, "tavlorix: unexpected argument '-'"}),
    CaseName());

TEST(OptionsTest, UsageHasOneLinePerOption) {
  std::vector<std::string> option_lines;
  std::string usage = Usage();
  for (std::size_t at = 0, end; at < usage.size(); at = end + 1) {
    end = usage.find('\n', at);
    std::string line = usage.substr(at, end - at);
    if (line.rfind("  ", 0) == 0 && line[line.find_first_not_of(' ')] == '-')
      option_lines.push_back(line.substr(0, line.find("  ", 6)));
  }
  EXPECT_EQ(option_lines,
            (std::vector<std::string>{
                "  -C, --directory=DIR", "      --area-keyword", "      --check", "      --report",
                "      --files", "      --write-empty", "  -k, --keep-going", "      --html=FILE",
                "      --expand", "      --announce=FILE", "  -h, --help", "      --version"}));
}

TEST(OptionsTest, AnnounceTakesItsFileEitherWay) {
  EXPECT_EQ(ParseOptions({"--announce=a.cfg"}).options.announce, "a.cfg");
  EXPECT_EQ(ParseOptions({"--announce", "b.cfg", "--report"}).options.announce, "b.cfg");
  EXPECT_EQ(ParseOptions({"--report"}).options.announce, std::nullopt);
}

TEST(OptionsTest, VersionComesFromTheBuild) {
  EXPECT_EQ(VersionLine(), "tavlorix 1.0.0");
}

}  // namespace
}  // namespace tavlorix
