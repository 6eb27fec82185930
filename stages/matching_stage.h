// The matching stage: every area item of TICAREA.TXT looked up in the area
// table, and each match's heading line and block file appended to the output.
#ifndef TAVLORIX_STAGES_MATCHING_STAGE_H_
#define TAVLORIX_STAGES_MATCHING_STAGE_H_

#include <memory>
#include <string>
#include <vector>

#include "run/run.h"
#include "stages/area_table.h"

namespace tavlorix {

// What the matching stage keeps for the whole run: the area table, read at the
// first search; the pass after a recovery searches the same table.
struct MatchingState {
  std::unique_ptr<AreaTable> table;
};

// Whether --keep-going skips the block file whose open or read raised error:
// one that is missing or cannot be read, or holds a line longer than a line
// read takes.
bool IsSkippable(const Error& error);

// areas is the sort stage's area array, whose lines TICAREA.TXT holds in the
// same order, for the block files to be read ahead. Ends when TICAREA.TXT is
// used up.
void MatchingStage(Run& run, MatchingState& matching, const std::vector<std::string>& areas);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_MATCHING_STAGE_H_
