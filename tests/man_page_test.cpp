// The manual page as man shows it on an 80-column terminal.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/host_tools.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

const std::string kPage = std::string(TAVLORIX_SOURCE_DIR) + "/doc/tavlorix.1";

// The number of characters of a UTF-8 line.
size_t Width(const std::string& line) {
  size_t width = 0;
  for (char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

// The page rendered by man into dir: the text in PAGE, the warnings in WARN.
void Render(const Scratch& dir) {
  std::string command =
      "cd '" + dir.path() + "' && MANWIDTH=80 man --warnings -l '" + kPage + "' >PAGE 2>WARN";
  ASSERT_EQ(std::system(command.c_str()), 0) << dir.Read("WARN");
}

// The text of a section, its blanks and line ends folded into single blanks
// (man fills and justifies lines). Headings are the lines that are not indented.
std::string Section(const std::string& page, const std::string& heading) {
  std::istringstream lines(page);
  std::string text;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') {
      if (inside) break;
      inside = line == heading;
      continue;
    }
    if (!inside) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) text += " " + word;
  }
  return text;
}

class ManPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("man")) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    Render(dir);
    page = dir.Read("PAGE");
  }
  Scratch dir;
  std::string page;
};

TEST_F(ManPageTest, RendersWithoutWarningsWithinEightyColumns) {
  EXPECT_EQ(dir.Read("WARN"), "");
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(Width(line), 80u) << line;
  if (Have("groff")) {
    std::string command = "groff -ww -z -man '" + kPage + "' 2>'" + dir.path() + "/GROFF'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.Read("GROFF"), "");
  }
}

struct SectionCase {
  const char* heading;
  std::vector<std::string> terms;
};

TEST_F(ManPageTest, SectionsNameWhatTheProgramUses) {
  const SectionCase cases[] = {
      {"NAME", {"tavlorix"}},
      {"SYNOPSIS", {"tavlorix"}},
      {"DESCRIPTION", {"Nothing to Process at this time", "Hit any key to return to system"}},
      {"FILES",
       {"TAVLORIX.CFG", "TAVLORIX.DAT", "QLEPHEAD.DAT", "Block files", "TICINFO.DAT", "TICAREA.DAT",
        "TICAREA.TXT", "double quotes", "106 characters"}},
      {"OPTIONS",
       {"-h, --help", "--version", "tavlorix 1.0.0", "-C dir, --directory=dir", "--area-keyword",
        "--check", "file:line:", "--files", "--expand", "@DATE@", "@SINCE@", "--html=file", "<h2>",
        "--write-empty", "-k, --keep-going", "--report", "--"}},
      {"ENVIRONMENT", {"COMSPEC", "/C"}},
      {"EXIT STATUS",
       {"0", "1", "2", "usage error", "3", "areas skipped", "4", "--html", "128 + signal", "130",
        "143"}},
      {"SIGNALS", {"SIGINT", "SIGTERM", "SIGHUP", "SIGTSTP", "SIGQUIT"}},
      {"NOTES", {"C:", "/", "8.3", "NODELI~1.TIC", "letter case", "whole first line"}},
      {"EXAMPLES",
       {"tavlorix -C /srv/bbs --area-keyword --files --report -k",
        "tavlorix -C /srv/bbs --area-keyword --check", "/usr/bin/tavlorix",
        "/usr/share/doc/tavlorix/examples", "/srv/bbs/ticarchive/YYYY-MM-DD",
        "systemctl enable --now tavlorix.timer"}},
  };
  for (const SectionCase& c : cases) {
    std::string section = Section(page, c.heading);
    EXPECT_NE(section, "") << "no section " << c.heading << "\n" << page;
    for (const std::string& term : c.terms) {
      EXPECT_NE(section.find(term), std::string::npos) << c.heading << " lacks " << term;
    }
  }
}

}  // namespace
}  // namespace tavlorix
