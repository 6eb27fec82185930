#include "run/page.h"

#include <array>
#include <cstdint>

namespace tavlorix {
namespace {

// What CP437 shows for the bytes below 0x20 (TAB and LF stay themselves,
// NUL is a blank) and from 0x80 up; 0x7F is the house.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x0009, 0x000A,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHouse = 0x2302;
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// What each byte becomes, made once.
struct HtmlBytes {
  HtmlBytes() {
    for (int b = 0; b < 256; ++b) {
      std::string& text = of[static_cast<std::size_t>(b)];
      if (b < 0x20) {
        AppendUtf8(kLow[static_cast<std::size_t>(b)], &text);
      } else if (b >= 0x80) {
        AppendUtf8(kHigh[static_cast<std::size_t>(b - 0x80)], &text);
      } else if (b == 0x7F) {
        AppendUtf8(kHouse, &text);
      } else {
        text.push_back(static_cast<char>(b));
      }
    }
    of['&'] = "&amp;";
    of['<'] = "&lt;";
    of['>'] = "&gt;";
    of['"'] = "&quot;";
  }
  std::array<std::string, 256> of;
};

const HtmlBytes& Bytes() {
  static const HtmlBytes bytes;
  return bytes;
}

// The bytes that stand for themselves.
bool Plain(unsigned char b) {
  return b >= 0x20 && b < 0x7F && b != '&' && b != '<' && b != '>' && b != '"';
}

std::string HtmlText(std::string_view bytes) {
  std::string html;
  AppendHtmlText(bytes, &html);
  return html;
}

bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A line that says something: not only blanks and box art.
bool Worded(std::string_view line) {
  for (char c : line) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  }
  return false;
}

constexpr std::string_view kStyle =
    "body{font-family:sans-serif}"
    "pre{font-family:monospace}"
    "table{border-collapse:collapse}"
    "th,td{text-align:left;vertical-align:top;padding:0 1em 0 0}"
    ".size{text-align:right;white-space:nowrap}"
    "td.name{white-space:nowrap}";

void AppendPre(std::string_view text, std::string* html) {
  // A line end right after <pre> is not part of its text.
  html->append("<pre>\n");
  html->append(text);
  html->append("</pre>\n");
}

}  // namespace

void AppendHtmlText(std::string_view bytes, std::string* html) {
  const HtmlBytes& table = Bytes();
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t plain = at;
    while (plain < bytes.size() && Plain(static_cast<unsigned char>(bytes[plain]))) ++plain;
    html->append(bytes.substr(at, plain - at));
    if (plain == bytes.size()) break;
    html->append(table.of[static_cast<unsigned char>(bytes[plain])]);
    at = plain + 1;
  }
}

void AppendEntryRow(const FileEntry& entry, std::string* rows) {
  rows->append("<tr><td class=\"name\">");
  AppendHtmlText(entry.name, rows);
  rows->append("</td><td class=\"size\">");
  if (entry.size) rows->append(std::to_string(*entry.size));
  rows->append("</td><td>");
  std::string_view lines = entry.description;
  for (bool first = true; !lines.empty(); first = false) {
    std::size_t end = lines.find('\n');
    if (!first) rows->append("<br>");
    AppendHtmlText(lines.substr(0, end), rows);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }
  rows->append("</td></tr>\n");
}

void Page::Clear() {
  title_.clear();
  header_.clear();
  has_header_ = false;
  areas_.clear();
  ids_.clear();
  closing_.clear();
}

void Page::AddHeaderLine(std::string_view line) {
  if (title_.empty() && Worded(line)) {
    std::size_t first = line.find_first_not_of(" \t");
    std::size_t last = line.find_last_not_of(" \t");
    title_ = HtmlText(line.substr(first, last - first + 1));
  }
  AppendHtmlText(line, &header_);
  header_.push_back('\n');
  has_header_ = true;
}

void Page::AddArea(std::string_view item, std::string_view heading) {
  Area area;
  area.id = IdOf(item);
  // An empty <h2> or link is no heading: the item, or the id, stands in.
  std::string_view shown = !Blank(heading) ? heading : !Blank(item) ? item : area.id;
  area.heading = HtmlText(shown);
  areas_.push_back(std::move(area));
}

void Page::AddBlockLine(std::string_view line) {
  if (areas_.empty()) return;
  AppendHtmlText(line, &areas_.back().block);
  areas_.back().block.push_back('\n');
}

void Page::AddEntries(std::string_view rows, std::string_view total) {
  if (areas_.empty()) return;
  areas_.back().rows = rows;
  areas_.back().total = HtmlText(total);
}

void Page::AddClosingLine(std::string_view line) {
  AppendHtmlText(line, &closing_);
  closing_.push_back('\n');
}

std::string Page::IdOf(std::string_view item) {
  std::string id;
  for (char c : item) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (kept) {
      id.push_back(c);
    } else if (!id.empty() && id.back() != '-') {
      id.push_back('-');
    }
  }
  while (!id.empty() && id.back() == '-') id.pop_back();
  if (id.empty()) id = "area";
  // Only letters may begin it, and "contents" is the table of contents.
  if (id[0] < 'a' || id == "contents") id = "area-" + id;
  std::string unique = id;
  for (int n = 2; !ids_.insert(unique).second; ++n) unique = id + "-" + std::to_string(n);
  return unique;
}

std::string Page::Document() const {
  std::size_t capacity = header_.size() + closing_.size() + 1024;
  for (const Area& area : areas_) {
    capacity += 2 * area.heading.size() + area.block.size() + area.rows.size() + 256;
  }
  std::string html;
  html.reserve(capacity);
  html.append("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
  html.append(title_.empty() ? "NEW FILES" : title_);
  html.append("</title>\n<style>");
  html.append(kStyle);
  html.append("</style>\n</head>\n<body>\n");
  if (has_header_) AppendPre(header_, &html);
  if (!areas_.empty()) {
    html.append("<nav id=\"contents\">\n<ul>\n");
    for (const Area& area : areas_) {
      html.append("<li><a href=\"#" + area.id + "\">" + area.heading + "</a></li>\n");
    }
    html.append("</ul>\n</nav>\n");
  }
  for (const Area& area : areas_) {
    html.append("<section>\n<h2 id=\"" + area.id + "\">" + area.heading + "</h2>\n");
    if (!area.block.empty()) AppendPre(area.block, &html);
    if (!area.total.empty()) {
      html.append(
          "<table>\n<thead><tr><th>NAME</th><th class=\"size\">SIZE</th><th>DESCRIPTION</th>"
          "</tr></thead>\n<tbody>\n");
      html.append(area.rows);
      html.append("</tbody>\n<tfoot><tr><td colspan=\"3\">" + area.total +
                  "</td></tr></tfoot>\n</table>\n");
    }
    html.append("</section>\n");
  }
  if (!closing_.empty()) AppendPre(closing_, &html);
  html.append("</body>\n</html>\n");
  return html;
}

}  // namespace tavlorix
