// The picture itself in the terminal: the replies that choose kitty or sixel, and the
// images sent, read back to pixels and compared with the composed frame.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frontend/tty/pixels.h"
#include "frontend/tty/terminal.h"
#include "frontend/tty/tty_host.h"
#include "platform/cp932.h"
#include "test_machine.h"

namespace {

using tty::GraphicsMode;

// Each row runs a byte string through ParseReplies, then lets ChooseMode pick from the setting and
// the parsed result. The replies are taken out of the stream and whatever else arrived must come
// back in `rest`, or keys typed during the query would be lost.
TEST(TerminalReplies, ChooseTheModeTheTerminalCanShow) {
  struct Case {
    const char* what;
    std::string replies;
    // Null and "auto" both leave the choice to the replies; a mode's name overrides them, even
    // when they say otherwise or nothing came.
    const char* setting;
    GraphicsMode mode;
    std::string rest;
  };
  // The first number of a device attributes reply is the terminal's class and the features follow
  // it, so a 4 means sixel only from the second number on: "?62;4c" has it, "?4;6c" does not.
  const Case cases[] = {
      {"kitty answers OK", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", nullptr, GraphicsMode::kKitty, ""},
      {"kitty's error is no kitty", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62;22c", nullptr, GraphicsMode::kSymbols, ""},
      {"attributes with 4: sixel", "\x1b[?63;1;2;4;6;9;15;22c", nullptr, GraphicsMode::kSixel, ""},
      {"attributes without 4", "\x1b[?1;2c", "auto", GraphicsMode::kSymbols, ""},
      {"a 4 that is the first number is not sixel", "\x1b[?4;6c", nullptr, GraphicsMode::kSymbols, ""},
      {"nothing answered", "", nullptr, GraphicsMode::kSymbols, ""},
      {"keys typed meanwhile are kept", "y\x1b[A\x1b[?62;4c\r", nullptr, GraphicsMode::kSixel, "y\x1b[A\r"},
      {"a reply cut off is kept as it came", "y\x1b_Gi=31;O", nullptr, GraphicsMode::kSymbols, "y\x1b_Gi=31;O"},
      {"mouse reports are no replies", "\x1b[<0;10;5M\x1b[?62c", nullptr, GraphicsMode::kSymbols, "\x1b[<0;10;5M"},
      {"forced symbols", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", "symbols", GraphicsMode::kSymbols, ""},
      {"forced Braille", "", "braille", GraphicsMode::kBraille, ""},
      {"forced kitty", "\x1b[?62;4c", "kitty", GraphicsMode::kKitty, ""},
      {"forced sixel", "", "sixel", GraphicsMode::kSixel, ""},
      {"sixel's size limit is no key", "\x1b[?2;0;1000;648S\x1b[?62;4c", nullptr, GraphicsMode::kSixel, ""},
      {"nor is its refusal", "\x1b[?2;3;0S\x1b[?1;3;0S\x1b[?62c", nullptr, GraphicsMode::kSymbols, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tty::TerminalReplies r = tty::ParseReplies(k.replies);
    EXPECT_EQ(tty::ChooseMode(k.setting, r), k.mode);
    EXPECT_EQ(r.rest, k.rest);
  }
  // The two size reports order their numbers differently: the cell report gives height before
  // width (20, then 10), the sixel limit gives width before height (1000, then 648).
  tty::TerminalReplies size = tty::ParseReplies("\x1b[6;20;10t\x1b[?2;0;1000;648S\x1b[?62c");
  EXPECT_EQ(size.cellWidth, 10);
  EXPECT_EQ(size.cellHeight, 20);
  EXPECT_EQ(size.graphicsWidth, 1000);
  EXPECT_EQ(size.graphicsHeight, 648);
  // This tells that an attributes reply came at all, whatever features it lists.
  EXPECT_TRUE(size.attributes);
  // A refusal (status 3), and mlterm's answer about another item, tell no limit.
  tty::TerminalReplies refused = tty::ParseReplies("\x1b[?2;3;0S\x1b[?1;3;0S\x1b[?62;4c");
  // Zero is also what the layout cases below pass as maxW and maxH for no limit, so a refusal must
  // leave it there and not store one of its own numbers.
  EXPECT_EQ(refused.graphicsWidth, 0);
  EXPECT_EQ(refused.graphicsHeight, 0);
}

TEST(PictureLayout, TheLargestPictureOfTheWindowsProportionsThatFits) {
  struct Case {
    const char* what;
    int columns, rows, cw, ch, maxW, maxH;
    tty::PictureLayout want;  // width, height, cell size, row, column, rows, columns
  };
  // In the second case 23 rows of 16 give 368 pixels. Width goes in steps of 8 to keep 8:5 in
  // whole pixels: 592 would need 370 rows, so 584 x 365 is the largest. It covers 584 / 8 = 73
  // columns, and (80 - 73) / 2 leaves it at column 3. With cells of 13 pixels, 992 / 13 rounds up
  // to 77 columns.
  const Case cases[] = {
      {"80 x 25 cells of 8 x 16: the picture as it is", 80, 25, 8, 16, 0, 0, {640, 400, 8, 16, 0, 0, 25, 80}},
      {"80 x 23 (sixel in 80 x 24): scaled into the rows", 80, 23, 8, 16, 0, 0, {584, 365, 8, 16, 0, 3, 23, 73}},
      {"cells of 13 x 27 within xterm's 1000 x 648", 80, 23, 13, 27, 1000, 648, {992, 620, 13, 27, 0, 1, 23, 77}},
      {"xterm's default font, 6 x 13", 80, 23, 6, 13, 480, 312, {472, 295, 6, 13, 0, 0, 23, 79}},
      {"a wide terminal: centred", 200, 50, 8, 16, 0, 0, {1280, 800, 8, 16, 0, 20, 50, 160}},
      {"a limit under half size: none", 80, 25, 8, 16, 300, 200, {0, 0, 8, 16, 0, 0, 0, 0}},
      {"too few columns: none", 30, 25, 8, 16, 0, 0, {0, 0, 8, 16, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const tty::PictureLayout l = tty::FitPicture(k.columns, k.rows, k.cw, k.ch, k.maxW, k.maxH);
    EXPECT_EQ(l, k.want) << l.width << "x" << l.height << " at " << l.row << "," << l.column << " over " << l.rows
                         << "x" << l.columns;
    // A layout that does not fit has zero sizes, which would meet these checks without proving
    // anything.
    if (l.fits()) {
      // Cross-multiplied to stay in whole numbers: 584 * 5 and 365 * 8 are both 2920.
      EXPECT_EQ(l.width * 5, l.height * 8) << "the proportions of 640 x 400";
      EXPECT_LE(l.column + l.columns, k.columns);
      EXPECT_LE(l.row + l.rows, k.rows);
    }
  }
}

// The picture averaged over each output pixel's area, exactly: what a person sees of it.
std::vector<uint32_t> AreaAverage(const std::vector<uint32_t>& frame, int width, int height) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The span of source pixels under one output pixel, with fractions. At width 584 the first
      // runs from 0 to about 1.096: all of pixel 0 and a tenth of pixel 1. At 1280 each span is
      // half a source pixel.
      const double sx0 = x * 640.0 / width, sx1 = (x + 1) * 640.0 / width;
      const double sy0 = y * 400.0 / height, sy1 = (y + 1) * 400.0 / height;
      double sum[3] = {0, 0, 0}, total = 0;
      // The tests against 400 and 640 stop a span whose end is rounded slightly past the edge from
      // reading outside the frame.
      for (int sy = static_cast<int>(sy0); sy < sy1 && sy < 400; ++sy)
        for (int sx = static_cast<int>(sx0); sx < sx1 && sx < 640; ++sx) {
          // The weight is the area shared by the source pixel and the span: overlap across times
          // overlap down.
          const double w = (std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0)) *
                           (std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0));
          const uint32_t c = frame[static_cast<size_t>(sy) * 640 + sx];
          sum[0] += w * ((c >> 16) & 0xFF), sum[1] += w * ((c >> 8) & 0xFF), sum[2] += w * (c & 0xFF);
          total += w;
        }
      // Adding 0.5 rounds to the nearest value. The top byte stays zero, so exact comparisons with
      // composed frames must mask theirs off.
      out[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(sum[0] / total + 0.5) << 16 |
                                                static_cast<uint32_t>(sum[1] / total + 0.5) << 8 |
                                                static_cast<uint32_t>(sum[2] / total + 0.5);
    }
  return out;
}

// Compares red, green and blue one by one and ignores the top byte, which differs between composed
// frames and averaged ones.
bool Within(uint32_t a, uint32_t b, int tolerance) {
  for (int s : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

TEST(PictureScaler, KeepsEveryStrokeAtAnySize) {
  // One white line a pixel thin on black, across and down, at every place: each shows in
  // the scaled picture, at a quarter of its brightness at least.
  for (int size : {472, 584, 640, 992, 1280}) {
    SCOPED_TRACE(size);
    tty::PictureScaler scaler;
    // Every size in the list is a multiple of 8, so dividing first loses nothing: 472 gives 295,
    // 584 gives 365.
    scaler.Configure(size, size / 8 * 5);
    const int h = size / 8 * 5;
    std::vector<uint32_t> frame(640 * 400), column(static_cast<size_t>(h)), row(static_cast<size_t>(size));
    for (int line = 0; line < 400; ++line) {
      std::fill(frame.begin(), frame.end(), 0xFF000000);
      for (int x = 0; x < 640; ++x) frame[static_cast<size_t>(line) * 640 + x] = 0xFFFFFFFF;
      // The ranges are output pixels, x from 100 up to 101 and y from 0 up to h, and the result is
      // packed without gaps, so h values are enough. The line spans the full width, so any output
      // column would do.
      scaler.Scale(frame.data(), 100, 101, 0, h, column.data());
      uint32_t brightest = 0;
      for (uint32_t c : column) brightest = std::max(brightest, c & 0xFF);
      // 0x3F is 63 of 255. At 472 wide the line is 0.7375 output pixels thick; averaged by area
      // and split evenly over two pixels it would still reach about 94, so the bound leaves the
      // scaler some room.
      ASSERT_GE(brightest, 0x3Fu) << "row " << line;
    }
    for (int line = 0; line < 640; ++line) {
      std::fill(frame.begin(), frame.end(), 0xFF000000);
      for (int y = 0; y < 400; ++y) frame[static_cast<size_t>(y) * 640 + line] = 0xFFFFFFFF;
      scaler.Scale(frame.data(), 0, size, 50, 51, row.data());
      uint32_t brightest = 0;
      for (uint32_t c : row) brightest = std::max(brightest, c & 0xFF);
      ASSERT_GE(brightest, 0x3Fu) << "column " << line;
    }
  }
}

// A screen of the game's kind: panels, lines of one pixel, a circle, and text over them.
void DrawScreen(platform::Machine& m) {
  // Both corners are included, so 0, 0 to 639, 399 covers the whole picture.
  auto box = [&](int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) m.SetPixel(x, y, c);
  };
  box(0, 0, 639, 399, 1);
  // Drawing order matters: the black box laid inside this one leaves a frame four pixels thick,
  // and the text rows below fall inside it.
  box(16, 16, 623, 120, 7);
  box(20, 20, 619, 116, 0);
  box(40, 150, 300, 380, 3);
  // Two diagonals that cross at x 440, y 260, where i is 100.
  for (int i = 0; i < 200; ++i) m.SetPixel(340 + i, 160 + i, 6), m.SetPixel(540 - i, 160 + i, 2);
  // Half-degree steps at radius 90 move about 0.79 pixels each, short enough to leave no gaps in
  // the circle.
  for (int a = 0; a < 720; ++a) {
    const double t = a * 3.14159265 / 360;
    m.SetPixel(470 + static_cast<int>(90 * std::cos(t)), 270 + static_cast<int>(90 * std::sin(t)), 4);
  }
  m.SetAttribute(7);
  for (int r = 2; r < 7; r += 2) {
    m.SetCursor(r, 4);
    m.WriteText(platform::Utf8ToCp932("ステージ　０点　こるば KORVA 正答率 42.5% ボーダーライン"));
  }
}

TEST(PictureScaler, LooksLikeThePictureAveragedOverEachPixel) {
  TestMachine tm;
  DrawScreen(tm.machine);
  const std::vector<uint32_t> frame = tm.face.Compose(0);
  for (int size : {472, 584, 640, 992, 1280}) {
    SCOPED_TRACE(size);
    const int h = size / 8 * 5;
    tty::PictureScaler scaler;
    scaler.Configure(size, h);
    std::vector<uint32_t> out(static_cast<size_t>(size) * h);
    scaler.Scale(frame.data(), 0, size, 0, h, out.data());
    const std::vector<uint32_t> want = AreaAverage(frame, size, h);
    // Counts matching pixels instead of requiring all: a scaler that keeps thin strokes visible
    // may differ from a plain average at some edges. At 640 x 400 the 0.5 percent allowed is 1280
    // pixels.
    size_t near = 0;
    for (size_t i = 0; i < out.size(); ++i) near += Within(out[i], want[i], 48);
    EXPECT_GE(static_cast<double>(near) / out.size(), 0.995);
    // Only 640 and 1280 pass this test. Each output pixel there lies within a single source pixel,
    // so there is nothing to blend and the result must be exact.
    if (size % 640 == 0) {
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i] & 0xFFFFFF, want[i]) << "a whole multiple keeps each pixel";
    }
  }
}

// A picture with graphics and text, for the images.
void Draw(platform::Machine& m) {
  // Tiles of 7 x 5 pixels, a third of them filled. The colours run from 1 to 7 and change with
  // every step across or down, so an image placed one pixel off does not match.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      if ((x / 7 + y / 5) % 3 == 0) m.SetPixel(x, y, static_cast<uint8_t>(1 + (x + y) % 7));
  m.SetCursor(3, 10);
  m.SetAttribute(6);
  m.WriteText(platform::Utf8ToCp932("こるば KORVA"));
}

// The images of the output placed on a canvas of cells `cw` x `ch` pixels: each image
// goes where the cursor was addressed before it, `decode` turning it into pixels.
struct Placed {
  // Cell position counted from 0; width and height below are in pixels.
  int row, column;
  std::vector<uint32_t> pixels;
  int width, height;
};

// `at` is the offset of the first number. Terminals count from 1, so "5;12H" gives row 4, column
// 11. Both numbers must be written out, since stoi throws where it finds no digits.
void Address(const std::string& out, size_t at, int& row, int& column) {
  row = std::stoi(out.substr(at)) - 1;
  column = std::stoi(out.substr(out.find(';', at) + 1)) - 1;
}

// Walks the output as a terminal would: cursor addresses set the place, graphics commands collect
// base64 until the last chunk, and the decoded PNG is then stored at the current place. Sequences
// are expected to be complete.
std::vector<Placed> KittyImages(const std::string& out) {
  std::vector<Placed> images;
  int row = 0, column = 0;
  std::string payload;
  for (size_t i = 0; i < out.size();) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      // The first letter after the opening bytes ends the sequence, as parameters hold no letters.
      size_t end = out.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (out[end] == 'H') Address(out, i + 2, row, column);
      i = end + 1;
    } else if (out.compare(i, 3, "\x1b_G") == 0) {
      size_t end = out.find("\x1b\\", i);
      std::string body = out.substr(i + 3, end - i - 3);
      size_t semi = body.find(';');
      std::string keys = body.substr(0, semi);
      // Commands with a=d delete images and carry no pixels, so they add nothing to the payload.
      if (keys.find("a=d") == std::string::npos) {
        payload += body.substr(semi + 1);
        // An image may come in several chunks, and m=0 marks the last. The sender has to write it
        // out even for an image of one chunk, or this reader would go on collecting.
        if (keys.find("m=0") != std::string::npos) {
          EXPECT_EQ(keys.find("c="), std::string::npos) << "shown at its own size, not scaled by the terminal";
          std::vector<uint8_t> png;
          // `v` gathers six bits per character and `bits` counts those not yet used. "TQ==" brings
          // 12 bits: the first eight make 0x4D, and the four left over are padding and dropped.
          uint32_t v = 0;
          int bits = 0;
          for (char c : payload) {
            if (c == '=') break;
            const char* p = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c);
            v = v << 6 | static_cast<uint32_t>(p - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
            bits += 6;
            if (bits >= 8) {
              bits -= 8;
              png.push_back(static_cast<uint8_t>(v >> bits));
            }
          }
          // libpng's simplified reader needs a zeroed structure with its version set before the
          // first call, which fills in the size; the format is chosen between the two calls.
          png_image image{};
          image.version = PNG_IMAGE_VERSION;
          EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
          // Bytes in the order blue, green, red, alpha read as 0xAARRGGBB on a little-endian
          // machine, the layout of the composed frame.
          image.format = PNG_FORMAT_BGRA;
          Placed placed{row, column, std::vector<uint32_t>(image.width * image.height), static_cast<int>(image.width),
                        static_cast<int>(image.height)};
          EXPECT_TRUE(png_image_finish_read(&image, nullptr, placed.pixels.data(), 0, nullptr));
          images.push_back(std::move(placed));
          // Without this the next image's base64 would be appended to this one's.
          payload.clear();
        }
      }
      i = end + 2;
    } else {
      ++i;
    }
  }
  return images;
}

// A small sixel decoder: the palette's registers (in percent) and the six-row strips.
std::vector<Placed> SixelImages(const std::string& out) {
  std::vector<Placed> images;
  int row = 0, column = 0;
  for (size_t i = 0; i < out.size();) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      size_t end = out.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (out[end] == 'H') Address(out, i + 2, row, column);
      i = end + 1;
      continue;
    }
    // ESC P opens a sixel image. Anything else that is not a cursor sequence is passed over byte
    // by byte.
    if (out.compare(i, 2, "\x1bP") != 0) {
      ++i;
      continue;
    }
    // The letter q ends the header's parameters; the picture data runs from there to the closing
    // ESC and backslash.
    size_t q = out.find('q', i);
    size_t end = out.find("\x1b\\", q);
    std::string body = out.substr(q + 1, end - q - 1);
    i = end + 2;
    // The size stays zero until the raster attributes are read, and `put` drops pixels outside the
    // size, so the attributes must come before the first strip.
    Placed placed{row, column, {}, 0, 0};
    std::map<int, uint32_t> palette;
    int colour = 0, x = 0, y = 0;
    // Reads digits from position k and leaves k on the first character after them; with no digits
    // it returns 0 and does not move.
    auto number = [&](size_t& k) {
      int n = 0;
      while (k < body.size() && std::isdigit(static_cast<unsigned char>(body[k]))) n = n * 10 + (body[k++] - '0');
      return n;
    };
    // A character minus '?' holds six pixels of one column, the lowest bit on top: '~' is 63 and
    // sets all six, 'A' is 2 and sets the second only. Clear bits paint nothing, which lets
    // several colours share a strip.
    auto put = [&](char c, int count) {
      for (int n = 0; n < count; ++n, ++x)
        for (int b = 0; b < 6; ++b)
          if ((c - '?') & (1 << b)) {
            // Strips are six rows high even when the image's height is no multiple of six: at
            // height 20 the last strip starts at 18, and its lower four rows fall outside.
            const int py = y + b;
            if (x < placed.width && py < placed.height)
              placed.pixels[static_cast<size_t>(py) * placed.width + x] = palette[colour];
          }
    };
    for (size_t k = 0; k < body.size();) {
      const char c = body[k];
      if (c == '"') {
        ++k;
        // The first two numbers are the pixel's aspect ratio and are skipped; width and height
        // follow.
        number(k), ++k, number(k), ++k;
        placed.width = number(k);
        ++k;
        placed.height = number(k);
        // The filler marks pixels that no strip paints, so a hole shows up in the comparison as a
        // wrong colour and not as black.
        placed.pixels.assign(static_cast<size_t>(placed.width) * placed.height, 0xDEADBEEF);
      } else if (c == '#') {
        ++k;
        colour = number(k);
        // A register number alone selects a colour; with more numbers it defines the colour too.
        // In "#3;2;100;0;50" the 2 names the RGB system, and the percentages become 255, 0 and
        // 127. Such rounding is one reason sixel pictures are compared with a tolerance.
        if (k < body.size() && body[k] == ';') {
          ++k;
          number(k), ++k;
          int r = number(k);
          ++k;
          int g = number(k);
          ++k;
          int b = number(k);
          palette[colour] = static_cast<uint32_t>(r * 255 / 100) << 16 | static_cast<uint32_t>(g * 255 / 100) << 8 |
                            static_cast<uint32_t>(b * 255 / 100);
        }
      } else if (c == '!') {
        // A repeat count: "!12~" paints twelve full columns.
        ++k;
        int count = number(k);
        put(body[k++], count);
      } else if (c == '$') {
        // Back to the left edge of the same strip, so that the next colour is laid over it; '-'
        // moves on to the next six rows.
        x = 0, ++k;
      } else if (c == '-') {
        x = 0, y += 6, ++k;
      } else if (c >= '?' && c <= '~') {
        put(c, 1), ++k;
      } else {
        ++k;
      }
    }
    images.push_back(std::move(placed));
  }
  return images;
}


