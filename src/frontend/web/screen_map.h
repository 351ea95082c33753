// What the page reads of the text screen to turn a tap into keys and to keep its accessible
// copy of the screen: the list whose selector runs, a field that takes typed text, a yes/no
// question.  All of it comes from the text plane through the machine's face; the program
// says nothing of its screens to the page.
//
// A list's selector draws its cursor, four reverse-video cells (the countdown's digit or a
// blank, then the arrow), in front of the entry it stands on, and animates the arrow every
// few hundredths of a second while it runs; its entries are the rows above and below whose
// four cursor cells are blank with text after them.  The cursor of a list already chosen
// stays on the screen but no longer moves: cells that have not changed for a while hold no
// running selector.  The name field's blinking mark tells the same way that a name is typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend_face.h"

namespace web {

struct ScreenList {
  bool found = false;
  int column = 0;     // the first of the cursor's four cells, 0-based
  int firstRow = 0;   // the entries' rows, 0-based
  int lastRow = 0;
  int cursorRow = 0;  // the entry the cursor stands on
  int seconds = 0;    // the countdown's digit in the cursor (1-9), 0 when it shows none
};

// What a tap did: nothing, keys queued for the program, or the page should open the keyboard
// (the program waits for typed text).
enum class TapResult { kNothing = 0, kKeys = 1, kTypedText = 2 };

class ScreenMap {
 public:
  // At every service step: notes which cells changed, and when.
  void Update(const platform::FrontEndFace& machine, double now);

  ScreenList ActiveList(const platform::FrontEndFace& machine, double now) const;
  // The program waits for typed text: a name (the field's mark blinks) or a line, a number,
  // a letter (the text cursor shows).
  bool WantsText(const platform::FrontEndFace& machine, double now) const;
  // The 0-based row of a question answered with y or n ("y or n" on it), or -1.
  int YesNoRow(const platform::FrontEndFace& machine) const;

  // The keys that a tap on picture pixel (x, y) stands for, added to `keys` (cursor keys and
  // Enter, as platform/keys.h names them); the result says what the tap asks for.
  TapResult Tap(const platform::FrontEndFace& machine, double now, int x, int y,
                std::vector<std::string_view>& keys) const;

  // The screen's rows as UTF-8 text, one a line, the running cursor's cells blank and
  // trailing blanks removed.
  std::string Text(const platform::FrontEndFace& machine, double now) const;

 private:
  static constexpr int kRows = 25;
  // Whether a cell of `row` from `column` to `column + count - 1` changed a moment ago.
  bool RecentlyChanged(int row, int column, int count, double now) const;
  uint64_t generation_[kRows] = {};
  platform::TextCell shown_[kRows][platform::kTextColumns] = {};  // the cells as last seen
  double changedAt_[kRows][platform::kTextColumns] = {};
  bool started_ = false;
};

}  // namespace web
