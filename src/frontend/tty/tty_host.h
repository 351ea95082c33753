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

// The smallest terminal that plays has 80 columns and this many rows.
constexpr int kMinRows = 24;

// The first text row (0-based) a terminal of `terminalRows` rows shows.  All rows fit
// from 25 rows on.  In 24 rows, rows 1-24 show, unless row 25 holds text: then rows 2-25,
// except when row 1 holds text too and has the cursor, or newer text than row 25 (with the
// cursor on row 25, rows 2-25).
int FirstRowShown(const platform::FrontEndFace& machine, int terminalRows);

class TtyHost : public platform::Host {
 public:
  TtyHost(Terminal& terminal, bool trueColour);

  double Now() override;
  // Waits in poll() on the terminal's input and the signal pipe until the deadline, the
  // escape timeout, the next frame or the next blink change, whichever comes first.
  void SleepUntil(double deadline) override;
  platform::WallClock WallTime() override;
  void Service(platform::FrontEndFace& machine) override;
  // Whether the terminal went away (the program was ended for it).
  bool hungUp() const { return hangup_; }

 private:
  void Deliver(platform::FrontEndFace& machine, const std::vector<InputEvent>& events);
  void TakeSignals();
  void UpdateSize();
  // While the terminal is smaller than 80 x 24: a request to enlarge it, and the program waits.
  void WaitForSize();
  void Present(platform::FrontEndFace& machine);
  void CheckHangup();

  Terminal& terminal_;
  InputDecoder decoder_;
  TerminalPicture picture_;
  double origin_;

  int columns_ = 80, rows_ = 25;
  int originRow_ = 0, originColumn_ = 0;
  int firstRow_ = 0;  // the first text row shown (1 when row 25 is shown in 24 rows)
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