// The terminal's screen in pixels, `cw` x `ch` a cell: each image drawn where it was placed.
struct Canvas {
  int cw, ch, width, height;
  std::vector<uint32_t> pixels;
  // The pixel buffer's size uses width and height, which works because they are declared, and so
  // initialised, before it. Zero means nothing was drawn there.
  Canvas(int cw_, int ch_, int columns, int rows)
      : cw(cw_), ch(ch_), width(columns * cw_), height(rows * ch_), pixels(static_cast<size_t>(width) * height, 0) {}
  // Draws over what is already there, as a terminal does, so partial updates build on the earlier
  // picture. Returns the number of images for the tests to check.
  size_t Apply(const std::vector<Placed>& images) {
    for (const Placed& p : images)
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          const int cx = p.column * cw + x, cy = p.row * ch + y;
          // The expectation reports an image that runs over the edge, and the test after it keeps
          // that image from writing outside the buffer.
          EXPECT_TRUE(cx < width && cy < height) << "an image beyond the screen";
          if (cx < width && cy < height) pixels[static_cast<size_t>(cy) * width + cx] = p.pixels[static_cast<size_t>(y) * p.width + x] & 0xFFFFFF;
        }
    return images.size();
  }
  // The picture's area of the screen, as the layout places it.
  std::vector<uint32_t> Picture(const tty::PictureLayout& l) const {
    // Cells become pixels here: a layout at column 3 with cells 8 wide starts at x 24.
    std::vector<uint32_t> out(static_cast<size_t>(l.width) * l.height);
    for (int y = 0; y < l.height; ++y)
      for (int x = 0; x < l.width; ++x)
        out[static_cast<size_t>(y) * l.width + x] = pixels[static_cast<size_t>(l.row * ch + y) * width + l.column * cw + x];
    return out;
  }
};

