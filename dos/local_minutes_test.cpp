#include "dos/local_minutes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "testing/case_name.h"

namespace tavlorix {
namespace {

// Sets TZ for the life of the object and puts back what was there.
class ZoneSetting {
 public:
  explicit ZoneSetting(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneSetting() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneSetting(const ZoneSetting&) = delete;
  ZoneSetting& operator=(const ZoneSetting&) = delete;

 private:
  std::optional<std::string> old_;
};

// The fields a listing shows, as localtime_r gives them.
std::string Minute(const struct tm& local) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

std::string Fresh(std::time_t when) {
  struct tm local = {};
  localtime_r(&when, &local);
  return Minute(local);
}

struct ZoneCase {
  const char* name;
  const char* zone;
  // Changes of the offset, as UTC times: the local minute they fall in is
  // cut in two.
  std::vector<std::time_t> changes;
};

class LocalMinutesTest : public testing::TestWithParam<ZoneCase> {};

// Times that step over every change, forwards, backwards and to and fro, each
// in the minute that localtime_r gives it.
TEST_P(LocalMinutesTest, EveryTimeLiesInTheMinuteTheLibraryGives) {
  ZoneSetting zone(GetParam().zone);
  std::vector<std::time_t> times;
  for (std::time_t change : GetParam().changes) {
    struct tm before = {};
    struct tm after = {};
    std::time_t last = change - 1;
    localtime_r(&last, &before);
    localtime_r(&change, &after);
    ASSERT_NE(before.tm_gmtoff, after.tm_gmtoff) << "no change at " << change;
    for (std::time_t t = change - 185; t <= change + 185; t += 7) times.push_back(t);
    for (std::time_t t = change + 185; t >= change - 185; t -= 5) times.push_back(t);
    for (int i = 0; i < 40; ++i) times.push_back(change + (i % 2 == 0 ? -i : i));
  }
  LocalMinutes minutes;
  for (std::time_t when : times) {
    ASSERT_EQ(Minute(minutes.Of(when)), Fresh(when)) << "at " << when;
  }
}

// 2024-03-31 and 2024-10-27, the last Sundays of March and October, at
// 01:00 UTC.
constexpr std::time_t kSpring = 1711846800;
constexpr std::time_t kAutumn = 1729990800;

INSTANTIATE_TEST_SUITE_P(Zones, LocalMinutesTest,
                         testing::Values(
                             // Changes in the middle of a minute, half of it on either side:
                             // 02:00:30 standard time (01:00:30 UTC) and 03:00:30 summer time.
                             ZoneCase{"ChangesInTheMiddleOfAMinute",
                                      "XST-1XDT,M3.5.0/2:00:30,M10.5.0/3:00:30",
                                      {kSpring + 30, kAutumn + 30}},
                             // An offset of odd seconds (0:19:32, as Amsterdam had), so that local
                             // minutes do not begin with UTC ones: 01:00:07 standard time is
                             // 00:40:35 UTC, 02:00:49 summer time 00:41:17 UTC.
                             ZoneCase{"OffsetOfOddSeconds",
                                      "YST-0:19:32YDT,M3.5.0/1:00:07,M10.5.0/2:00:49",
                                      {kSpring - 1165, kAutumn - 1123}}),
                         CaseName());

}  // namespace
}  // namespace tavlorix
