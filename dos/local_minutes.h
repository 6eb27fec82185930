// The local date and time of file times, to the minute, for a listing of
// many files: most files of a directory were written within a few minutes,
// and asking the C library for each costs more than the rest of its line.
#ifndef TAVLORIX_DOS_LOCAL_MINUTES_H_
#define TAVLORIX_DOS_LOCAL_MINUTES_H_

#include <ctime>

namespace tavlorix {

class LocalMinutes {
 public:
  // The local time of when as localtime_r gives it, in every field from
  // tm_min up (tm_sec and the day of the week or year may be those of
  // another second of the same minute). Valid until the next call.
  const struct tm& Of(std::time_t when);

 private:
  // Every time from first to last is known to lie in the local minute of
  // minute_: localtime_r gave both ends that minute at the same offset from
  // UTC, and no zone changes its offset twice within a minute.
  bool known_ = false;
  std::time_t first_ = 0;
  std::time_t last_ = 0;
  struct tm minute_ = {};
};

}  // namespace tavlorix

#endif  // TAVLORIX_DOS_LOCAL_MINUTES_H_