TEST(TerminalPixels, KittyShowsEveryScreenWholeInTheSameRows) {
  // 25 rows and 20 rows of text alike fill the 25 rows of the terminal, the picture exact.
  for (int textRows : {25, 20}) {
    SCOPED_TRACE(textRows);
    TestMachine tm;
    if (textRows == 20) tm.machine.SetTextRows(20);
    Draw(tm.machine);
    tty::Terminal terminal;  // not opened: the host writes nothing itself here
    // With cells of 8 x 16 the 80 x 25 screen is exactly 640 x 400, so nothing is scaled and each
    // pixel can be compared for equality.
    tty::TtyHost host(terminal, true, GraphicsMode::kKitty, 8, 16);
    Canvas canvas(8, 16, 80, 25);
    // The first update sends one image for each terminal row.
    EXPECT_EQ(canvas.Apply(KittyImages(host.PixelUpdate(tm.face, 0))), 25u);
    std::vector<uint32_t> frame = tm.face.Compose(0);
    std::vector<uint32_t> shown = canvas.Picture(host.layout());
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(shown[i], frame[i] & 0xFFFFFF) << "pixel " << i;
    // A change on one text row sends the terminal rows that show it only.
    tm.machine.SetCursor(textRows - 5, 0);
    tm.machine.WriteText("changed");
    // With 25 text rows a changed row is 16 pixels high and matches one terminal row. With 20 it
    // is 20 high: text row 15 covers y 300 to 319, which touches terminal rows 18 and 19.
    EXPECT_EQ(canvas.Apply(KittyImages(host.PixelUpdate(tm.face, 0))), textRows == 25 ? 1u : 2u);
    frame = tm.face.Compose(0);
    // The canvas still holds the first update, so a changed row that was not sent would show as
    // old pixels here.
    shown = canvas.Picture(host.layout());
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(shown[i], frame[i] & 0xFFFFFF) << "pixel " << i;
  }
}

