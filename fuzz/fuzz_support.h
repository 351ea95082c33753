// What the fuzz targets share: the host they run the program on, the check that stops a
// run at a broken property, and a scratch directory.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/frontend_face.h"
#include "platform/host.h"

// A virtual clock that jumps to every deadline; no picture.  With `enterEvery` > 0 a user
// presses Enter that often, so no screen waits for ever (and the keyboard can still be
// flushed); otherwise there is no input.
class FuzzHost : public platform::Host {
 public:
  explicit FuzzHost(double enterEvery = 0) : enterEvery_(enterEvery) {}
  double Now() override { return now; }
  // Returns early, as a front end does, when the user's next Enter is due: a wait for a key
  // alone has no deadline, and jumping to it would leave the clock at infinity.
  void SleepUntil(double deadline) override {
    if (enterEvery_ > 0) deadline = std::min(deadline, lastEnter_ + enterEvery_);
    if (deadline > now) now = deadline;
  }
  platform::WallClock WallTime() override { return {}; }
  void Service(platform::FrontEndFace& machine) override {
    if (enterEvery_ > 0 && now >= lastEnter_ + enterEvery_) {
      machine.PushKey("\r");
      lastEnter_ = now;
    }
  }
  double now = 0;

 private:
  double enterEvery_;
  double lastEnter_ = 0;
};

// Ends the run as a finding when a property does not hold.
inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "broken: %s\n", what);
    abort();
  }
}

// A scratch directory, in memory where the machine lets us write in /dev/shm (a save fsyncs),
// else in the temporary directory; removed when the fuzzer ends.  With `enter` it becomes the
// working directory (give the fuzzer absolute paths then: relative ones would be taken from
// here).
struct ScratchDirectory {
  explicit ScratchDirectory(bool enter = false) {
    path = "/dev/shm/korva-fuzz-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
      path = (std::filesystem::temp_directory_path() / "korva-fuzz-XXXXXX").string();
      if (mkdtemp(path.data()) == nullptr) abort();
    }
    if (enter && chdir(path.c_str()) != 0) abort();
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  std::string path;
};
