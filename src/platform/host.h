// The interface a front end implements: time, sleeping, events and presentation.
//
// The machine calls these; nothing else in the program reaches the operating system for
// time or input.  Every call happens on the program's (main) thread.
#pragma once

#include <cstdint>

namespace platform {

class FrontEndFace;

// A moment of the local wall clock, whole seconds.
struct WallClock {
  int year = 2026, month = 1, day = 1;
  int hour = 12, minute = 0, second = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Monotonic seconds since an arbitrary origin.  Never goes backwards.
  // A virtual clock advances only through SleepUntil.
  virtual double Now() = 0;

  // Blocks until Now() >= deadline (returns at once when it already is).  A front end may
  // return early when input arrives; callers re-check their deadline.  Never spins.
  virtual void SleepUntil(double deadline) = 0;

  // The local wall clock.  A virtual host derives it from its start time and Now().
  virtual WallClock WallTime() = 0;

  // One service step: read pending input events into the machine (keys, mouse) and present
  // the composed frame when machine.FrameStamp() moved on since the last presentation.
  // Called at every safe point: each wait slice, each keyboard poll.
  virtual void Service(FrontEndFace& machine) = 0;
};

}  // namespace platform
