// The local wall clock for the real front ends.
#pragma once

#include "platform/host.h"

namespace common {

// The local date and time now.  The program reads it at every wait; the conversion is
// done once per second.
platform::WallClock LocalWallClock();

}  // namespace common
