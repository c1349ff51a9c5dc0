// Host times packed as DOS dates and times, in zones with and without
// daylight saving time, against the zone's own conversion of each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "platform/drive/host_time.h"
#include "support/tree.h"

namespace {

void set_zone(const char* tz) {
  ::setenv("TZ", tz, 1);
  ::tzset();
}

// The packed words straight from localtime_r, for times within DOS's range.
void reference(time_t t, uint16_t& ftime, uint16_t& fdate) {
  struct tm tm;
  ASSERT_NE(localtime_r(&t, &tm), nullptr);
  ftime = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  fdate = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

void expect_as_the_zone_says(const std::vector<time_t>& times) {
  for (time_t t : times) {
    uint16_t ft, fd, want_t, want_d;
    dos::pack_host_time(t, ft, fd);
    reference(t, want_t, want_d);
    ASSERT_EQ(fd, want_d) << t;
    ASSERT_EQ(ft, want_t) << t;
  }
}

TEST(HostTime, EveryTimeAsTheZoneConvertsIt) {
  set_zone("EST5EDT,M3.2.0,M11.1.0");
  dos::forget_host_zone();
  std::vector<time_t> times;
  // Every ten minutes across both changes of 2021, the clock going forward
  // on 14 March and back on 7 November; then forwards and backwards again.
  for (time_t start : {time_t{1615593600}, time_t{1636156800}})
    for (time_t t = start; t < start + 3 * 86400; t += 600) times.push_back(t);
  std::vector<time_t> back(times.rbegin(), times.rend());
  times.insert(times.end(), back.begin(), back.end());
  // And scattered over DOS's whole range, in no order.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) times.push_back(315550800 + static_cast<time_t>(random() % 4000000000u));
  expect_as_the_zone_says(times);
  fjtest::set_test_zone();
}

TEST(HostTime, ANewZoneIsSeenWithoutBeingTold) {
  std::vector<time_t> times;
  for (time_t t = 992570400; t < 992570400 + 86400; t += 1800) times.push_back(t);
  set_zone("EST5");
  expect_as_the_zone_says(times);
  set_zone("JST-9");
  expect_as_the_zone_says(times);
  fjtest::set_test_zone();
}

TEST(HostTime, OutsideTheDosRangeClamps) {
  fjtest::set_test_zone();
  struct Case {
    const char* when;
    uint16_t ftime, fdate;
  } cases[] = {
      {"1979-12-31 23:59:59", 0, 1 << 5 | 1},
      {"1980-01-01 00:00:00", 0, 1 << 5 | 1},
      {"2107-12-31 23:59:58", 23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31},
      {"2108-01-01 00:00:00", 23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31},
  };
  for (const Case& c : cases) {
    uint16_t ft, fd;
    dos::pack_host_time(fjtest::local_time(c.when), ft, fd);
    EXPECT_EQ(ft, c.ftime) << c.when;
    EXPECT_EQ(fd, c.fdate) << c.when;
  }
}

}  // namespace
