// The headless host and the script runner of korva-sim.
#include "frontend/headless/headless_host.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "frontend/headless/answer_oracle.h"
#include "platform/cp932.h"

namespace headless {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kKeyDelayAfterMatch = 0.1;
constexpr double kClickHold = 0.1;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// ---- The script runner ----------------------------------------------------------------

ScriptRunner::ScriptRunner(std::vector<Step> steps) : steps_(std::move(steps)) {
  frames_.emplace_back(&steps_);
}

void ScriptRunner::NextStep(Frame& frame) {
  frame.index++;
  frame.started = false;
  frame.phase = 0;
  frame.needle.clear();
  frame.pendingKeys.clear();
}

void ScriptRunner::CheckRules(platform::FrontEndFace& machine) {
  for (auto& rule : rules_) {
    if (!screenChanged_ && !rule.fresh) continue;
    rule.fresh = false;
    bool present = machine.ScreenContainsBytes(rule.needle);
    if (present && !rule.wasPresent) {
      frames_.emplace_back(rule.body);
      ++actions_;
      typeNotBefore_ = machine.Now() + kKeyDelayAfterMatch;
    }
    rule.wasPresent = present;
  }
}

bool ScriptRunner::RunStep(platform::FrontEndFace& machine, double now, Frame& frame, const Step& step) {
  using K = Step::Kind;
  switch (step.kind) {
    case K::kKey:
      if (keyOutstanding_ || now < typeNotBefore_) return false;
      machine.PushKey(step.text);
      keyOutstanding_ = true;
      NextStep(frame);
      return true;
    case K::kWait:
      if (!frame.started) {
        frame.started = true;
        frame.deadline = now + step.seconds;
      }
      if (now < frame.deadline) return false;
      NextStep(frame);
      return true;
    case K::kUntil: {
      bool look = !frame.started || machine.Generation() != frame.lookedAt;
      frame.lookedAt = machine.Generation();
      if (!frame.started) {
        frame.started = true;
        frame.deadline = now + step.seconds;
        frame.needle = platform::Utf8ToCp932(step.text);
      }
      if (look && machine.ScreenContainsBytes(frame.needle)) {
        typeNotBefore_ = now + kKeyDelayAfterMatch;
        NextStep(frame);
        return true;
      }
      if (now >= frame.deadline) {
        throw Stop{4, std::to_string(step.line) + ":" + std::to_string(step.column) +
                          ": UNTIL \"" + step.text + "\" not seen"};
      }
      return false;
    }
    case K::kMouse:
      machine.MoveMouse(step.amount);
      NextStep(frame);
      return true;
    case K::kPress:
      machine.SetMouseButton(true);
      NextStep(frame);
      return true;
    case K::kRelease:
      machine.SetMouseButton(false);
      NextStep(frame);
      return true;
    case K::kClick:
      machine.SetMouseButton(true);
      releaseAt_ = now + kClickHold;
      NextStep(frame);
      return true;
    case K::kScreen:
      if (screenOut) {
        std::fprintf(screenOut, "--- screen t=%.3f ---\n%s", now, machine.ScreenText().c_str());
        std::fflush(screenOut);
      }
      NextStep(frame);
      return true;
    case K::kShot:
      if (shot) shot(step.text);
      NextStep(frame);
      return true;
    case K::kWhen:
      if (rules_.size() >= kMaxRules) {
        throw Stop{2, std::to_string(step.line) + ":" + std::to_string(step.column) + ": more than " +
                          std::to_string(kMaxRules) + " WHEN rules at once"};
      }
      rules_.push_back(Rule{step.text, platform::Utf8ToCp932(step.text), &step.body, false, true});
      NextStep(frame);
      return true;
    case K::kWhenOff:
      std::erase_if(rules_, [&](const Rule& r) { return r.text == step.text; });
      NextStep(frame);
      return true;
    case K::kRepeat:
      NextStep(frame);
      if (step.amount > 0) {
        Frame body(&step.body);
        body.repeatsLeft = step.amount;
        frames_.push_back(std::move(body));
      }
      return true;
    case K::kRight:
    case K::kWrong: {
      bool right = step.kind == K::kRight;
      if (frame.phase == 0) {  // until the question waits for its answer
        bool look = !frame.started || machine.Generation() != frame.lookedAt;
        frame.lookedAt = machine.Generation();
        frame.started = true;
        if (!look || AnswerKeys(machine, right).empty()) return false;
        frame.phase = 1;
        frame.deadline = now + step.seconds;
      }
      if (frame.phase == 1) {
        if (now < frame.deadline) return false;
        frame.pendingKeys = AnswerKeys(machine, right);
        if (frame.pendingKeys.empty()) {  // the question ended meanwhile
          frame.phase = 0;
          frame.started = false;
          return false;
        }
        frame.phase = 2;
      }
      if (keyOutstanding_) return false;
      if (frame.pendingKeys.empty()) {
        NextStep(frame);
        return true;
      }
      machine.PushKey(frame.pendingKeys.front());
      frame.pendingKeys.erase(frame.pendingKeys.begin());
      keyOutstanding_ = true;
      return true;
    }
  }
  return false;
}

void ScriptRunner::Advance(platform::FrontEndFace& machine, double now) {
  if (keyOutstanding_ && !machine.KeyPending()) keyOutstanding_ = false;
  if (releaseAt_ >= 0 && now >= releaseAt_) {
    machine.SetMouseButton(false);
    releaseAt_ = -1;
    ++actions_;
  }
  screenChanged_ = machine.Generation() != seenGeneration_;
  seenGeneration_ = machine.Generation();
  CheckRules(machine);
  for (int guard = 0; guard < 100000 && !frames_.empty(); ++guard) {
    Frame& frame = frames_.back();
    if (frame.index >= frame.steps->size()) {
      if (--frame.repeatsLeft > 0) {
        frame.index = 0;
        frame.started = false;
        continue;
      }
      frames_.pop_back();
      continue;
    }
    const Step& step = (*frame.steps)[frame.index];
    if (!RunStep(machine, now, frame, step)) break;
    ++actions_;
    if (keyOutstanding_) break;  // the next step waits until the program has read the key
  }
}

double ScriptRunner::NextWake(double now) const {
  double wake = kInfinity;
  if (releaseAt_ >= 0) wake = std::min(wake, releaseAt_);
  if (frames_.empty()) return wake;
  const Frame& frame = frames_.back();
  if (frame.index >= frame.steps->size()) return std::min(wake, now);
  const Step& step = (*frame.steps)[frame.index];
  using K = Step::Kind;
  switch (step.kind) {
    case K::kKey:
      if (!keyOutstanding_) wake = std::min(wake, std::max(now, typeNotBefore_));
      break;
    case K::kWait:
      wake = std::min(wake, frame.started ? frame.deadline : now);
      break;
    case K::kUntil:
      wake = std::min(wake, frame.started ? frame.deadline : now);
      break;
    case K::kRight:
    case K::kWrong:
      if (frame.phase == 1) wake = std::min(wake, frame.deadline);
      break;
    default:
      wake = std::min(wake, now);
      break;
  }
  return wake;
}

// ---- The host -------------------------------------------------------------------------

HeadlessHost::HeadlessHost(platform::WallClock start, bool realTime)
    : start_(start), realTime_(realTime), realOrigin_(SteadySeconds()) {}

double HeadlessHost::Now() { return realTime_ ? SteadySeconds() - realOrigin_ : virtualNow_; }

void HeadlessHost::NoteFinished(double now) {
  if (idleDeadline_ < 0 && runner_ && runner_->Finished()) idleDeadline_ = now + idleLimit;
}

void HeadlessHost::CheckLimits() {
  double now = Now();
  if (now >= maxTime) throw Stop{3, "the time limit was reached"};
  if (!realTime_ && SteadySeconds() - realOrigin_ >= maxTime)
    throw Stop{3, "the time limit was reached in real time"};
  NoteFinished(now);
  if (idleDeadline_ >= 0 && now >= idleDeadline_) throw Stop{3, "the idle limit was reached"};
  CheckProgress();
}

// Every host call must see time move or the script act; a long run of calls that see
// neither is a loop that would never end.
void HeadlessHost::CheckProgress() {
  double now = Now();
  uint64_t actions = runner_ ? runner_->Actions() : 0;
  if (now != lastNow_ || actions != lastActions_) {
    lastNow_ = now;
    lastActions_ = actions;
    stalls_ = 0;
    return;
  }
  if (++stalls_ >= stallLimit)
    throw Stop{5, "no progress: time stands still and the script cannot act (" + std::to_string(stalls_) +
                      " host calls in a row)"};
}

void HeadlessHost::SleepUntil(double deadline) {
  double now = Now();
  double wake = deadline;
  if (runner_) {
    wake = std::min(wake, runner_->NextWake(now));
    NoteFinished(now);
    if (idleDeadline_ >= 0) wake = std::min(wake, idleDeadline_);
  }
  wake = std::min(wake, maxTime);
  if (realTime_) {
    if (wake > now) std::this_thread::sleep_for(std::chrono::duration<double>(wake - now));
  } else if (wake > virtualNow_) {
    virtualNow_ = wake;
  }
  CheckLimits();
}

platform::WallClock HeadlessHost::WallTime() {
  std::tm tm{};
  tm.tm_year = start_.year - 1900;
  tm.tm_mon = start_.month - 1;
  tm.tm_mday = start_.day;
  tm.tm_hour = start_.hour;
  tm.tm_min = start_.minute;
  tm.tm_sec = start_.second + static_cast<int>(std::floor(Now()));
  tm.tm_isdst = 0;
  timegm(&tm);  // normalises the fields
  return platform::WallClock{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                             tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void HeadlessHost::Service(platform::FrontEndFace& machine) {
  if (runner_) runner_->Advance(machine, Now());
  CheckLimits();
}

bool ParseWallClock(const std::string& text, platform::WallClock& out) {
  platform::WallClock t;
  char tail = 0;
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour,
                      &t.minute, &t.second, &tail);
  if (n != 6 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 ||
      t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return false;
  out = t;
  return true;
}

}  // namespace headless
