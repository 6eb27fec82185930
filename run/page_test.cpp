#include "run/page.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/case_name.h"

namespace tavlorix {
namespace {

struct TextCase {
  const char* name;
  std::string bytes;
  std::string html;
};

class HtmlTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(HtmlTextTest, ShowsTheBytesAsTheBbsScreenDoes) {
  std::string html;
  AppendHtmlText(GetParam().bytes, &html);
  EXPECT_EQ(html, GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, HtmlTextTest,
    ::testing::Values(TextCase{"Plain", "NEW FILES 1-2, 'A'", "NEW FILES 1-2, 'A'"},
                      TextCase{"Markup", "<B>&AMP;\"</B>", "&lt;B&gt;&amp;AMP;&quot;&lt;/B&gt;"},
                      TextCase{"Script", "<SCRIPT>ALERT(1)</SCRIPT>",
                               "&lt;SCRIPT&gt;ALERT(1)&lt;/SCRIPT&gt;"},
                      TextCase{"BoxArt", "\xC9\xCD\xBB\xBA\xC8\xBC", "╔═╗║╚╝"},
                      TextCase{"Shades", "\xB0\xB1\xB2\xDB", "░▒▓█"},
                      TextCase{"Accents", "CAF\x82 \x8E \x9A \xE1", "CAFé Ä Ü ß"},
                      TextCase{"TabAndLfStay", "A\tB\nC", "A\tB\nC"},
                      TextCase{"ControlGlyphs", "\x01\x03\x10\x1B\x7F", "☺♥►←⌂"},
                      TextCase{"NulIsABlank", std::string("A\0B", 3), "A B"},
                      TextCase{"LastByteIsNoBreakSpace", "\xFF", "\u00A0"}),
    CaseName());

FileEntry Entry(std::string_view name, std::optional<std::uint64_t> size,
                std::string_view description) {
  FileEntry entry;
  entry.area = "AREA A";
  entry.key = name;
  entry.name = name;
  entry.size = size;
  entry.description = description;
  return entry;
}

TEST(EntryRowTest, NameSizeAndDescriptionLines) {
  std::string rows;
  AppendEntryRow(Entry("A&B.ZIP", 1234, "FIRST <LINE>\nSECOND\n"), &rows);
  AppendEntryRow(Entry("C.ZIP", std::nullopt, ""), &rows);
  EXPECT_EQ(rows,
            "<tr><td class=\"name\">A&amp;B.ZIP</td><td class=\"size\">1234</td>"
            "<td>FIRST &lt;LINE&gt;<br>SECOND</td></tr>\n"
            "<tr><td class=\"name\">C.ZIP</td><td class=\"size\"></td><td></td></tr>\n");
}

// The number of times part occurs in text.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(PageTest, OneSectionPerAreaWithAnIdOfItsItem) {
  Page page;
  page.AddHeaderLine("===");
  page.AddHeaderLine("  NEW FILES  ");
  page.AddArea("AREA NODEDIFF", "NODELIST DIFFERENCE FILES");
  page.AddBlockLine("  WEEKLY \xCD\xCD");
  page.AddArea("AREA NODEDIFF", "AGAIN");  // one item written twice
  page.AddArea("", "");
  page.AddArea("CONTENTS", "<I>");
  std::string html = page.Document();
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.find("<title>NEW FILES</title>"), std::string::npos);
  EXPECT_NE(html.find("<pre>\n===\n  NEW FILES  \n</pre>"), std::string::npos);
  EXPECT_EQ(Count(html, "<section>"), 4u);
  EXPECT_NE(
      html.find(
          "<h2 id=\"area-nodediff\">NODELIST DIFFERENCE FILES</h2>\n<pre>\n  WEEKLY ══\n</pre>"),
      std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"area-nodediff-2\">AGAIN</h2>"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"area\">area</h2>"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"area-contents\">&lt;I&gt;</h2>"), std::string::npos);
  EXPECT_NE(html.find("<li><a href=\"#area-nodediff-2\">AGAIN</a></li>"), std::string::npos);
  EXPECT_EQ(Count(html, "<pre>"), 2u) << "no <pre> for an empty block";
  EXPECT_EQ(Count(html, "<table>"), 0u) << "no table without entries";
}

TEST(PageTest, EntriesAsATableWithTheirTotal) {
  Page page;
  std::string rows;
  AppendEntryRow(Entry("A.ZIP", 10, "ONE\n"), &rows);
  AppendEntryRow(Entry("B.ZIP", 4, "TWO\n"), &rows);
  page.AddArea("AREA A", "A FILES");
  page.AddEntries(rows, "2 FILES, 14 BYTES");
  std::string html = page.Document();
  EXPECT_EQ(Count(html, "<tbody>\n" + rows + "</tbody>"), 1u);
  EXPECT_NE(html.find("<tfoot><tr><td colspan=\"3\">2 FILES, 14 BYTES</td></tr></tfoot>"),
            std::string::npos);
  EXPECT_EQ(Count(html, "<pre>"), 0u) << "no header, no block";
}

TEST(PageTest, ClearedForABulletinBegunAnew) {
  Page page;
  page.AddHeaderLine("FIRST PASS");
  page.AddArea("AREA A", "A FILES");
  page.Clear();
  page.AddHeaderLine("");
  page.AddArea("AREA A", "A FILES");
  std::string html = page.Document();
  EXPECT_EQ(html.find("FIRST PASS"), std::string::npos);
  EXPECT_NE(html.find("<title>NEW FILES</title>"), std::string::npos);
  EXPECT_NE(html.find("<h2 id=\"area-a\">"), std::string::npos) << "the id is free again";
}

}  // namespace
}  // namespace tavlorix
