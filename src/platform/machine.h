// The machine: the PC's devices as the program sees them.
//
// Text plane, graphics plane and palette, keyboard queue, mouse driver, beeper and clock.
// Plain, deterministic C++: no threads, no OS calls.  Time and input come from the Host a
// front end supplies (host.h).  Rows and columns are 0-based here; the console layer above
// (src/console) speaks the program's 1-based coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/beeper.h"
#include "platform/host.h"
#include "platform/mouse_functions.h"

namespace platform {

constexpr int kTextColumns = 80;
constexpr int kMaxTextRows = 25;
constexpr int kWidth = 640;
constexpr int kHeight = 400;

// Thrown by EndProgram; the front end's main() catches it and exits with `code`.
struct ProgramExit {
  int code = 0;
};

// One text cell.  A double-byte character occupies two cells: kLead holds its lead byte,
// the cell to its right kTrail its trail byte.
enum class CellKind : uint8_t { kSingle, kLead, kTrail };
// The bits of a cell's attribute, the console's colour code 0-31.
constexpr uint8_t kAttrColour = 7;    // bits 0-2: the text colour
constexpr uint8_t kAttrReverse = 8;
constexpr uint8_t kAttrBlink = 16;
struct TextCell {
  uint8_t byte = ' ';
  uint8_t attr = 7;  // kAttrColour, kAttrReverse and kAttrBlink bits
  CellKind kind = CellKind::kSingle;
};

// The eight fixed text colours, in the console's order: black, blue, green, cyan, red,
// magenta, yellow, white.  0xRRGGBB.
extern const std::array<uint32_t, 8> kTextColours;

// Emulated mouse driver (software interrupt 0x33).  Vertical position in driver units.
struct MouseState {
  bool present = true;     // whether a driver answers the reset function
  bool requested = false;  // the program reset the driver and it answered: it uses the mouse
  int y = 0;               // vertical position
  int minY = 0, maxY = 399;
  bool leftDown = false;   // current state of the left button
  bool pressedSinceQuery = false;  // a press happened since the last press-information call
};

// What a frame showed when it was composed, so that composing it again redoes only the
// bands of text rows that changed.
struct ComposeMemo {
  bool valid = false;
  uint64_t rows[kMaxTextRows] = {};
  uint64_t graphics = 0;
  int textRows = 0;
  bool blinkShown = false;
  bool cursorShown = false;
  int cursorRow = 0, cursorColumn = 0;
};

class FrontEndFace;

// The machine as the program sees it: its devices.  What a front end needs (composing the
// picture, feeding input, pulling audio) is its own face, FrontEndFace (frontend_face.h).
class Machine {
 public:
  explicit Machine(Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Beeper& beeper() { return beeper_; }
  const Beeper& beeper() const { return beeper_; }

  // ---- Time and service ----------------------------------------------------------
  double Now() { return host_.Now(); }
  // The local wall clock (date and time of day), from the front end's clock.
  WallClock WallTime() { return host_.WallTime(); }
  // One safe point: the host reads events and presents; the music queue handler runs.
  void Service();
  // Sleeps (serviced) until Now() >= deadline, or until a key is waiting at or after
  // `keyFrom`.  Wakes at music queue changes to refill.
  void WaitUntil(double deadline, double keyFrom = std::numeric_limits<double>::infinity());
  // How many times the machine has slept so far, for whatever reason (a wait, a foreground
  // sound, an idle poll): a caller that sees it unchanged knows no time went by blocked.
  uint64_t SleepCount() const { return sleepCount_; }
  // Sleeps (serviced) until a key is waiting or, with `mouseCounts`, until the mouse button
  // went down or up since the driver was last asked about it (functions 3 and 5).  Returns
  // at once when one already is.  Meanwhile the host presents (the blink goes on) and the
  // music queue is refilled; nothing else wakes it.
  void WaitForInput(bool mouseCounts);
  // Installs the handler run at safe points while fewer than `threshold` notes wait.
  void SetMusicQueueHandler(int threshold, void (*handler)(), bool enabled);

  // ---- Text plane ----------------------------------------------------------------
  int textRows() const { return textRows_; }
  void SetTextRows(int rows);             // 25 or 20; the text is cleared
  void ClearText();                       // blanks in white, cursor home
  void SetCursor(int row, int column);    // clamped to the plane
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  void SetCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }
  void SetAttribute(uint8_t code) { attr_ = code; }
  uint8_t attribute() const { return attr_; }
  // Writes CP932 bytes at the cursor with the current attribute.  A double-byte character
  // that would not fit in the row goes to the next one; past column 80 writing wraps, past
  // the last row the plane scrolls up.  A cell overwritten by half of a character leaves
  // the other half of a character it cut as a blank.
  void WriteText(std::string_view cp932);
  // Moves the cursor to column 1 of the next row, scrolling at the last row.
  void NewLine();

