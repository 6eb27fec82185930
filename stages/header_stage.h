// The header stage: the output file begins with the upper-cased header
// template, and TICAREA.TXT is opened for the matching stage.
#ifndef TAVLORIX_STAGES_HEADER_STAGE_H_
#define TAVLORIX_STAGES_HEADER_STAGE_H_

#include "run/run.h"

namespace tavlorix {

void HeaderStage(Run& run);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_HEADER_STAGE_H_
