// Scaling the picture to any size with sharp pixels: the sharp-bilinear filter.
//
// Each picture pixel becomes a block of the output in its own colour; only where two blocks
// meet does one output pixel mix them, in proportion to how much of it each covers.  At a
// whole multiple that is nearest-neighbour scaling; between them, edges stay one output
// pixel soft and glyphs stay crisp, where plain bilinear filtering would blur them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace common {

class SharpScaler {
 public:
  // From a source of srcWidth x srcHeight to an output of width x height (each at least 1).
  void Configure(int srcWidth, int srcHeight, int width, int height);
  int width() const { return static_cast<int>(xs_.size()); }
  int height() const { return static_cast<int>(ys_.size()); }

  // Writes output rows [y0, y1) from `src` (0xXXRRGGBB, srcWidth a row) to `out`, whose
  // row y starts at out + y * pitch (pitch in pixels).  The top byte written is 0xFF.
  void ScaleRows(const uint32_t* src, uint32_t* out, size_t pitch, int y0, int y1) const;
  // The output rows [y0, y1) that show something of source rows [sy0, sy1).
  void RowsFor(int sy0, int sy1, int& y0, int& y1) const;

 private:
  // An output position samples source positions i and i + 1, the second with weight w/256.
  struct Tap {
    int i;
    uint32_t w;
  };
  static std::vector<Tap> Taps(int from, int to);
  int srcWidth_ = 0, srcHeight_ = 0;
  std::vector<Tap> xs_, ys_;
};

}  // namespace common
