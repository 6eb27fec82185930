// --html: the bulletin as a web page, beside the bulletin and from the same
// text, checked by Debian's tidy and read back by headless Chromium.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "testing/host_tools.h"
#include "tests/harness.h"

namespace tavlorix {
namespace {

// Four areas arrive, three of them in the table (GAMMA with an empty block),
// with four files; a description tries to be markup.
struct Bbs {
  Bbs() {
    WriteConfig(dir, "IN", "NEWS.TXT");
    dir.Write("TAVLORIX.DAT",
              Lines({"AREA ALPHA,Alpha <files> & more,A.BLK", "AREA BETA,Beta files,B.BLK",
                     "AREA GAMMA,Gamma files,G.BLK"}));
    dir.Write("QLEPHEAD.DAT",
              Lines({"\xC9\xCD\xCD\xBB", "\xBA<b>New files</b>\xBA", "\xC8\xCD\xCD\xBC"}));
    dir.Write("A.BLK", Lines({"  Alpha: caf\x82 \"au lait\"", "  \xB0\xB1\xB2"}));
    dir.Write("B.BLK", Lines({"  Beta"}));
    dir.Write("G.BLK", "");
    Tic("A1", "ALPHA", "alpha1.zip", "120",
        {"Ldesc <script>alert(1)</script>", "Ldesc second & last"});
    Tic("A2", "ALPHA", "alpha2.zip", "", {"Desc no size"});
    Tic("B1", "BETA", "beta.zip", "7", {"Desc beta"});
    Tic("G1", "GAMMA", "gamma.zip", "1", {});
    Tic("D1", "DELTA", "delta.zip", "1", {"Desc not in the table"});
    dir.MakeDirectory("www");
  }
  void Tic(const std::string& name, const std::string& area, const std::string& file,
           const std::string& size, const std::vector<std::string>& desc) {
    std::vector<std::string> lines = {"Area " + area, "File " + file};
    if (!size.empty()) lines.push_back("Size " + size);
    lines.insert(lines.end(), desc.begin(), desc.end());
    dir.Write("IN/" + name + ".TIC", Lines(lines));
  }
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  Scratch dir;
};

constexpr int kAreasWritten = 3;
constexpr int kEntriesWritten = 4;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The bulletin of the same run without --html.
std::string PlainBulletin(const std::vector<std::string>& args) {
  Bbs plain;
  Result r = plain.dir.RunWith(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return plain.dir.Read("NEWS.TXT");
}

TEST(HtmlTest, ThePageComesBesideTheSameBulletin) {
  Bbs s;
  Result r = s.dir.RunWith({"--files", "--html=www/news.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), PlainBulletin({"--files"}));
  EXPECT_EQ(s.dir.Names("www"), std::vector<std::string>{"news.html"}) << "no copy left aside";
  std::string page = s.dir.Read("www/news.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("╔══╗\n║&lt;B&gt;NEW FILES&lt;/B&gt;║\n╚══╝"), std::string::npos) << page;
  EXPECT_NE(page.find("CAFé &quot;AU LAIT&quot;\n  ░▒▓"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt;"), std::string::npos) << page;
  EXPECT_EQ(page.find("<SCRIPT"), std::string::npos);
  EXPECT_EQ(Count(page, "<h2 id="), static_cast<std::size_t>(kAreasWritten));
  EXPECT_EQ(Count(page, "<tr><td class=\"name\">"), static_cast<std::size_t>(kEntriesWritten));
  EXPECT_NE(page.find("<a href=\"#area-alpha\">ALPHA &lt;FILES&gt; &amp; MORE</a>"),
            std::string::npos);
}

TEST(HtmlTest, ReportNamesThePage) {
  Bbs s;
  Result r = s.dir.RunWith({"--report", "--html=www/news.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string line = "tavlorix: report: page: www/news.html (" +
                     std::to_string(s.dir.Read("www/news.html").size()) + " bytes)\n";
  EXPECT_TRUE(r.err.ends_with(line)) << r.err;
}

TEST(HtmlTest, WithoutFilesThePageHasNoTables) {
  Bbs s;
  Result r = s.dir.RunWith({"--html=www/news.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), PlainBulletin({}));
  std::string page = s.dir.Read("www/news.html");
  EXPECT_EQ(Count(page, "<h2 id="), static_cast<std::size_t>(kAreasWritten));
  EXPECT_EQ(Count(page, "<table>"), 0u);
}

// The page's dates are the bulletin's.
TEST(HtmlTest, ExpandPutsTheSameDatesIntoThePage) {
  Bbs s;
  s.dir.Write("B.BLK", Lines({"  Beta of @date@"}));
  Result r = s.dir.RunWith({"--expand", "--html=www/news.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string bulletin = s.dir.Read("NEWS.TXT");
  std::size_t at = bulletin.find("BETA OF ");
  ASSERT_NE(at, std::string::npos) << bulletin;
  std::string line = bulletin.substr(at, bulletin.find('\r', at) - at);
  EXPECT_EQ(line.find('@'), std::string::npos);
  EXPECT_NE(s.dir.Read("www/news.html").find(line + "\n"), std::string::npos);
}

TEST(HtmlTest, TidyFindsNothingToSay) {
  if (!Have("tidy")) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
  Bbs s;
  ASSERT_EQ(s.dir.RunWith({"--files", "--html=www/news.html"}).status, 0);
  std::string command = "tidy -q -e '" + s.Path("www/news.html") + "' 2>'" + s.Path("TIDY") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << s.dir.Read("TIDY");
  EXPECT_EQ(s.dir.Read("TIDY"), "");
}

TEST(HtmlTest, ChromiumFindsASectionPerAreaAndARowPerEntry) {
  if (!Have("chromium")) {
    GTEST_SKIP() << "chromium is not installed (Debian package chromium; make test installs it "
                    "where apt-get can be used)";
  }
  // A chromium that is only a stand-in for another package (a snap) may not
  // run at all.
  if (std::system("timeout 60 chromium --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "chromium is installed but does not run here (chromium --version fails)";
  }
  Bbs s;
  ASSERT_EQ(s.dir.RunWith({"--files", "--html=www/news.html"}).status, 0);
  // Its profile and everything else it writes stay in the scratch directory.
  auto dump = [&](bool sandbox) {
    std::string command = "HOME='" + s.Path("") +
                          "' timeout 120 chromium --headless --disable-gpu " +
                          (sandbox ? "" : "--no-sandbox ") + "--user-data-dir='" +
                          s.Path("profile") + "' --dump-dom 'file://" + s.Path("www/news.html") +
                          "' >'" + s.Path("DOM") + "' 2>'" + s.Path("LOG") + "'";
    return std::system(command.c_str()) == 0;
  };
  // Root has no sandbox; nor has a user where the host gives it no user
  // namespaces (a container), which Chromium says.
  bool dumped = dump(geteuid() != 0);
  if (!dumped && s.dir.Read("LOG").find("sandbox") != std::string::npos) dumped = dump(false);
  ASSERT_TRUE(dumped) << s.dir.Read("LOG");
  std::string dom = s.dir.Read("DOM");
  EXPECT_EQ(Count(dom, "<section>"), static_cast<std::size_t>(kAreasWritten)) << dom;
  EXPECT_EQ(Count(dom, "<h2 id=\"area-"), static_cast<std::size_t>(kAreasWritten)) << dom;
  EXPECT_EQ(Count(dom, "<tr><td class=\"name\">"), static_cast<std::size_t>(kEntriesWritten))
      << dom;
  EXPECT_EQ(Count(dom, "<li><a href=\"#area-"), static_cast<std::size_t>(kAreasWritten)) << dom;
  EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
  EXPECT_NE(dom.find("╔══╗"), std::string::npos) << dom;
}

// The page fails after the bulletin is in place: exit status 4, and the
// bulletin is the one the run without --html writes.
TEST(HtmlTest, AFailedPageLeavesTheBulletinCommittedAndExitsWithFour) {
  Bbs s;
  Result r = s.dir.RunWith({"--files", "--html=nowhere/news.html"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err,
            "tavlorix: writing the page nowhere/news.html: No such file or directory; the "
            "bulletin is in place\n");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), PlainBulletin({"--files"}));
}

// A page named as the bulletin (or a link to it) would replace it: refused.
TEST(HtmlTest, APageThatIsTheBulletinIsRefused) {
  Bbs s;
  Result r = s.dir.RunWith({"--html=./NEWS.TXT"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(
      r.err,
      "tavlorix: writing the page ./NEWS.TXT: that is the bulletin itself; the bulletin is in "
      "place\n");
  EXPECT_EQ(s.dir.Read("NEWS.TXT"), PlainBulletin({}));
}

TEST(HtmlTest, ASkippedBlockAndAFailedPageAreBothNamed) {
  Bbs s;
  std::remove(s.Path("B.BLK").c_str());
  Result r = s.dir.RunWith({"-k", "--html=www"});
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("tavlorix: warning: copying the block file of AREA BETA"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tavlorix: writing the page www: "), std::string::npos) << r.err;
}

TEST(HtmlTest, AnEmptyWeekLeavesLastWeeksPage) {
  Bbs s;
  for (const char* tic : {"A1", "A2", "B1", "G1", "D1"}) {
    std::remove(s.Path(std::string("IN/") + tic + ".TIC").c_str());
  }
  s.dir.Write("www/news.html", "last week\n");
  Result r = s.dir.RunWith({"--html=www/news.html"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(s.dir.Read("www/news.html"), "last week\n");
  EXPECT_EQ(s.dir.Names("www"), std::vector<std::string>{"news.html"});
}

TEST(HtmlTest, WithoutItNothingElseIsWritten) {
  Bbs s;
  s.dir.Write("NEWS.TXT", "last week\r\n");
  std::vector<std::string> before = s.dir.Names();
  ASSERT_EQ(s.dir.RunWith({"--files"}).status, 0);
  EXPECT_EQ(s.dir.Names(), before);
  EXPECT_TRUE(s.dir.Names("www").empty());
}

}  // namespace
}  // namespace tavlorix