  // ---- Graphics plane and palette ------------------------------------------------
  void SetPixel(int x, int y, uint8_t colour);  // clipped
  void ClearGraphics();
  void DrawLine(int x1, int y1, int x2, int y2, uint8_t colour);
  void DrawBox(int x1, int y1, int x2, int y2, uint8_t colour);
  void FillBox(int x1, int y1, int x2, int y2, uint8_t colour);
  void DrawCircle(int cx, int cy, double radius, uint8_t colour);
  // Flood fill from (x, y) up to `border`: with a plain colour, or with an 8-byte tile
  // (bytes 0-3 the colour planes 1, 2, 4, 8 of even rows, 4-7 of odd rows, MSB leftmost,
  // aligned to the plane).  The region is found first, then painted.
  void PaintRegion(int x, int y, uint8_t colour, uint8_t border);
  void PaintArea(int x, int y, const std::array<uint8_t, 8>& tile, uint8_t border);

  // Digital palette: entry shows as digital colour 0-7 (console order).
  void SetDigitalPalette(int entry, int colour);
  // I/O port write; the analog palette ports 0x6A (mode), 0xA8 (entry), 0xAA (green),
  // 0xAC (red), 0xAE (blue) are decoded, others ignored.
  void OutPort(int port, int value);

  // ---- Keyboard ------------------------------------------------------------------
  // Next key or empty.  Services the machine; repeated polls with nothing pending and no
  // wait between them idle briefly (a few milliseconds), so polling loops do not spin.
  std::string PollKey();

  // ---- Mouse ---------------------------------------------------------------------
  // Driver call: AX = function (MouseFunction); BX, CX, DX as registers in and out.
  // Returns AX.
  int MouseDriver(int ax, int& bx, int& cx, int& dx);

 private:
  friend class FrontEndFace;

  // ---- What the front end's face reads and feeds (FrontEndFace) -------------------
  const TextCell& Cell(int row, int column) const { return text_[row][column]; }
  // The text screen as UTF-8, one line per row, trailing blanks removed.  Every cell keeps
  // its column: a double-byte character is one character of two columns; a byte that is no
  // character, alone or paired with a byte that makes no character, is "?" in its cell.
  std::string ScreenText() const;
  // Does the text (UTF-8) appear on one row of the screen?
  bool ScreenContains(std::string_view utf8) const;
  // The same for a text already in CP932 bytes (cheaper when asked again and again).
  bool ScreenContainsBytes(std::string_view cp932) const;
  uint8_t Pixel(int x, int y) const { return pixels_[y * kWidth + x]; }
  // The 0xRRGGBB colour in which graphics colour `entry` shows now.
  uint32_t PaletteColour(int entry) const;
  void PushKey(std::string key);           // front ends: one key, 1 or 2 bytes
  bool KeyPending() const { return !keys_.empty(); }
  MouseState& mouse() { return mouse_; }
  void MoveMouse(int dy);                 // front ends: relative vertical motion
  void SetMouseButton(bool down);         // front ends: left button

