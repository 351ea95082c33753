// The local wall clock, converted once per second.
#include "frontend/common/wall_clock.h"

#include <time.h>

namespace common {

platform::WallClock LocalWallClock() {
  static time_t converted = -1;
  static platform::WallClock clock;
  time_t t = time(nullptr);
  if (t != converted) {
    struct tm tm {};
    localtime_r(&t, &tm);
    clock = platform::WallClock{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    converted = t;
  }
  return clock;
}

}  // namespace common
