// The terminal front end: the machine shown in a text terminal and fed from its input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/tty/pixels.h"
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
  // `mode`: symbols (Braille) or the picture itself (kitty, sixel); `cellWidth` x
  // `cellHeight`: a cell in pixels (0 when the terminal did not tell: 8 x 16 then, which
  // kitty scales to its cells itself).  `maxWidth` x `maxHeight`: the largest sixel image
  // (0 for no limit told).  Where no picture of at least half size fits, symbols show.
  TtyHost(Terminal& terminal, bool trueColour, GraphicsMode mode = GraphicsMode::kSymbols, int cellWidth = 8,
          int cellHeight = 16, int maxWidth = 0, int maxHeight = 0);
  // Input that arrived before the host was made (keys typed while the terminal was asked).
  void Prefeed(std::string bytes) { prefed_ = std::move(bytes); }

  double Now() override;
  // Waits in poll() on the terminal's input and the signal pipe until the deadline, the
  // escape timeout, the next frame or the next blink change, whichever comes first.
  void SleepUntil(double deadline) override;
  platform::WallClock WallTime() override;
  void Service(platform::FrontEndFace& machine) override;
  // In the kitty and sixel modes: the output that shows the picture at `now`, the bands
  // that changed since the last call (all of them the first time or after a resize).
  std::string PixelUpdate(platform::FrontEndFace& machine, double now);
  // Whether the terminal went away (the program was ended for it).
  bool hungUp() const { return hangup_; }
  // The terminal's size in cells as if it told it (the host asks the terminal otherwise).
  void Resize(int columns, int rows);
  // Where the picture stands in the picture modes (not fits() while symbols show).
  const PictureLayout& layout() const { return layout_; }

 private:
  void Deliver(platform::FrontEndFace& machine, const std::vector<InputEvent>& events);
  void TakeSignals();
  void UpdateSize();
  // The picture's place for the size, the cells and the limit, and what shows.
  void Layout();
  // Whether the picture itself shows (a picture mode where a picture fits).
  bool ShowsPictures() const { return layout_.fits(); }
  // While the terminal is smaller than 80 x 24: a request to enlarge it, and the program waits.
  void WaitForSize();
  void Present(platform::FrontEndFace& machine);
  // The text rows the terminal shows.
  int RowsShown() const;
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

  GraphicsMode mode_;
  int cellWidth_, cellHeight_;
  bool cellsKnown_;               // the terminal told its cells' size in pixels
  int maxWidth_, maxHeight_;      // the largest sixel image, 0 for no limit
  PictureLayout layout_;
  PictureScaler scaler_;
  bool showedPictures_ = false;   // the last picture went out as images
  std::string prefed_;
  // The composed picture; as it was when last sent; a band of it scaled.
  std::vector<uint32_t> frame_, sent_, band_;
  platform::ComposeMemo composed_;
};

// Sends the graphics queries and reads the replies, at most `limit` seconds.
TerminalReplies AskTerminal(Terminal& terminal, double limit);

// Runs the program in the terminal with the arguments of its command line; returns the
// exit status.  `name` prefixes messages.
int RunTerminal(const char* name, const std::vector<std::string>& arguments);

}  // namespace tty
