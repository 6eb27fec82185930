#include "dos/dir_listing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/text.h"

namespace tavlorix {

namespace {

constexpr std::string_view kBlanks = " \t";
// The columns of the size (or <DIR>), right-aligned.
constexpr std::size_t kSizeWidth = 14;

}  // namespace

std::string TrimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

std::optional<DirCommand> ParseListingCommand(std::string_view command) {
  std::size_t start = command.find_first_not_of(kBlanks);
  std::string_view rest = command.substr(start == std::string_view::npos ? command.size() : start);
  if (rest.size() < 3 || Upper(rest.substr(0, 3)) != "DIR") return std::nullopt;
  rest.remove_prefix(3);
  if (!rest.empty() && kBlanks.find(rest[0]) == std::string_view::npos && rest[0] != '>') {
    return std::nullopt;
  }
  if (rest.find_first_of("<|") != std::string_view::npos) return std::nullopt;
  std::size_t arrow = rest.find('>');
  DirCommand parsed{TrimBlanks(rest.substr(0, arrow)), std::nullopt};
  if (arrow == std::string_view::npos) return parsed;
  std::string target = TrimBlanks(rest.substr(arrow + 1));
  if (target.empty() || target.find('>') != std::string::npos) return std::nullopt;
  parsed.target = std::move(target);
  return parsed;
}

namespace {

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// n with a comma between every three digits, written to end before last;
// returns where it begins.
char* PutThousandsBefore(char* last, std::uint64_t n) {
  char* first = last;
  for (int i = 0; i == 0 || n > 0; ++i, n /= 10) {
    if (i > 0 && i % 3 == 0) *--first = ',';
    *--first = static_cast<char>('0' + n % 10);
  }
  return first;
}

std::string Thousands(std::uint64_t n) {
  char digits[32];
  return std::string(PutThousandsBefore(digits + sizeof digits, n), digits + sizeof digits);
}

// Two digits of a number from 0 to 99, the first a blank or '0' below 10.
char* PutTwoDigits(char* out, int n, char fill) {
  *out++ = n < 10 ? fill : static_cast<char>('0' + n / 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

// "mm-dd-yy  hh:mmx" of a local time, the hour from 1 to 12, x 'a' or 'p';
// room for 48 bytes. Made by hand: a listing of a large directory formats
// thousands of these.
char* PutDateAndTime(char* out, const struct tm& local) {
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  int year = local.tm_year % 100;
  char half = local.tm_hour < 12 ? 'a' : 'p';
  if (year < 0) {  // before 1900: as printf shows a negative number
    int n = std::snprintf(out, 48, "%02d-%02d-%02d  %2d:%02d%c", local.tm_mon + 1, local.tm_mday,
                          year, hour, local.tm_min, half);
    return out + n;
  }
  out = PutTwoDigits(out, local.tm_mon + 1, '0');
  *out++ = '-';
  out = PutTwoDigits(out, local.tm_mday, '0');
  *out++ = '-';
  out = PutTwoDigits(out, year, '0');
  *out++ = ' ';
  *out++ = ' ';
  out = PutTwoDigits(out, hour, ' ');
  *out++ = ':';
  out = PutTwoDigits(out, local.tm_min, '0');
  *out++ = half;
  return out;
}

bool SameMinute(const struct tm& a, const struct tm& b) {
  return a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
         a.tm_mon == b.tm_mon && a.tm_year == b.tm_year;
}

}  // namespace

std::string ListingHeading(std::string_view shown) {
  return " Volume in drive C has no label\r\n"
         " Volume Serial Number is 0000-0000\r\n"
         " Directory of " +
         std::string(shown) + "\r\n\r\n";
}

// The name fields, then the size (or <DIR>) right-aligned in 14 columns, the
// date and time. The fields are filled with blanks first, then written.
char* ListingLines::Put(char* out, const DirEntry& entry) {
  std::string_view base = entry.name.base();
  std::string_view ext = entry.name.ext();
  std::memset(out, ' ', 8 + 1 + 3 + kSizeWidth);
  std::memcpy(out, base.data(), base.size());
  std::memcpy(out + 9, ext.data(), ext.size());
  out += 8 + 1 + 3;
  if (entry.directory) {
    std::memcpy(out + 1, "<DIR>", 5);
    out += kSizeWidth;
  } else {
    char digits[32];
    char* last = digits + sizeof digits;
    char* first = PutThousandsBefore(last, entry.size);
    std::size_t size = static_cast<std::size_t>(last - first);
    if (size < kSizeWidth) out += kSizeWidth - size;
    out = std::copy(first, last, out);
  }
  *out++ = ' ';
  const struct tm& local = minutes_.Of(entry.modified);
  if (time_size_ == 0 || !SameMinute(local, time_shown_)) {
    time_size_ = static_cast<std::size_t>(PutDateAndTime(time_text_, local) - time_text_);
    time_shown_ = local;
  }
  out = std::copy(time_text_, time_text_ + time_size_, out);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// The count ends in column 9 and no total line has a blank there.
std::string ListingTotals(std::size_t count, std::uint64_t bytes, std::uint64_t free_bytes) {
  return PadLeft(std::to_string(count), 9) + " file(s)" + PadLeft(Thousands(bytes), 15) +
         " bytes\r\n" + PadLeft(Thousands(free_bytes), 32) + " bytes free\r\n";
}

}  // namespace tavlorix
