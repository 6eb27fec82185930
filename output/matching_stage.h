// The matching stage: every area item of TICAREA.TXT looked up in the area
// table, and each match's heading line and block file appended to the output.
#ifndef TAVLORIX_OUTPUT_MATCHING_STAGE_H_
#define TAVLORIX_OUTPUT_MATCHING_STAGE_H_

#include "driver/run.h"

namespace tavlorix {

// Returns kShutdown when TICAREA.TXT is used up.
Stage MatchingStage(Run& run);

}  // namespace tavlorix

#endif  // TAVLORIX_OUTPUT_MATCHING_STAGE_H_
