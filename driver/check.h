// --check: the setup of the working directory read as a run reads it, and
// every problem that would make a run fail or go wrong, before a week depends
// on it. Nothing is written.
#ifndef TAVLORIX_DRIVER_CHECK_H_
#define TAVLORIX_DRIVER_CHECK_H_

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tavlorix {

// The options of the run being checked for.
struct CheckOptions {
  bool area_keyword = false;  // the area line is the first "Area" line
  bool keep_going = false;    // a block file that cannot be read is skipped
  bool files = false;         // every arrived file listed under its area
  bool write_empty = false;   // a week without TIC files writes the bulletin
};

// An error makes a run fail; a run survives a warning, though it may not do
// what was meant.
enum class Severity { kError, kWarning };

struct Finding {
  std::string file;  // as the run names it
  long line = 1;
  Severity severity = Severity::kError;
  std::string text;  // what is wrong, and what to do
};

// "FILE:LINE: error: TEXT" or "FILE:LINE: warning: TEXT".
std::string FindingLine(const Finding& finding);

// The problems of TAVLORIX.CFG, the working directory, the TIC files of the
// inbound, the bulletin, QLEPHEAD.DAT, TAVLORIX.DAT and every block file it
// names, in that order, which is a run's. Files are opened and read through the
// text-file layer over fs, as a run opens and reads them; nothing is written.
// A block file's problem is an error when an area of the inbound's TIC files
// uses it, else a warning: a run fails only the week such an area arrives;
// with keep_going, one that the run skips is a warning too.
std::vector<Finding> CheckSetup(FileSystem& fs, const CheckOptions& options);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_CHECK_H_
