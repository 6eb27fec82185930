// The sort stage: count, read, sort and write the area list, then copy it to
// TICAREA.TXT without repeated and empty lines. It arms the run's recovery.
#ifndef TAVLORIX_STAGES_SORT_STAGE_H_
#define TAVLORIX_STAGES_SORT_STAGE_H_

#include <string>
#include <vector>

#include "common/text.h"
#include "run/run.h"

namespace tavlorix {

// What the sort stage keeps for the whole run: a recovery enters it again
// after the count or after the read, and the matching stage reads the array.
struct SortState {
  std::int16_t area_count = 0;
  bool area_count_set = false;     // the count step has returned
  std::vector<std::string> areas;  // entry i of the area array is areas[i - 1]
  TextStore text_store;            // charged with the entries of the area array
};

// Clears the text area, closes channels 1 and 2 and counts TICAREA.DAT (the
// count arms the after-count point).
void SortStage(Run& run, SortState& sort);
// From the after-count point: the array and the read step (which arms the
// after-read point).
void SortFromAfterCount(Run& run, SortState& sort);
// From the after-read point: sort, write and de-duplication, which starts from
// an empty previous line every time it runs; leaves TICAREA.DAT open on
// channel 1 and TICAREA.TXT on channel 2.
void SortFromAfterRead(Run& run, SortState& sort);

}  // namespace tavlorix

#endif  // TAVLORIX_STAGES_SORT_STAGE_H_
