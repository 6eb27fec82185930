// The sort stage: count, read, sort and write the area list, then copy it to
// TICAREA.TXT without repeated and empty lines. It arms the run's recovery.
#ifndef TAVLORIX_AREAS_SORT_STAGE_H_
#define TAVLORIX_AREAS_SORT_STAGE_H_

#include <string>
#include <vector>

#include "driver/run.h"

namespace tavlorix {

// Clears the text area, closes channels 1 and 2 and counts TICAREA.DAT (the
// count arms the after-count point); returns kSortAfterCount.
Stage SortStage(Run& run);
// From the after-count point: the array and the read step (which arms the
// after-read point); returns kSortAfterRead.
Stage SortFromAfterCount(Run& run);
// From the after-read point: sort, write and de-duplication, which starts from
// an empty previous line every time it runs; leaves TICAREA.DAT open on
// channel 1 and TICAREA.TXT on channel 2; returns kHeader.
Stage SortFromAfterRead(Run& run);

}  // namespace tavlorix

#endif  // TAVLORIX_AREAS_SORT_STAGE_H_
