// The machine's picture as terminal cells.
//
// Each of the 80 x 25 text cells becomes one terminal cell:
//   - text in one of the eight fixed text colours over the graphics colour that covers most
//     of the cell; reverse video shows the text colour as background and the graphics
//     colour (dark on the program's screens) as the character's colour;
//   - a cell without text shows the graphics as the symbol and two colours that libchafa
//     finds best for its pixels (symbols.h), a blank in one colour where the cell is plain;
//   - a full-width character covers two cells.
// Every character is placed with its own cursor address, so a character whose width the
// terminal counts differently (○ × ■ ▼ ★ ...) cannot shift the rest of its row.  Only the
// cells that changed since the last update are written again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/tty/symbols.h"
#include "platform/frontend_face.h"

namespace tty {

constexpr int kColumns = platform::kTextColumns;
constexpr int kRows = platform::kMaxTextRows;

struct TermCell {
  std::string glyph = " ";  // UTF-8; empty in the right half of a full-width character
  uint32_t fg = 0xFFFFFF, bg = 0;  // 0xRRGGBB
  bool wide = false;               // a full-width character over this cell and the next

  bool operator==(const TermCell&) const = default;
};

class TerminalPicture {
 public:
  explicit TerminalPicture(bool trueColour, SymbolSet symbols = SymbolSet::kBlocks)
      : trueColour_(trueColour), painter_(symbols) {}

  // Takes the picture of the machine at time `now` (blink phase included).
  void Build(const platform::FrontEndFace& machine, double now);
  // The output that brings the terminal from the last update to the picture built last:
  // `count` rows from row `first` (0-based) of the picture, the first of them at 0-based
  // (row, column) of the terminal.  `full` rewrites every cell (after a clear, a resize, or
  // a change of the rows shown).  The cursor shows only on a row shown.
  std::string Update(int originRow, int originColumn, bool full, int first = 0, int count = kRows);

  const TermCell& Cell(int row, int column) const { return next_[row * kColumns + column]; }
  bool trueColour() const { return trueColour_; }

 private:
  void AppendColours(std::string& out, uint32_t fg, uint32_t bg);
  int Colour256(uint32_t rgb);

  bool trueColour_;
  std::array<TermCell, kColumns * kRows> next_{}, shown_{};
  bool cursorShown_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool haveShown_ = false;
  // The colours the terminal is set to, when known.
  bool coloursKnown_ = false;
  uint32_t fgNow_ = 0, bgNow_ = 0;
  std::unordered_map<uint32_t, int> cache256_;
  std::vector<uint32_t> frame_;
  // The graphics plane as last seen, and how much of each half cell each colour covered:
  // a band of cells whose graphics did not change is not counted again.
  using Histogram = std::array<uint16_t, 8>;
  std::vector<uint8_t> plane_;
  std::array<Histogram, kColumns * kRows> upper_{}, lower_{};
  std::array<int, 8> canonical_{};
  std::array<uint32_t, 8> paletteSeen_{};
  // The graphics of each cell as symbols, painted again with its band.
  SymbolPainter painter_;
  std::vector<std::pair<uint32_t, uint32_t>> ranks_;  // the colours' order from the rarest, as given to it
  std::array<uint32_t, 8> amount_{};  // pixels of each palette entry in plane_
  size_t amountsFresh_ = 0;           // plane_'s size when amount_ was counted whole
  std::array<SymbolCell, kColumns * kRows> symbols_{};
  std::vector<uint32_t> band_;
  int countedCellHeight_ = 0;
  uint64_t graphicsSeen_ = 0;  // the machine's graphics generation when last looked at
  std::array<uint64_t, kRows> rowSeen_{};  // each text row's generation when last built
  int builtRows_ = 0;                      // the text rows of the mode last built
  uint32_t rowsBuilt_ = 0;                 // the rows built since the last update, row r as bit r
};

}  // namespace tty
