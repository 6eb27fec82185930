// The start-up: the title banner and the screen layout every later message uses.
#ifndef TAVLORIX_STAGES_STARTUP_H_
#define TAVLORIX_STAGES_STARTUP_H_

#include <array>
#include <string>

#include "run/run.h"

namespace tavlorix {

// The eight banner rows in code page 437, each ending at its last non-blank.
const std::array<std::string, 8>& BannerRows();

void Startup(Run& run);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_STARTUP_H_
