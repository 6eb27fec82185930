// The header stage: the output file begins with the upper-cased header
// template, and TICAREA.TXT is opened for the matching stage.
#ifndef TAVLORIX_STAGES_HEADER_STAGE_H_
#define TAVLORIX_STAGES_HEADER_STAGE_H_

#include "run/run.h"

namespace tavlorix {

void HeaderStage(Run& run);

// --write-empty, in a week without TIC files: the output file holds the
// upper-cased header template and then kNothingNew. Made with the header
// stage's steps; the shutdown's close of channel 1 completes it.
void EmptyWeekBulletin(Run& run);

inline constexpr const char* kNothingNew = "NO NEW FILES THIS WEEK.";

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_HEADER_STAGE_H_
