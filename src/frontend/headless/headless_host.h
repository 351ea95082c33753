// The headless front end: a virtual (or real) clock and a script that plays the user.
#pragma once

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frontend/headless/script.h"
#include "platform/frontend_face.h"
#include "platform/host.h"

namespace headless {

// Thrown from the host to stop the program: the script asked for more than it may (2), a
// limit was reached (3), an UNTIL failed (4), or neither the program nor the script could
// move on any more (5).
struct Stop {
  int status;
  std::string message;
};

// Plays a parsed script against the machine at the host's service points.
class ScriptRunner {
 public:
  // WHEN rules standing at once; one more stops the run with status 2.
  static constexpr size_t kMaxRules = 1000;

  explicit ScriptRunner(std::vector<Step> steps);

  // Runs every step that can run at `now`.  May throw Stop.
  void Advance(platform::FrontEndFace& machine, double now);
  // The earliest moment at which the script wants to act again (infinity when it only
  // waits for the program).
  double NextWake(double now) const;
  bool Finished() const { return frames_.empty(); }
  // Moves on whenever the script did something: ran a step, typed a key, let go of the
  // mouse button, started a rule.
  uint64_t Actions() const { return actions_; }

  std::function<void(const std::string& file)> shot;   // SHOT
  std::FILE* screenOut = stdout;                        // SCREEN

 private:
  struct Frame {
    explicit Frame(const std::vector<Step>* s) : steps(s) {}
    const std::vector<Step>* steps;
    size_t index = 0;
    int repeatsLeft = 1;
    // State of the step in progress.
    bool started = false;
    double deadline = 0;
    int phase = 0;
    std::string needle;  // the UNTIL text in CP932
    // The screen's generation when this step last looked at it: a step beneath a rule's
    // steps looks again at what changed while they ran.
    uint64_t lookedAt = 0;
    std::vector<std::string> pendingKeys;
  };
  struct Rule {
    std::string text;
    std::string needle;  // the text in CP932
    const std::vector<Step>* body;
    bool wasPresent = false;
    bool fresh = true;  // not looked at yet
  };

  void CheckRules(platform::FrontEndFace& machine);
  // Runs the current step of the top frame; false when it must wait.
  bool RunStep(platform::FrontEndFace& machine, double now, Frame& frame, const Step& step);
  void NextStep(Frame& frame);

  std::vector<Step> steps_;
  std::vector<Frame> frames_;
  std::vector<Rule> rules_;
  bool keyOutstanding_ = false;
  // The screen is looked at again only when it changed since the last look.
  uint64_t seenGeneration_ = 0;
  bool screenChanged_ = true;
  double typeNotBefore_ = 0;
  double releaseAt_ = -1;
  uint64_t actions_ = 0;
};

class HeadlessHost : public platform::Host {
 public:
  HeadlessHost(platform::WallClock start, bool realTime);

  double Now() override;
  void SleepUntil(double deadline) override;
  platform::WallClock WallTime() override;
  void Service(platform::FrontEndFace& machine) override;

  void SetRunner(ScriptRunner* runner) { runner_ = runner; }
  double idleLimit = 60;
  // The bound of the run, on its own clock and also in real seconds: a script that spends
  // no virtual time (keys the program reads without waiting) still ends.
  double maxTime = 36000;
  // Host calls in a row in which neither time moved nor the script acted, after which the
  // run is stopped with status 5: nothing could ever change any more.
  long stallLimit = 100000;

 private:
  void CheckLimits();
  // The end of the idle period, fixed once when the script is first seen used up.
  void NoteFinished(double now);
  void CheckProgress();

  platform::WallClock start_;
  bool realTime_;
  double virtualNow_ = 0;
  double realOrigin_ = 0;
  // When the idle period ends: computed once and compared as computed, so that sleeping
  // to it is reaching it.
  double idleDeadline_ = -1;
  double lastNow_ = -1;
  uint64_t lastActions_ = 0;
  long stalls_ = 0;
  ScriptRunner* runner_ = nullptr;
};

// Parses "YYYY-MM-DD HH:MM:SS".
bool ParseWallClock(const std::string& text, platform::WallClock& out);

}  // namespace headless
