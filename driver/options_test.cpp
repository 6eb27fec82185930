// The command line, argument vector by argument vector.
#include "driver/options.h"

#include <gtest/gtest.h>

namespace tavlorix {
namespace {

struct OptionsCase {
  const char* what;
  std::vector<std::string> args;
  // Expected: the flags help, version, area keyword, check, report as a
  // string of letters (h v a c r), the directory, or the error line.
  std::string flags;
  std::optional<std::string> directory;
  std::optional<std::string> error;
};

std::string Flags(const Options& o) {
  std::string flags;
  if (o.help) flags += 'h';
  if (o.version) flags += 'v';
  if (o.area_keyword) flags += 'a';
  if (o.check) flags += 'c';
  if (o.report) flags += 'r';
  return flags;
}

class OptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, Parses) {
  const OptionsCase& c = GetParam();
  ParsedOptions parsed = ParseOptions(c.args);
  EXPECT_EQ(parsed.error, c.error);
  if (c.error) return;
  EXPECT_EQ(Flags(parsed.options), c.flags);
  EXPECT_EQ(parsed.options.directory, c.directory);
}

const std::optional<std::string> kNone;

INSTANTIATE_TEST_SUITE_P(
    Vectors, OptionsTest,
    ::testing::Values(
        OptionsCase{"Nothing", {}, "", kNone, kNone},
        OptionsCase{"ShortHelp", {"-h"}, "h", kNone, kNone},
        OptionsCase{"LongHelp", {"--help"}, "h", kNone, kNone},
        OptionsCase{"Version", {"--version"}, "v", kNone, kNone},
        OptionsCase{"ShortDirectory", {"-C", "/srv/bbs"}, "", "/srv/bbs", kNone},
        OptionsCase{"ShortDirectoryAttached", {"-C/srv/bbs"}, "", "/srv/bbs", kNone},
        OptionsCase{"LongDirectory", {"--directory=/srv/bbs"}, "", "/srv/bbs", kNone},
        OptionsCase{"LongDirectorySeparate", {"--directory", "bbs"}, "", "bbs", kNone},
        OptionsCase{"LaterDirectoryWins", {"-C", "a", "-C", "b"}, "", "b", kNone},
        OptionsCase{"Combined", {"-C", "bbs", "--area-keyword", "--report"}, "ar", "bbs", kNone},
        OptionsCase{"CheckWithKeyword", {"--check", "--area-keyword"}, "ac", kNone, kNone},
        OptionsCase{"Clustered", {"-hC", "bbs"}, "h", "bbs", kNone},
        OptionsCase{"UniqueAbbreviation", {"--rep"}, "r", kNone, kNone},
        OptionsCase{"DoubleDashEnds", {"--report", "--"}, "r", kNone, kNone},
        OptionsCase{"UnknownLong", {"--x"}, "", kNone, "tavlorix: unrecognized option '--x'"},
        OptionsCase{"UnknownLongWithValue",
                    {"--colour=red"},
                    "",
                    kNone,
                    "tavlorix: unrecognized option '--colour=red'"},
        OptionsCase{"UnknownShort", {"-x"}, "", kNone, "tavlorix: unrecognized option '-x'"},
        OptionsCase{"UnknownInCluster",
                    {"--report", "-hx"},
                    "",
                    kNone,
                    "tavlorix: unrecognized option '-x'"},
        OptionsCase{"Argument", {"x"}, "", kNone, "tavlorix: unexpected argument 'x'"},
        OptionsCase{"ArgumentAfterOption",
                    {"--report", "NEWS.TXT"},
                    "",
                    kNone,
                    "tavlorix: unexpected argument 'NEWS.TXT'"},
        OptionsCase{"OptionAfterArgumentIsAnArgument",
                    {"x", "--help"},
                    "",
                    kNone,
                    "tavlorix: unexpected argument 'x'"},
        OptionsCase{"ArgumentAfterDoubleDash",
                    {"--", "--help"},
                    "",
                    kNone,
                    "tavlorix: unexpected argument '--help'"},
        OptionsCase{"HelpDoesNotHideAnError",
                    {"--help", "--bogus"},
                    "",
                    kNone,
                    "tavlorix: unrecognized option '--bogus'"},
        OptionsCase{"ShortDirectoryMissing",
                    {"-C"},
                    "",
                    kNone,
                    "tavlorix: option '-C' requires an argument"},
        OptionsCase{"LongDirectoryMissing",
                    {"--directory"},
                    "",
                    kNone,
                    "tavlorix: option '--directory' requires an argument"},
        OptionsCase{"ValueNotTaken",
                    {"--check=yes"},
                    "",
                    kNone,
                    "tavlorix: option '--check' doesn't allow an argument"},
        OptionsCase{"HelpValueNotTaken",
                    {"--help=all"},
                    "",
                    kNone,
                    "tavlorix: option '--help' doesn't allow an argument"},
        OptionsCase{
            "SingleDashIsAnArgument", {"-"}, "", kNone, "tavlorix: unexpected argument '-'"}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(OptionsTest, UsageHasOneLinePerOption) {
  std::vector<std::string> option_lines;
  std::string usage = Usage();
  for (std::size_t at = 0, end; at < usage.size(); at = end + 1) {
    end = usage.find('\n', at);
    std::string line = usage.substr(at, end - at);
    if (line.rfind("  ", 0) == 0 && line[line.find_first_not_of(' ')] == '-')
      option_lines.push_back(line.substr(0, line.find("  ", 6)));
  }
  EXPECT_EQ(option_lines, (std::vector<std::string>{"  -C, --directory=DIR", "      --area-keyword",
                                                    "      --check", "      --report",
                                                    "  -h, --help", "      --version"}));
}

TEST(OptionsTest, VersionComesFromTheBuild) {
  EXPECT_EQ(VersionLine(), "tavlorix 1.0.0");
}

}  // namespace
}  // namespace tavlorix