TEST(TerminalPixels, SixelScalesThePictureIntoTheTerminal) {
  struct Case {
    const char* what;
    int columns, rows, cw, ch, maxW, maxH, textRows;
    int width;  // of the picture shown
  };
  // In the first case 24 usable rows of 20 give 480 pixels, and 480 * 8 / 5 is the width of 768,
  // within the 800 that 80 columns offer.
  const Case cases[] = {
      {"80 x 25, cells of 10 x 20: 24 rows, the last kept free", 80, 25, 10, 20, 0, 0, 25, 768},
      {"a question screen of 20 rows likewise", 80, 25, 10, 20, 0, 0, 20, 768},
      {"80 x 24, xterm's cells of 6 x 13 and its limit", 80, 24, 6, 13, 480, 312, 25, 472},
      {"cells of 13 x 27 within 1000 x 648", 80, 24, 13, 27, 1000, 648, 20, 992},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestMachine tm;
    if (k.textRows == 20) tm.machine.SetTextRows(20);
    DrawScreen(tm.machine);
    tty::Terminal terminal;
    tty::TtyHost host(terminal, true, GraphicsMode::kSixel, k.cw, k.ch, k.maxW, k.maxH);
    // The host must know the terminal's size before its layout is read, as the canvas comparison
    // and the bounds below depend on it.
    host.Resize(k.columns, k.rows);
    const tty::PictureLayout l = host.layout();
    ASSERT_EQ(l.width, k.width);
    Canvas canvas(k.cw, k.ch, k.columns, k.rows);
    canvas.Apply(SixelImages(host.PixelUpdate(tm.face, 0)));
    // Looks at the top pixel line of the last row, which an image reaching too far down would
    // cross first. The screen drawn has a coloured background at its bottom edge, so a spill would
    // not pass for untouched black.
    for (int x = 0; x < canvas.width; ++x)
      ASSERT_EQ(canvas.pixels[static_cast<size_t>(k.rows - 1) * k.ch * canvas.width + x], 0u) << "the last row stays free";
    // Composes the frame anew at each call, so the same check serves before and after the change.
    auto check = [&] {
      const std::vector<uint32_t> want = AreaAverage(tm.face.Compose(0), l.width, l.height);
      const std::vector<uint32_t> shown = canvas.Picture(l);
      size_t near = 0;
      for (size_t i = 0; i < want.size(); ++i) near += Within(shown[i], want[i], 48);
      EXPECT_GE(static_cast<double>(near) / want.size(), 0.995);
    };
    check();
    // A few changed characters send a few cells of one or two rows.
    tm.machine.SetCursor(k.textRows - 5, 30);
    tm.machine.WriteText("changed");
    const std::vector<Placed> images = SixelImages(host.PixelUpdate(tm.face, 0));
    EXPECT_LE(images.size(), 3u);
    // Seven characters are 56 of 640 pixels, about 67 in a picture 768 wide, well under the limit
    // of 256. An update that sent whole rows would fail here.
    for (const Placed& p : images) EXPECT_LT(p.width, l.width / 3);
    canvas.Apply(images);
    // Checks the whole picture again, so both the changed cells and those left alone must be
    // right.
    check();
  }
}

}  // namespace
