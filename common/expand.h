// --expand: a header that knows its week. @DATE@ and @SINCE@ in a line of
// the header template or of a block file (or in an announcement's subject)
// become the dates of the run.
#ifndef TAVLORIX_COMMON_EXPAND_H_
#define TAVLORIX_COMMON_EXPAND_H_

#include <ctime>
#include <string>
#include <string_view>

namespace tavlorix {

struct WeekDates {
  std::string date;   // @DATE@: the run's local date, YYYY-MM-DD
  std::string since;  // @SINCE@: the date of the bulletin replaced, or date when there is none
};

// The dates of a run at now, whose bulletin was last written at since (none
// when there was no bulletin).
WeekDates DatesOf(std::time_t now, const std::time_t* since);

// text with every @DATE@ and @SINCE@, in any letter case, replaced by its
// date; every other byte as it was.
std::string Expand(std::string_view text, const WeekDates& dates);

// Whether text holds a word that Expand replaces.
bool HasDates(std::string_view text);

// The local date of when, YYYY-MM-DD.
std::string LocalDate(std::time_t when);

}  // namespace tavlorix

#endif  // TAVLORIX_COMMON_EXPAND_H_
