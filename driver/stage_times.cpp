#include "driver/stage_times.h"

#ifdef TAVLORIX_STAGE_TIMES

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavlorix {
namespace {

struct StageTotal {
  const char* name;
  double wall_ms;
  double cpu_ms;
  long faults;
  long waits;
  int times;
};

// A run has a dozen stages; room for a few more names does no harm.
constexpr int kMaxStages = 32;
StageTotal totals[kMaxStages];
int stage_count = 0;
// The thread's processor time and counts before its first stage (the
// command line, the host set up), whose wall-clock is not known here.
timespec first_cpu;
long first_faults;
long first_waits;
// The end of the last stage timed: what follows it up to the exit is
// reported as the process's end.
timespec last_wall;
timespec last_cpu;
long last_faults;
long last_waits;

double Milliseconds(const timespec& from, const timespec& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
         static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e6;
}

void ThreadCounts(long& faults, long& waits) {
  rusage usage = {};
  getrusage(RUSAGE_THREAD, &usage);
  faults = usage.ru_minflt;
  waits = usage.ru_nvcsw;
}

void Print(const char* name, const char* wall_ms, double cpu_ms, long faults, long waits,
           int times) {
  std::fprintf(stderr, "stage-times\t%s\t%s\t%.3f\t%ld\t%ld\t%d\n", name, wall_ms, cpu_ms, faults,
               waits, times);
}

void Print(const char* name, double wall_ms, double cpu_ms, long faults, long waits, int times) {
  char wall[32];
  std::snprintf(wall, sizeof wall, "%.3f", wall_ms);
  Print(name, wall, cpu_ms, faults, waits, times);
}

// At the exit, on the thread that returned from main: what came before the
// first stage, the stages in their first order, then the time from the last
// stage to here (the page and packet, the report, the host's threads joined).
void PrintTotals() {
  timespec wall;
  timespec cpu;
  clock_gettime(CLOCK_MONOTONIC, &wall);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  long faults;
  long waits;
  ThreadCounts(faults, waits);
  Print("before the stages", "-", Milliseconds({0, 0}, first_cpu), first_faults, first_waits, 1);
  for (int i = 0; i < stage_count; ++i) {
    const StageTotal& total = totals[i];
    Print(total.name, total.wall_ms, total.cpu_ms, total.faults, total.waits, total.times);
  }
  Print("to the exit", Milliseconds(last_wall, wall), Milliseconds(last_cpu, cpu),
        faults - last_faults, waits - last_waits, 1);
}

StageTotal& TotalOf(const char* name) {
  for (int i = 0; i < stage_count; ++i) {
    if (std::strcmp(totals[i].name, name) == 0) return totals[i];
  }
  if (stage_count == 0) std::atexit(PrintTotals);
  if (stage_count == kMaxStages) std::abort();
  totals[stage_count] = {name, 0, 0, 0, 0, 0};
  return totals[stage_count++];
}

}  // namespace

StageTimer::StageTimer(const char* name) : name_(name) {
  ThreadCounts(faults_, waits_);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu_);
  clock_gettime(CLOCK_MONOTONIC, &wall_);
  if (stage_count == 0 && first_cpu.tv_sec == 0 && first_cpu.tv_nsec == 0) {
    first_cpu = cpu_;
    first_faults = faults_;
    first_waits = waits_;
  }
}

StageTimer::~StageTimer() {
  clock_gettime(CLOCK_MONOTONIC, &last_wall);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &last_cpu);
  ThreadCounts(last_faults, last_waits);
  StageTotal& total = TotalOf(name_);
  total.wall_ms += Milliseconds(wall_, last_wall);
  total.cpu_ms += Milliseconds(cpu_, last_cpu);
  total.faults += last_faults - faults_;
  total.waits += last_waits - waits_;
  total.times += 1;
}

}  // namespace tavlorix

#endif  // TAVLORIX_STAGE_TIMES
