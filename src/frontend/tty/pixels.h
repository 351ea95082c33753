// The picture itself in terminals that show images: the kitty graphics protocol and sixel.
//
// The picture is scaled here to the largest 16:10 size the terminal's cells (and sixel's
// size limit) hold, with a filter that keeps thin strokes, and goes out in bands one
// terminal row high each, so a change sends only the rows (for sixel, the cells of a row)
// it touches.  Both protocols get the scaled pixels as they are: the terminal does not
// scale them again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tty {

enum class GraphicsMode { kSymbols, kBraille, kKitty, kSixel };

// What the terminal said to the start-up queries (Query's replies).
struct TerminalReplies {
  bool kitty = false;      // the kitty graphics query was answered OK
  bool sixel = false;      // primary device attributes include 4
  bool attributes = false; // the device attributes arrived (they come last)
  int cellWidth = 0, cellHeight = 0;  // pixels of one cell, 0 when not told
  // The largest sixel image in pixels (XTSMGRAPHICS), 0 when not told.
  int graphicsWidth = 0, graphicsHeight = 0;
  std::string rest;        // other bytes (keys typed meanwhile), in order
};

// The queries: kitty's graphics query action, the cell size in pixels, sixel's largest
// image, and the primary device attributes, which every terminal answers, last.
std::string_view GraphicsQueries();
// The query of sixel's largest image alone (asked again when the terminal is resized).
std::string_view GraphicsSizeQuery();
// Reads the replies out of what the terminal sent.
TerminalReplies ParseReplies(std::string_view bytes);
// The mode for the KORVA_GRAPHICS setting ("symbols", "braille", "kitty", "sixel", or
// empty / "auto" for what the terminal answered).
GraphicsMode ChooseMode(const char* setting, const TerminalReplies& replies);

// Where the picture stands in a terminal of `columns` x `rows` cells of `cellWidth` x
// `cellHeight` pixels: its size, the largest with the proportions of 640 x 400 that the
// cells and the limit (`maxWidth` x `maxHeight`, 0 for none) hold, and its place, centred.
struct PictureLayout {
  int width = 0, height = 0;  // pixels; 0 when no picture of at least half size fits
  int cellWidth = 8, cellHeight = 16;
  int row = 0, column = 0;    // the top left cell, 0-based
  int rows = 0, columns = 0;  // the cells it covers
  bool fits() const { return width > 0; }
  bool operator==(const PictureLayout&) const = default;
};
PictureLayout FitPicture(int columns, int rows, int cellWidth, int cellHeight, int maxWidth = 0, int maxHeight = 0);

// The 640 x 400 picture scaled to any size by area: each output pixel is the colour its
// area of the picture covers most, mixed with the second colour there in quarters (at
// most half), so a line thinner than an output pixel stays as a fainter line, colours stay
// few (for sixel's registers), and at a whole multiple every pixel keeps its colour.
class PictureScaler {
 public:
  void Configure(int width, int height);
  int width() const { return static_cast<int>(xTaps_.size()); }
  int height() const { return static_cast<int>(yTaps_.size()); }
  // Output columns [x0, x1) of rows [y0, y1) from `frame` (0xXXRRGGBB, 640 x 400) to `out`,
  // x1 - x0 a row.
  void Scale(const uint32_t* frame, int x0, int x1, int y0, int y1, uint32_t* out) const;
  // The picture rows (columns) that output rows (columns) [from, to) read: [first, last).
  void SourceRows(int from, int to, int& first, int& last) const;
  void SourceColumns(int from, int to, int& first, int& last) const;

 private:
  struct Tap {
    int first = 0, count = 0;  // source positions first .. first + count - 1
    uint8_t weight[4] = {};    // their shares, in 64ths
  };
  static void Taps(int source, int size, std::vector<Tap>& taps);
  std::vector<Tap> xTaps_, yTaps_;
};

// One band of `height` rows of 0xXXRRGGBB pixels, `width` wide, as a kitty image of id `id`
// shown at the cursor, replacing the image of that id: over `columns` x `rows` cells,
// scaled to them by the terminal, or at its own size in pixels when `columns` is 0.
std::string KittyBand(const uint32_t* pixels, int width, int height, int id, int columns, int rows);
// Deletes every image the program placed.
std::string_view KittyClear();

// Pixels (0xXXRRGGBB, `width` x `height`) as a sixel image drawn at the cursor.
std::string SixelImage(const uint32_t* pixels, int width, int height);

}  // namespace tty
