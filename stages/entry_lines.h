// The lines of the file entries under an area, in columns that hold on an
// 80-column screen: no line passes 79 bytes.
//
//   columns  1-12  the file name; a longer one takes a line of its own
//           14-23  the size in bytes, right-aligned, blank when unknown
//           26-79  the description, wrapped at blanks onto lines that
//                  start at column 26
//
// After an area's entries, one line: "2 FILES, 20351 BYTES", and after the
// last area one for all: "TOTAL: 3 FILES, 20351 BYTES (1 OF UNKNOWN SIZE) IN
// 2 AREAS".
#ifndef TAVLORIX_STAGES_ENTRY_LINES_H_
#define TAVLORIX_STAGES_ENTRY_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "run/file_list.h"

namespace tavlorix {

constexpr std::size_t kNameColumns = 12;
constexpr std::size_t kSizeColumns = 10;
constexpr std::size_t kDescriptionColumn = 26;
constexpr std::size_t kLastColumn = 79;

// The lines of one entry, without trailing blanks, each ended by '\n', at
// the end of *text.
void AppendEntryLines(const FileEntry& entry, std::string* text);

// The entries counted: how many, the sum of the sizes known, and how many
// have no size known.
struct EntryTotal {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t unknown = 0;
};

// The total line of an area's entries.
std::string TotalLine(const EntryTotal& total);

// The line of the entries of every area written, areas of them.
std::string GrandTotalLine(const EntryTotal& total, std::size_t areas);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_ENTRY_LINES_H_