  // ---- Picture -------------------------------------------------------------------
  // Moves on whenever the picture changes (text, graphics, palette, or the blink phase at
  // time `now` when blinking text or a visible cursor is shown).
  uint64_t FrameStamp(double now) const;
  // Moves on whenever the text, the graphics or the palette change (not with the blink).
  uint64_t Generation() const { return generation_; }
  // Moves on whenever the graphics plane or the palette change.
  uint64_t GraphicsGeneration() const { return graphicsChange_; }
  // Moves on whenever a cell of text row `row` changes.
  uint64_t RowGeneration(int row) const { return rowChange_[row]; }
  // Composes the 640 x 400 frame as 0xAARRGGBB pixels (alpha 0xFF), rows top to bottom.
  void Compose(uint32_t* rgba, double now) const;
  std::vector<uint32_t> Compose(double now) const;

  // Brings `rgba`, a frame composed earlier by this call with `memo` (or any frame when
  // `memo` is new), up to the picture at `now`.  Returns the text rows whose bands of
  // 400 / textRows() picture rows were composed again, row r as bit r.
  uint32_t ComposeChanges(uint32_t* rgba, double now, ComposeMemo& memo) const;
  // The first moment after `now` at which the picture changes with nothing drawn (the
  // blink clock of blinking text and of the cursor); infinity when it does not depend on
  // the time.
  double NextPictureChange(double now) const;

  bool BlinkingTextOnScreen() const;  // a blinking cell draws something
  void Touch() { ++generation_; }  // the cursor: its position or whether it shows
  void TouchRow(int row) { rowChange_[row] = ++generation_; }
  void TouchText() {
    ++generation_;
    for (uint64_t& change : rowChange_) change = generation_;
  }
  void TouchGraphics() { graphicsChange_ = ++generation_; }
  void ComposeBand(uint32_t* rgba, int row, const uint32_t (&palette)[8], bool blinkShown, bool cursorShown) const;
  void ScrollUp();
  bool CellIs(int row, int column, uint8_t byte, CellKind kind) const;
  void PutCell(int row, int column, uint8_t byte, CellKind kind);
  void BreakCharacterAt(int row, int column);
  void FloodRegion(int x, int y, uint8_t border, std::vector<uint8_t>& mask) const;

  Host& host_;
  Beeper beeper_;

  int textRows_ = 25;
  TextCell text_[kMaxTextRows][kTextColumns];
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool pendingWrap_ = false;
  bool cursorVisible_ = false;
  uint8_t attr_ = 7;

  std::vector<uint8_t> pixels_;
  struct PaletteEntry {
    bool analog = false;
    uint8_t digital = 0;
    uint8_t green = 0, red = 0, blue = 0;
  };
  std::array<PaletteEntry, 8> palette_{};
  bool analogMode_ = false;
  int analogEntry_ = 0;

  std::deque<std::string> keys_;
  int emptyPolls_ = 0;
  uint64_t sleepCount_ = 0;

  MouseState mouse_;
  uint64_t buttonChanges_ = 0;      // the left button went down or up
  uint64_t buttonChangesSeen_ = 0;  // ... as far as the driver reported it

  int musicThreshold_ = 0;
  void (*musicHandler_)() = nullptr;
  bool musicEnabled_ = false;
  bool inMusicHandler_ = false;

  uint64_t generation_ = 1;
  uint64_t rowChange_[kMaxTextRows] = {};
  uint64_t graphicsChange_ = 0;
  // ScreenText is asked for at every service step by scripts and tests: kept until the
  // picture changes.
  mutable std::string screenText_;
  mutable uint64_t screenTextGeneration_ = 0;
  mutable std::string rowBytes_[kMaxTextRows];
  mutable uint64_t rowBytesGeneration_ = 0;
  mutable bool blinkingShown_ = false;
  mutable uint64_t blinkScanGeneration_ = 0;
};

// The machine the program runs on, set by the front end before it calls the program.
Machine& TheMachine();
void SetMachine(Machine* machine);

}  // namespace platform
