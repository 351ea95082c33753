// The list selector with its countdown, and the mouse operations.
#include "console/selector.h"

#include <string>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace {
// Lets the user pick a list row by keyboard or mouse, optionally against a countdown. The selector
// loops in steps of 0.02 seconds: it draws the arrow, waits, reads a key, then lets the mouse
// position override the row. With the mouse enabled the pointer holds the current row, so key
// moves are written to it first. The button latch outlives a selection, so a button still held
// from one list does not choose in the next.
int16_t elapsedHundredths = 0;  // of the countdown that runs
int16_t mouseButtonLatch = 0;   // -1 while the press a click reported is held
}  // namespace

void ResetSelector() {
  elapsedHundredths = 0;
  mouseButtonLatch = 0;
}

namespace {
// The driver may overwrite the local dx; dxOut hands the new value to callers such as MouseRow.
int MouseCall(int ax, int bx = 0, int cx = 0, int dx = 0, int* dxOut = nullptr) {
  int result = platform::TheMachine().MouseDriver(ax, bx, cx, dx);
  if (dxOut) *dxOut = dx;
  return result;
}
}  // namespace

int16_t DetectMouse() { return static_cast<int16_t>(MouseCall(platform::kMouseReset)); }

void SetMouseRows(int16_t n) {
  // A row is 16 units high: 3 items give the range 0 to 47, which MouseRow maps to rows 0 to 2.
  MouseCall(platform::kMouseVerticalRangeAlt, 0, 0, n * 16 - 1);
  MouseCall(platform::kMouseVerticalRange, 0, 0, n * 16 - 1);
}

int16_t MouseRow() {
  int dx = 0;
  MouseCall(platform::kMouseState, 0, 0, 0, &dx);
  return static_cast<int16_t>(dx / 16);
}

// Aims at the middle of the row, so MouseRow returns n again: row 2 is placed at 39, and 39 / 16
// is 2.
void PlaceMouse(int16_t n) { MouseCall(platform::kMouseSetPosition, 0, 0, n * 16 + 7); }

int16_t MouseClicked() {
  if (mouseEnabled == 0) return 0;
  bool down = (MouseCall(platform::kMousePressInfo, 0) & 1) != 0;
  if (down && mouseButtonLatch) return 0;
  if (down) {
    mouseButtonLatch = -1;
    return -1;
  }
  mouseButtonLatch = 0;
  return 0;
}

namespace {
// How many cycles after the one just drawn would draw exactly the same cursor: no turn of
// the arrow, no new second of the countdown (its digit, colour and tick).  The last cycle of
// the countdown may be one of them; none follows it.
int16_t QuietCycles(int16_t remaining, bool counting, int16_t animation) {
  int16_t quiet = 0;
  const int16_t seconds = static_cast<int16_t>(remaining / 100 + 1);
  for (int16_t i = 1; animation + i <= 5; ++i) {
    if (counting) {
      int16_t later = static_cast<int16_t>(remaining - 2 * i);
      if (later / 100 + 1 != seconds) break;
      // Division truncates towards zero, so -2 / 100 + 1 is still second 1; the checks against
      // zero must end the count. With 4 hundredths remaining, quiet stops at 2.
      if (remaining <= 0) break;
      quiet = i;
      if (later <= 0) break;
    } else {
      quiet = i;
    }
  }
  return quiet;
}
}  // namespace

