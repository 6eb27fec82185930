// The listing scan: the area line of every TIC file the listing names, upper-
// cased, into the area list TICAREA.DAT.
#ifndef TAVLORIX_STAGES_LISTING_SCAN_H_
#define TAVLORIX_STAGES_LISTING_SCAN_H_

#include <string>
#include <string_view>

#include "common/error.h"
#include "run/run.h"

namespace tavlorix {

// Whether the listing names a TIC file; without one the empty-run message is
// shown.
bool ListingScan(Run& run);

// Whether a listing line is a TIC entry: characters 9 to 12 are " TIC".
bool IsTicEntry(std::string_view line);

// Whether a TIC file's area line, read without --area-keyword, can match a
// key of the usual form: upper-cased it begins with "AREA" and a blank or
// TAB, and it holds no control byte (a file with LF line ends reads as one
// line).
bool IsUsualAreaLine(std::string_view line);
// Whether --keep-going with --area-keyword skips a TIC file that fails so:
// what keeps it from being read where a transfer was left half done (gone
// since the listing, no line in it, no permission, a directory, a lock of
// the process still writing it, a read error, a line too long).
bool IsSkippableTic(const Error& error);

// Whether the line, upper-cased, begins with "AREA" and a blank or TAB.
bool BeginsWithArea(std::string_view line);

// The area line that --area-keyword takes from a line that BeginsWithArea:
// the keyword, one blank, and the value without the blanks and TABs at its
// ends, so that "Area ART " and "Area\tART" are the area line "Area ART".
void TrimKeywordAreaLine(std::string* line);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_LISTING_SCAN_H_
