#include "common/expand.h"

#include <cstdio>

#include "common/text.h"

namespace tavlorix {
namespace {

constexpr std::string_view kDate = "@DATE@";
constexpr std::string_view kSince = "@SINCE@";

// Whether text holds word at at, in any letter case.
bool WordAt(std::string_view text, std::size_t at, std::string_view word) {
  return text.size() - at >= word.size() && Upper(text.substr(at, word.size())) == word;
}

}  // namespace

WeekDates DatesOf(std::time_t now, const std::time_t* since) {
  WeekDates dates;
  dates.date = LocalDate(now);
  dates.since = since != nullptr ? LocalDate(*since) : dates.date;
  return dates;
}

std::string Expand(std::string_view text, const WeekDates& dates) {
  std::string expanded;
  expanded.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t mark = text.find('@'); mark != std::string_view::npos;
       mark = text.find('@', at)) {
    expanded.append(text.substr(at, mark - at));
    if (WordAt(text, mark, kDate)) {
      expanded.append(dates.date);
      at = mark + kDate.size();
    } else if (WordAt(text, mark, kSince)) {
      expanded.append(dates.since);
      at = mark + kSince.size();
    } else {
      expanded.push_back('@');
      at = mark + 1;
    }
  }
  expanded.append(text.substr(at));
  return expanded;
}

bool HasDates(std::string_view text) {
  for (std::size_t mark = text.find('@'); mark != std::string_view::npos;
       mark = text.find('@', mark + 1)) {
    if (WordAt(text, mark, kDate) || WordAt(text, mark, kSince)) return true;
  }
  return false;
}

std::string LocalDate(std::time_t when) {
  struct tm local = {};
  if (::localtime_r(&when, &local) == nullptr) return "0000-00-00";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

}  // namespace tavlorix
