#include "dos/dir_listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace tavlorix {
namespace {

// n with a comma between every three digits, by way of its decimal text.
std::string WithCommas(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

// The line of entry as printf writes it from localtime_r's fields.
std::string PrintfLine(const DirEntry& entry) {
  struct tm local = {};
  localtime_r(&entry.modified, &local);
  std::string size = entry.directory ? "<DIR>        " : WithCommas(entry.size);
  std::string base(entry.name.base());
  std::string ext(entry.name.ext());
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char line[160];
  std::snprintf(line, sizeof line, "%-8s %-3s%14s %02d-%02d-%02d  %2d:%02d%c\r\n", base.c_str(),
                ext.c_str(), size.c_str(), local.tm_mon + 1, local.tm_mday, local.tm_year % 100,
                hour, local.tm_min, local.tm_hour < 12 ? 'a' : 'p');
  return line;
}

// Entries one after the other as a listing takes them: times that stay in
// one minute, move to the next and come back, noon and midnight, the first
// and last second of a minute; sizes at every comma and wider than the
// column; directories, full and short names.
std::vector<DirEntry> Entries() {
  const std::time_t day = 1735689600;  // a midnight in UTC; the zone moves it alike on both sides
  const std::vector<std::time_t> times = {day,
                                          day + 59,
                                          day + 60,
                                          day + 61,
                                          day + 30,
                                          day + 3600 * 12,
                                          day + 43199,
                                          day + 43200,
                                          day + 86399,
                                          day + 86400,
                                          day + 86400 * 400,
                                          0,
                                          day - 1,
                                          day + 125,
                                          day + 125,
                                          day + 3600,
                                          day + 3600 * 13,
                                          day + 60 * 59,
                                          2147483647,
                                          4102444800,
                                          -3000000000,
                                          day + 7,
                                          day + 60 * 60 * 24 * 200 + 17};
  const std::vector<std::uint64_t> sizes = {
      0,         1, 999, 1000, 999999, 1000000, 1234567, 99999999999, 100000000000, 999999999999999,
      UINT64_MAX};
  const std::vector<ShortName> names = {ShortName{".", ""},         ShortName{"..", ""},
                                        ShortName{"ABC", "TIC"},    ShortName{"ABCDEFGH", "TXT"},
                                        ShortName{"NODELI~1", "Z"}, ShortName{"README", ""},
                                        ShortName{"A", "B~1"}};
  std::vector<DirEntry> entries;
  for (std::size_t i = 0; i < times.size() * 3; ++i) {
    DirEntry entry;
    entry.name = names[i % names.size()];
    entry.directory = i % 5 == 0;
    entry.size = entry.directory ? 0 : sizes[i % sizes.size()];
    entry.modified = times[i % times.size()];
    entries.push_back(entry);
  }
  return entries;
}

TEST(ListingLines, EveryLineIsWhatPrintfWritesOfItsFields) {
  ListingLines lines;
  for (const DirEntry& entry : Entries()) {
    char line[ListingLines::kMostSize];
    char* end = lines.Put(line, entry);
    EXPECT_EQ(std::string(line, end), PrintfLine(entry)) << entry.modified << " " << entry.size;
  }
}

}  // namespace
}  // namespace tavlorix
