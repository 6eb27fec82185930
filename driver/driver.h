// The run driver: the fixed sequence of stages, the one place where a raised
// error is either recovered or reported, and the ends of a run.
#ifndef TAVLORIX_DRIVER_DRIVER_H_
#define TAVLORIX_DRIVER_DRIVER_H_

#include <optional>
#include <string>

#include "run/run.h"
#include "stages/announce_file.h"
#include "stages/matching_stage.h"
#include "stages/sort_stage.h"

namespace tavlorix {

// The exit statuses of a run.
constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1;
constexpr int kExitSkipped = 3;  // done, with block files skipped by --keep-going
// Done, the bulletin in place, but what is made of it for others (the web
// page of --html, the packet of --announce) failed.
constexpr int kExitPublishFailed = 4;
constexpr int kExitSignalBase = 128;

// The stages of a run, in their fixed order, with the two re-entry points of
// the sort stage and the two entries of the shutdown.
enum class Stage {
  kStartup,
  kConfiguration,
  kListingScan,
  kSort,
  kSortAfterCount,
  kSortAfterRead,
  kHeader,
  kMatching,
  kShutdown,
  kEmptyWeekBulletin,  // --write-empty: the bulletin of a week without TIC files
  kShutdownEmpty,
  kEnd,
};

// The stage state that lasts for one run: a recovery goes back into the sort
// with what it held, and the pass after it searches the same area table.
struct StageStates {
  SortState sort;
  MatchingState matching;
};

// Runs the stages from first until the run reaches until. The first numbered
// error from the count step on sends the run back once to the armed point of
// the sort stage; this is the one place where that is decided. Returns the
// error that ends the run early, with its place; a stop request goes on as
// StopRequest.
std::optional<Error> RunStages(Run& run, StageStates& states, Stage first, Stage until);

// Runs the stages from the start-up to the end of the run and returns the exit
// status: 0 after a normal or empty run, 3 after one that skipped a block
// file, 1 after the fatal error report, 128 plus the signal number after a
// stop. The warnings go to standard error once the screen is done with,
// before the failure line; a stop writes none. With an announcement, a run
// that committed its bulletin posts it, and ends with 4, after the warnings
// and the line that says why, when the packet could not be written.
int RunProgram(Run& run, const Announcement* announcement = nullptr);

// Notes in run.warnings the names of the configuration and the block files
// written that reach their host entries only through generated aliases.
void NoteAliases(Run& run);

// The warnings of a run, each line ended by LF: the names that reach their
// entries only through aliases; at most kShownUnkeyed TIC
// file lines, then one that counts the rest; then the block files skipped,
// each named as the failure line would name it.
std::string WarningText(const Run& run);

// The line of the fatal error report, between its two CR LF.
std::string ReportLine(const Error& error);

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_DRIVER_H_
