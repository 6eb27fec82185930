// The listing scan: the area line of every TIC file the listing names, upper-
// cased, into the area list TICAREA.DAT.
#ifndef TAVLORIX_STAGES_LISTING_SCAN_H_
#define TAVLORIX_STAGES_LISTING_SCAN_H_

#include <string_view>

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
// Whether the line, upper-cased, begins with "AREA" and a blank or TAB.
bool BeginsWithArea(std::string_view line);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_LISTING_SCAN_H_
