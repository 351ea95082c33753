// The graphics plane as terminal symbols, chosen per cell by libchafa.
//
// A band of the picture one text row high becomes 80 cells, each a symbol (blocks,
// quadrants, sextants, wedges and line drawings, or Braille dots) with the two colours that
// show its pixels best: a line of one pixel keeps a stroke, a dithered tile averages to its
// colour.
#pragma once

#include <cstdint>
#include <string>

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
  // cells of one row: `width` / `columns` pixels a cell.
  void PaintRow(const uint32_t* pixels, int width, int height, int columns, SymbolCell* out);

 private:
  struct Chafa;
  Chafa* chafa_;
};

}  // namespace tty