int16_t SelectFromList(int16_t& column, int16_t& firstRow, int16_t& itemCount, int16_t& timeLimit) {
  FlushKeyboard();
  std::string cursorText = " ---> ";
  if (mouseEnabled) {
    SetMouseRows(itemCount);
    PlaceMouse(0);
  }
  elapsedHundredths = 0;
  int16_t current = 1;
  int16_t previous = 1;
  // Hundredths in 16 bits, so the limit may be at most 327 seconds. Without a countdown this stays
  // at 1000, which reads as second 11: no digit, tick or time-out.
  int16_t remaining = timeLimit > 0 ? static_cast<int16_t>(timeLimit * 100) : 1000;
  int16_t lastSeconds = static_cast<int16_t>(remaining / 100 + 1);
  int16_t escAccepted = timeLimit < 0 ? -1 : 0;
  int16_t pitch = 330, step = 0, colour = 0, animation = 0;
  int16_t result = 0;

  while (true) {
    // The result of a time-out, fixed before input is read: a Down from row 2 in the last cycle
    // still returns -2, matching the arrow redrawn at previous.
    result = static_cast<int16_t>(-current);
    if (timeLimit > 0) {
      remaining = static_cast<int16_t>(remaining - 2);
      elapsedHundredths = static_cast<int16_t>(elapsedHundredths + 2);
    }
    int16_t seconds = static_cast<int16_t>(remaining / 100 + 1);
    previous = current;
    MoveCursor(static_cast<int16_t>(firstRow + current - 1), column);
    if (seconds >= 7 && seconds <= 20) {
      colour = static_cast<int16_t>(colorCyan + 8);
      step = 0;
    } else if (seconds >= 4 && seconds <= 6) {
      colour = static_cast<int16_t>(colorYellow + 8);
      step = 15;
    } else if (seconds >= 1 && seconds <= 3) {
      colour = static_cast<int16_t>(colorRed + 8);
      step = 30;
    }
    // The tone sounds before the step is added: from 330 at second 6 it goes 345, 360, 375, 405
    // and 435 at second 1.
    if (seconds < lastSeconds && soundEnabled) {
      PlayTone(pitch, 1);
      pitch = static_cast<int16_t>(pitch + step);
    }
    lastSeconds = seconds;
    cursorText[0] = seconds < 10 ? static_cast<char>('0' + seconds) : ' ';
    // Every sixth cycle the five characters after the digit rotate right by one, which makes the
    // arrow move.
    if (++animation > 5) {
      cursorText = cursorText.substr(0, 1) + cursorText[5] + cursorText.substr(1, 4);
      animation = 0;
    }
    SetTextColor(colour);
    PutLine(cursorText.substr(0, 4));
    // The cycles after this one that would draw the same cursor again are slept through in
    // one wait; a key that comes meanwhile is taken in the cycle it falls into.
    int16_t quiet = mouseEnabled ? 0 : QuietCycles(remaining, timeLimit > 0, animation);
    int16_t passed = WaitCyclesOrKey(0.02f, static_cast<int16_t>(quiet + 1));
    if (passed > 0) {
      // The drawn cycle was charged at the top of the loop; only the extra cycles slept through
      // are charged here.
      if (timeLimit > 0) {
        remaining = static_cast<int16_t>(remaining - 2 * passed);
        elapsedHundredths = static_cast<int16_t>(elapsedHundredths + 2 * passed);
      }
      animation = static_cast<int16_t>(animation + passed);
    }

    std::string key = ReadKey();
    if (key == platform::kKeyEscape) {
      if (escAccepted) {
        result = static_cast<int16_t>(-current);
        break;
      }
    } else if (key == platform::kKeyEnter || key == " " || key == "4") {
      result = current;
      break;
    } else if (key == platform::kKeyUp || key == "8") {
      if (--current < 1) current = itemCount;
      if (mouseEnabled) PlaceMouse(static_cast<int16_t>(current - 1));
    } else if (key == platform::kKeyDown || key == "5") {
      if (++current > itemCount) current = 1;
      if (mouseEnabled) PlaceMouse(static_cast<int16_t>(current - 1));
    }
    // This overrides any key move, which is why the keys above also place the pointer.
    if (mouseEnabled) current = static_cast<int16_t>(MouseRow() + 1);
    if (MouseClicked()) {
      result = current;
      break;
    }
    if (previous != current) {
      MoveCursor(static_cast<int16_t>(firstRow + previous - 1), column);
      SetTextColor(colorWhite);
      PutLine("    ");
    }
    if (remaining <= 0) break;
  }

  MoveCursor(static_cast<int16_t>(firstRow + previous - 1), column);
  SetTextColor(colour);
  PutLine(" -->");
  SetTextColor(colorWhite);
  // Overwrites the caller's limit, with 0 if there was no countdown, so it must be set again
  // before another call.
  timeLimit = static_cast<int16_t>(RoundHalfEven(elapsedHundredths / 10.0));
  return result;
}

int16_t SelectFromList(int16_t column, int16_t firstRow, int16_t itemCount) {
  int16_t limit = 0;
  return SelectFromList(column, firstRow, itemCount, limit);
}
