// The graphics plane as terminal symbols, chosen per cell by libchafa.
//
// A band of the picture one text row high becomes 80 cells, each a symbol (blocks,
// quadrants, sextants, wedges and line drawings, or Braille dots) with the two colours that
// show its pixels best: a dithered tile averages to its colour.  A thin stroke that stands
// out from its ground (a panel's edge, the radar chart's circle and octagon) is drawn as a
// line of box drawing in its own colour, joined to its neighbours, or as a block or sextant
// where it is a blot.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tty {

enum class SymbolSet { kBlocks, kBraille };

struct SymbolCell {
  std::string glyph;  // UTF-8, one column wide
  uint32_t fg = 0, bg = 0;  // 0xRRGGBB
};

class SymbolPainter {
 public:
  explicit SymbolPainter(SymbolSet set = SymbolSet::kBlocks);
  ~SymbolPainter();
  SymbolPainter(const SymbolPainter&) = delete;
  SymbolPainter& operator=(const SymbolPainter&) = delete;

  // Paints `pixels` (0xRRGGBB, `width` x `height`, rows top to bottom) into `columns`
  // cells of one row: `width` / `columns` pixels a cell.  `above` and `below` are the
  // picture's rows next to the band (`width` pixels; null at the picture's edge): a stroke
  // that goes on into the next row of cells is drawn as a line that joins it.  Cells met
  // before with the same pixels around them are taken as painted then.  With `only`, the
  // cells whose entry is false are left as they are in `out` (their pixels need not be given).
  void PaintRow(const uint32_t* pixels, int width, int height, int columns, SymbolCell* out,
                const uint32_t* above = nullptr, const uint32_t* below = nullptr, const bool* only = nullptr);
  // How many pixels of each colour (0xRRGGBB) the whole picture holds: where strokes of
  // several colours meet in a cell, the rarest is drawn.  Set before painting; a change
  // calls for painting every row again.
  void SetAmounts(const std::vector<std::pair<uint32_t, uint32_t>>& amounts);

 private:
  struct Chafa;
  Chafa* chafa_;
};

}  // namespace tty
