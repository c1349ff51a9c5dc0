// Times and dates for tests: the test's time zone, local times written out,
// and DOS's packed dates.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace fjtest {

// Every test that reads dates runs in a zone five hours behind UTC.
inline void set_test_zone() {
  ::setenv("TZ", "EST5", 1);
  ::tzset();
}

// Seconds since the epoch of a local time "YYYY-MM-DD HH:MM:SS".
inline time_t local_time(const char* text) {
  struct tm tm {};
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &tm.tm_sec) != 6)
    throw std::runtime_error("bad time");
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A day as DOS packs it into a directory entry: years since 1980, month, day.
inline uint16_t packed(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

}  // namespace fjtest
