// --html: the bulletin as a web page, gathered from the same lines as the
// bulletin while it is written: the header template and the block files in
// <pre>, every area written a section under an <h2> to link to, a table of
// contents at the top, and with --files each area's entries as a table.
// Bytes are CP437, as on the BBS's screen, and become UTF-8; nothing of a
// line can become markup.
#ifndef TAVLORIX_RUN_PAGE_H_
#define TAVLORIX_RUN_PAGE_H_

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "run/file_list.h"

namespace tavlorix {

class Page {
 public:
  // The bulletin begins anew: what was gathered is dropped.
  void Clear();
  // A line of the header template, as written to the bulletin; the first
  // with a letter or digit in it is the page's title too.
  void AddHeaderLine(std::string_view line);
  // An area written: the item that matched (which names its id) and its
  // heading line.
  void AddArea(std::string_view item, std::string_view heading);
  // A line of the block file of the last area added.
  void AddBlockLine(std::string_view line);
  // The entries of the last area added: their rows (AppendEntryRow's),
  // which must stay where they are while the page lives, and the total line.
  void AddEntries(std::string_view rows, std::string_view total);
  // A line after the last area (the total of every area).
  void AddClosingLine(std::string_view line);

  // The HTML5 document, UTF-8.
  std::string Document() const;

 private:
  struct Area {
    std::string id;
    std::string heading;  // as HTML text
    std::string block;    // the block's lines as HTML text, each ended by '\n'
    std::string_view rows;
    std::string total;  // as HTML text; empty without entries
  };
  // A fragment for the id of an area: its item's letters and digits in
  // lower case, other bytes runs of one '-'; made unique on the page.
  std::string IdOf(std::string_view item);

  std::string title_;
  std::string header_;  // the header's lines as HTML text, each ended by '\n'
  bool has_header_ = false;
  std::vector<Area> areas_;
  std::unordered_set<std::string> ids_;
  std::string closing_;
};

// The row of an entry in its area's table, at the end of *rows: name,
// size (blank when unknown), description lines one below the other.
void AppendEntryRow(const FileEntry& entry, std::string* rows);

// bytes as HTML text at the end of *html: every byte read as CP437 (box art,
// accents, the glyphs of control bytes but TAB and LF) in UTF-8, and the
// bytes & < > " as references.
void AppendHtmlText(std::string_view bytes, std::string* html);

}  // namespace tavlorix

#endif  // TAVLORIX_RUN_PAGE_H_
