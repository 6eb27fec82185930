// The shutdown: channels closed, the temporary files deleted, the closing pause.
#ifndef TAVLORIX_STAGES_SHUTDOWN_H_
#define TAVLORIX_STAGES_SHUTDOWN_H_

#include "run/run.h"

namespace tavlorix {

constexpr int kClosingPauseChecks = 5000;

// The normal entry clears the text area first; the empty-run entry leaves
// the empty-run message on the screen.
void Shutdown(Run& run);
void ShutdownEmptyRun(Run& run);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_SHUTDOWN_H_
