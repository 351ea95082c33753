// The terminal front end: the machine shown in a text terminal and fed from its input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/tty/terminal.h"
#include "frontend/tty/tty_input.h"
#include "frontend/tty/tty_screen.h"
#include "platform/frontend_face.h"
#include "platform/host.h"

namespace tty {

class TtyHost : public platform::Host {
 public:
  TtyHost(Terminal& terminal, bool trueColour);

  double Now() override;
  // Waits in poll() on the terminal's input and the signal pipe until the deadline, the
  // escape timeout, the next frame or the next blink change, whichever comes first.
  void SleepUntil(double deadline) override;
  platform::WallClock WallTime() override;
  void Service(platform::FrontEndFace& machine) override;

 private:
  void Deliver(platform::FrontEndFace& machine, const std::vector<InputEvent>& events);
  void TakeSignals();
  void UpdateSize();
  // While the terminal is smaller than 80 x 25: a request to enlarge it, and the program waits.
  void WaitForSize();
  void Present(platform::FrontEndFace& machine);
  void CheckHangup();

  Terminal& terminal_;
  InputDecoder decoder_;
  TerminalPicture picture_;
  double origin_;

  int columns_ = 80, rows_ = 25;
  int originRow_ = 0, originColumn_ = 0;
  bool tooSmall_ = false;
  bool hangup_ = false;

  bool needFull_ = true;
  bool shownValid_ = false;
  uint64_t shownStamp_ = 0;
  double lastPresent_ = -1e9;
  bool pending_ = false;
  bool keySincePresent_ = false;
  // What waits in ppoll saw of the input and the signal pipe since they were last read.
  bool waited_ = false, inputReady_ = false, signalsReady_ = false;
  double lastRead_ = -1e9;
  double pictureChange_;
};

// Runs the program in the terminal with the arguments of its command line; returns the
// exit status.  `name` prefixes messages.
int RunTerminal(const char* name, const std::vector<std::string>& arguments);

}  // namespace tty
