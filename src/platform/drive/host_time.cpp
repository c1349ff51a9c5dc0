// Host modification times as DOS packs them. Converting each time through
// the zone's rules is slow, so the offset from UTC is remembered for
// stretches of time that share it: each one checked a day wide, so no change
// of the rules can hide inside, and stretches with the same offset that
// meet are joined.
#include "platform/drive/host_time.h"

#include <array>

namespace dos {

namespace {

struct Stretch {
  time_t from = 0, to = 0;  // both included
  long offset = 0;
};

struct Zone {
  bool known = false;   // the zone below was seen
  const char* names[2] = {};
  long seconds_west = 0;
  int daylight = 0;
  bool arithmetic = true;  // false where local time is not UTC plus an offset
  std::array<Stretch, 8> stretches;
  size_t count = 0, next = 0;
  // Times packed lately in this zone, each in the place of its second's
  // low bits: files made together share a few seconds.
  struct Packed {
    bool known = false;
    time_t t = 0;
    uint16_t ftime = 0, fdate = 0;
  };
  std::array<Packed, 16> packed;
};

constinit Zone zone;

constexpr time_t kHalfDay = 12 * 60 * 60;

// Civil date of a count of days since 1970-01-01.
void civil(long long days, int& year, int& month, int& day) {
  days += 719468;
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  long long doe = days - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Local time as UTC plus an offset.
void by_offset(time_t t, long offset, struct tm& tm) {
  long long local = static_cast<long long>(t) + offset;
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  static long long last_days = 1LL << 40;
  static int y, m, d;
  if (days != last_days) {
    civil(days, y, m, d);
    last_days = days;
  }
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  tm.tm_hour = static_cast<int>(secs / 3600);
  tm.tm_min = static_cast<int>(secs / 60 % 60);
  tm.tm_sec = static_cast<int>(secs % 60);
}

// Forgets the stretches when the zone set by tzset is not the one seen.
void check_zone() {
  if (zone.known && zone.names[0] == tzname[0] && zone.names[1] == tzname[1] && zone.seconds_west == timezone &&
      zone.daylight == daylight)
    return;
  zone = Zone{};
  zone.known = true;
  zone.names[0] = tzname[0];
  zone.names[1] = tzname[1];
  zone.seconds_west = timezone;
  zone.daylight = daylight;
}

void remember(time_t from, time_t to, long offset) {
  for (size_t i = 0; i < zone.count; ++i) {
    Stretch& s = zone.stretches[i];
    if (s.offset == offset && from <= s.to + 1 && to + 1 >= s.from) {
      if (from < s.from) s.from = from;
      if (to > s.to) s.to = to;
      return;
    }
  }
  zone.stretches[zone.next] = Stretch{from, to, offset};
  zone.next = (zone.next + 1) % zone.stretches.size();
  if (zone.count < zone.stretches.size()) ++zone.count;
}

// Local time of t; false when the host cannot tell.
bool local(time_t t, struct tm& tm) {
  check_zone();
  if (zone.arithmetic)
    for (size_t i = 0; i < zone.count; ++i) {
      const Stretch& s = zone.stretches[i];
      if (t >= s.from && t <= s.to) {
        by_offset(t, s.offset, tm);
        return true;
      }
    }
  if (!localtime_r(&t, &tm)) return false;
  if (!zone.arithmetic || t < -(time_t{1} << 40) || t > (time_t{1} << 40)) return true;
  struct tm check;
  by_offset(t, tm.tm_gmtoff, check);
  if (check.tm_year != tm.tm_year || check.tm_mon != tm.tm_mon || check.tm_mday != tm.tm_mday ||
      check.tm_hour != tm.tm_hour || check.tm_min != tm.tm_min || check.tm_sec != tm.tm_sec) {
    zone.arithmetic = false;  // leap seconds, say
    return true;
  }
  struct tm before, after;
  time_t a = t - kHalfDay, b = t + kHalfDay;
  if (localtime_r(&a, &before) && localtime_r(&b, &after) && before.tm_gmtoff == tm.tm_gmtoff &&
      after.tm_gmtoff == tm.tm_gmtoff)
    remember(a, b, tm.tm_gmtoff);
  return true;
}

void pack(time_t t, uint16_t& ftime, uint16_t& fdate) {
  struct tm tm;
  bool known = local(t, tm);
  if (known ? tm.tm_year < 80 : t < 0) {
    ftime = 0;
    fdate = 1 << 5 | 1;
    return;
  }
  if (!known || tm.tm_year > 207) {
    ftime = 23 << 11 | 59 << 5 | 29;
    fdate = 127 << 9 | 12 << 5 | 31;
    return;
  }
  ftime = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  fdate = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

}  // namespace

void pack_host_time(time_t t, uint16_t& ftime, uint16_t& fdate) {
  check_zone();
  Zone::Packed& p = zone.packed[static_cast<size_t>(t) % zone.packed.size()];
  if (p.known && p.t == t) {
    ftime = p.ftime;
    fdate = p.fdate;
    return;
  }
  pack(t, ftime, fdate);
  // pack may find the zone changed: the place is taken afresh.
  zone.packed[static_cast<size_t>(t) % zone.packed.size()] = {true, t, ftime, fdate};
}

void forget_host_zone() { zone = Zone{}; }

}  // namespace dos
