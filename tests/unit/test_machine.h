// A headless machine on a virtual clock for unit tests.
//
//   TestMachine tm;                    // installs itself as platform::TheMachine()
//   tm.TypeAt(0.5, "\r");              // a key typed at virtual second 0.5
//   tm.Run([] { ... program code ... });  // runs it; returns the ProgramExit code or -1
//   tm.Screen();                       // the text screen as UTF-8 lines
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/main_program.h"
#include "platform/cp932.h"
#include "platform/frontend_face.h"
#include "platform/host.h"

class TestHost : public platform::Host {
 public:
  double Now() override { return now; }
  void SleepUntil(double deadline) override {
    sleeps.push_back(deadline);
    double wake = deadline;
    if (!pending.empty() && pending.begin()->first < wake) wake = pending.begin()->first;
    if (!buttons.empty() && buttons.begin()->first < wake) wake = buttons.begin()->first;
    if (wake > now) now = wake;
    if (now > limit) throw TimeLimit{};
  }
  platform::WallClock WallTime() override {
    platform::WallClock t = start;
    long total = t.hour * 3600L + t.minute * 60 + t.second + static_cast<long>(now);
    t.hour = static_cast<int>(total / 3600 % 24);
    t.minute = static_cast<int>(total / 60 % 60);
    t.second = static_cast<int>(total % 60);
    return t;
  }
  void Service(platform::FrontEndFace& machine) override {
    ++services;
    while (!pending.empty() && pending.begin()->first <= now) {
      machine.PushKey(pending.begin()->second);
      pending.erase(pending.begin());
    }
    while (!buttons.empty() && buttons.begin()->first <= now) {
      machine.SetMouseButton(buttons.begin()->second);
      buttons.erase(buttons.begin());
    }
    if (onService) onService(machine);
  }

  struct TimeLimit {};
  double now = 0;
  double limit = 36000;
  long services = 0;
  platform::WallClock start{};
  std::multimap<double, std::string> pending;  // keys by virtual time
  std::multimap<double, bool> buttons;         // the mouse's left button down / up by virtual time
  std::vector<double> sleeps;                  // every deadline slept to
  std::function<void(platform::FrontEndFace&)> onService;
};

class TestMachine {
 public:
  TestMachine() : machine(host), face(machine) {
    ResetProgram();
    platform::SetMachine(&machine);
  }
  ~TestMachine() { platform::SetMachine(nullptr); }

  // Keys are CP932 bytes: "\r", "\x1b", std::string("\0P", 2), "a"_sj ...
  void TypeAt(double t, const std::string& key) { host.pending.emplace(t, key); }
  void Type(const std::string& key) { host.pending.emplace(host.now, key); }

  // Runs program code; returns the exit code when it ended the program, -1 when it returned,
  // -2 when the virtual time limit was hit.
  int Run(const std::function<void()>& body) {
    try {
      body();
    } catch (const platform::ProgramExit& e) {
      return e.code;
    } catch (const TestHost::TimeLimit&) {
      return -2;
    }
    return -1;
  }

  std::string Screen() const { return face.ScreenText(); }
  // One text row (1-based) as UTF-8, trailing blanks removed.
  std::string Row(int row) const {
    std::string s = face.ScreenText();
    size_t start = 0;
    for (int r = 1; r < row; ++r) start = s.find('\n', start) + 1;
    return s.substr(start, s.find('\n', start) - start);
  }

  TestHost host;
  platform::Machine machine;   // the program's devices
  platform::FrontEndFace face;  // what a front end sees and feeds
};
