#include "dos/local_minutes.h"

#include <cstdint>

namespace tavlorix {

namespace {

bool SameMinute(const struct tm& a, const struct tm& b) {
  return a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
         a.tm_mon == b.tm_mon && a.tm_year == b.tm_year && a.tm_gmtoff == b.tm_gmtoff;
}

}  // namespace

// A time outside the span known is asked for; when it shows the same minute
// at the same offset and the span stays within a minute, the span grows to it.
const struct tm& LocalMinutes::Of(std::time_t when) {
  if (known_ && first_ <= when && when <= last_) return minute_;
  struct tm local = {};
  localtime_r(&when, &local);
  std::time_t first = known_ && when > first_ ? first_ : when;
  std::time_t last = known_ && when < last_ ? last_ : when;
  if (known_ && SameMinute(local, minute_) &&
      static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first) < 60) {
    first_ = first;
    last_ = last;
    return minute_;
  }
  known_ = true;
  first_ = when;
  last_ = when;
  minute_ = local;
  return minute_;
}

}  // namespace tavlorix
