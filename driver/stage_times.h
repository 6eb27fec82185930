// The time the run's thread spends in each stage, for the benchmark
// (bench/stages.sh): compiled in only with TAVLORIX_STAGE_TIMES (the
// stagetimes preset); the program as shipped holds none of it. Built so,
// the process writes one line a stage to standard error as it ends:
//   stage-times<TAB>NAME<TAB>WALL ms<TAB>CPU ms<TAB>FAULTS<TAB>WAITS<TAB>TIMES
// the wall-clock and the thread's own processor time, its minor page faults
// and its voluntary context switches (sleeps, mostly waits for a worker),
// summed over the times the stage ran (a recovery runs a stage again).
// Called from the run's thread only.
#ifndef TAVLORIX_DRIVER_STAGE_TIMES_H_
#define TAVLORIX_DRIVER_STAGE_TIMES_H_

#include <ctime>

namespace tavlorix {

#ifdef TAVLORIX_STAGE_TIMES

// Times one stage from its construction to its destruction, name being a
// string that lives as long as the process.
class StageTimer {
 public:
  explicit StageTimer(const char* name);
  ~StageTimer();
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  const char* name_;
  timespec wall_;
  timespec cpu_;
  long faults_;
  long waits_;
};

#else

class StageTimer {
 public:
  explicit StageTimer(const char*) {}
};

#endif

}  // namespace tavlorix

#endif  // TAVLORIX_DRIVER_STAGE_TIMES_H_
