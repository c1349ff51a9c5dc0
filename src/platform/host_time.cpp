// Host modification times as DOS packs them.
#include "platform/host_time.h"

namespace dos {

void pack_host_time(time_t t, uint16_t& ftime, uint16_t& fdate) {
  struct tm tm;
  bool known = localtime_r(&t, &tm) != nullptr;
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

}  // namespace dos
