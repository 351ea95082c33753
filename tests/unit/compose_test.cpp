// The composed picture: text over graphics, glyphs, blinking, the cursor, and its PNG file.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/png.h"
#include "test_machine.h"

namespace {

using platform::kTextColours;
using platform::kWidth;

// Checks the frame that Compose builds from the machine's text and graphics, at a clock time that
// is only an argument, so no test has to sleep. Most tests draw through `m`, compose, and compare
// pixels with the glyph tables, directly or as strings of '#' and '.'; a few look at the glyph
// tables alone. FrameStamp, NextPictureChange and ComposeChanges are held to the same picture: the
// stamp must move when it changes, the next change must be where the stamp moves, and partial
// composition must equal a whole one. The last test sends a frame through a PNG file and back.
constexpr uint32_t kOpaque = 0xFF000000u;
// Also serves as the expected value of graphics pixels, since a palette entry set to digital
// colour n shows the same value as text of colour n.
uint32_t Text(int colour) { return kOpaque | kTextColours[colour]; }

// One byte a row, with the leftmost pixel in bit 7. x must be 0 to 7 and y 0 to 15, as nothing
// here checks the range.
bool HalfBit(const uint8_t* glyph, int x, int y) { return glyph[y] & (0x80 >> x); }
// Two bytes a row, the left half first: x = 10, y = 3 reads byte 3 * 2 + 1 = 7 with mask 0x80 >> 2
// = 0x20.
bool FullBit(const uint8_t* glyph, int x, int y) { return glyph[y * 2 + x / 8] & (0x80 >> (x % 8)); }

// The text must start with a character that takes two bytes in CP932, because both are read
// without a length check. The result may be null for a code without a glyph.
const uint8_t* FullGlyphOf(const char* utf8) {
  std::string s = platform::Utf8ToCp932(utf8);
  // char may be signed, so both bytes go through uint8_t first; otherwise a lead byte such as 0x8A
  // would sign-extend and spoil the upper bits of the code.
  return platform::FullWidthGlyph(static_cast<uint16_t>(static_cast<uint8_t>(s[0]) << 8 |
                                                        static_cast<uint8_t>(s[1])));
}

// `bytes` is the whole glyph: 16 for a half-width one, 32 for a full-width one.
int LitCount(const uint8_t* glyph, int bytes) {
  int n = 0;
  for (int i = 0; i < bytes; ++i) n += __builtin_popcount(glyph[i]);
  return n;
}

class ComposeTest : public ::testing::Test {
 protected:
  uint32_t At(double now, int x, int y) { return tm.face.Compose(now)[y * kWidth + x]; }
  // Row and column count from 0. In the attribute the low three bits are the colour, 8 reverses
  // the cell and 16 makes it blink, so 16 + 8 + 7 is reversed, blinking colour 7. The cursor and
  // the attribute stay changed afterwards.
  void Write(int row, int column, uint8_t attr, const std::string& cp932) {
    m.SetCursor(row, column);
    m.SetAttribute(attr);
    m.WriteText(cp932);
  }
  // The cell's pixels (8 x cell height, or 16 wide) as a string of '#' (colour) and '.'.
  std::string CellPicture(const std::vector<uint32_t>& frame, int x0, int y0, int width,
                          int height, uint32_t colour) {
    // Rows follow each other without a separator, so pixel (x, y) of the cell is character y *
    // width + x. A '.' means only "not this colour": graphics and text of another colour look the
    // same here.
    std::string s;
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) s += frame[y * kWidth + x] == colour ? '#' : '.';
    return s;
  }

  TestMachine tm;
  // Bound to a member of `tm`, so it has to be declared after it.
  platform::Machine& m = tm.machine;
};

TEST_F(ComposeTest, GraphicsShowThroughThePalette) {
  m.SetPixel(10, 10, 2);
  m.SetPixel(11, 10, 3);
  m.SetDigitalPalette(2, 4);  // entry 2 shows red
  m.OutPort(0x6A, 1);
  // This picks the entry that the next three writes load, so it must come before them.
  m.OutPort(0xA8, 3);
  m.OutPort(0xAA, 0x8);  // green
  m.OutPort(0xAC, 0xF);  // red
  m.OutPort(0xAE, 0x1);  // blue
  auto frame = tm.face.Compose(0);
  EXPECT_EQ(frame[10 * kWidth + 10], 0xFFFF0000u);
  // Each 4-bit level is widened by repeating its digit: red 0xF gives 0xFF, green 0x8 gives 0x88,
  // blue 0x1 gives 0x11.
  EXPECT_EQ(frame[10 * kWidth + 11], 0xFFFF8811u);
  EXPECT_EQ(frame[0], 0xFF000000u);
}

TEST_F(ComposeTest, LitPixelsAreOpaqueInTheTextColourOverAnyGraphics) {
  const uint8_t* a = platform::HalfWidthGlyph('A');
  ASSERT_NE(a, nullptr);
  // Colour 0 is included because black text must cover the graphics too, not count as transparent.
  for (int colour : {0, 4, 7}) {
    m.FillBox(0, 0, 639, 399, 7);
    m.SetDigitalPalette(7, 2);  // the palette changes the graphics, not the text
    Write(3, 10, static_cast<uint8_t>(colour), "A");
    auto frame = tm.face.Compose(0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(frame[(48 + y) * kWidth + 80 + x], HalfBit(a, x, y) ? Text(colour) : Text(2))
            << "colour " << colour << " at " << x << "," << y;
  }
}

TEST_F(ComposeTest, ReverseVideoFillsTheCellAndLeavesTheStrokesTransparent) {
  m.FillBox(0, 0, 639, 399, 2);  // green graphics
  Write(0, 0, 8 + 4, "A");       // red, reversed
  Write(0, 2, 8 + 6, " ");       // a reversed blank is a filled cell
  Write(0, 4, 7, " ");           // a plain blank draws nothing
  auto frame = tm.face.Compose(0);
  const uint8_t* a = platform::HalfWidthGlyph('A');
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      // The roles are swapped against plain text: a stroke lets the green graphics through and the
      // rest of the cell takes the text colour. The two blanks stand at columns 2 and 4, thus at
      // pixels 16 and 32.
      ASSERT_EQ(frame[y * kWidth + x], HalfBit(a, x, y) ? Text(2) : Text(4)) << x << "," << y;
      ASSERT_EQ(frame[y * kWidth + 16 + x], Text(6));
      ASSERT_EQ(frame[y * kWidth + 32 + x], Text(2));
    }
}

TEST_F(ComposeTest, TwentyRowCellsCarryTheGlyphAfterTwoBlankLines) {
  m.SetTextRows(20);
  m.FillBox(0, 0, 639, 399, 1);
  Write(1, 0, 7, "A");
  Write(19, 0, 8 + 3, "A");  // reversed, in the last row
  auto frame = tm.face.Compose(0);
  const uint8_t* a = platform::HalfWidthGlyph('A');
  std::string expected, reversed;
  for (int line = 0; line < 20; ++line)
    for (int x = 0; x < 8; ++x) {
      bool lit = line >= 2 && line < 18 && HalfBit(a, x, line - 2);
      expected += lit ? '#' : '.';
      reversed += lit ? '.' : '#';
    }
  EXPECT_EQ(CellPicture(frame, 0, 20, 8, 20, Text(7)), expected);
  EXPECT_EQ(CellPicture(frame, 0, 380, 8, 20, Text(3)), reversed);  // all 20 lines filled
}

TEST_F(ComposeTest, DoubleByteCharacterSpansItsTwoCells) {
  const uint8_t* kan = FullGlyphOf("漢");
  ASSERT_NE(kan, nullptr);
  for (int rows : {25, 20}) {
    m.SetTextRows(rows);
    Write(2, 5, 6, "漢"_sj);
    auto frame = tm.face.Compose(0);
    const int h = rows == 20 ? 20 : 16, top = rows == 20 ? 2 : 0;
    std::string expected;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) expected += FullBit(kan, x, y) ? '#' : '.';
    EXPECT_EQ(CellPicture(frame, 40, 2 * h + top, 16, 16, Text(6)), expected) << rows << " rows";
  }
}

TEST_F(ComposeTest, KnownGlyphsAreDistinctAndNotTheBox) {
  const uint8_t* kan = FullGlyphOf("漢");
  const uint8_t* ji = FullGlyphOf("字");
  const uint8_t* fullA = FullGlyphOf("Ａ");
  const uint8_t* circled = FullGlyphOf("①");  // NEC row 13, from Unifont
  const uint8_t* ibm = FullGlyphOf("髙");     // IBM extension, from Unifont
  for (const uint8_t* g : {kan, ji, fullA, circled, ibm}) {
    ASSERT_NE(g, nullptr);
    // The contents are compared, not the pointers, since a copy of the box at another address
    // would still be a box.
    EXPECT_NE(std::vector<uint8_t>(g, g + 32),
              std::vector<uint8_t>(platform::kMissingFullGlyph, platform::kMissingFullGlyph + 32));
    EXPECT_GT(LitCount(g, 32), 10);
  }
  EXPECT_NE(std::vector<uint8_t>(kan, kan + 32), std::vector<uint8_t>(ji, ji + 32));
  // "一" is one horizontal stroke: a single row holds nearly all its pixels.
  const uint8_t* one = FullGlyphOf("一");
  // Counts both bytes of a row together, as a stroke runs across the two halves.
  int busiest = 0;
  for (int y = 0; y < 16; ++y) busiest = std::max(busiest, __builtin_popcount(one[y * 2]) +
                                                               __builtin_popcount(one[y * 2 + 1]));
  // Integer form of "at least 60 percent in one row": with 14 of 20 pixels, 140 >= 120 holds.
  EXPECT_GE(busiest * 10, LitCount(one, 32) * 6);
  EXPECT_GE(busiest, 12);
}

TEST_F(ComposeTest, NarrowSourceGlyphsAreCentred) {
  const uint8_t* roman1 = FullGlyphOf("Ⅰ");  // narrow in Unifont
  ASSERT_NE(roman1, nullptr);
  // Without this an empty glyph would pass the margin check below.
  EXPECT_GT(LitCount(roman1, 32), 0);
  // Only columns 4 to 11, the middle eight, may hold lit pixels.
  for (int y = 0; y < 16; ++y)
    for (int x : {0, 1, 2, 3, 12, 13, 14, 15}) EXPECT_FALSE(FullBit(roman1, x, y)) << x << "," << y;
}

TEST_F(ComposeTest, EveryAssignedCharacterHasAGlyph) {
  int assigned = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      auto code = static_cast<uint16_t>(lead << 8 | trail);
      // The loop also runs over values that are no lead byte. They count as unassigned, so they
      // must have no glyph rather than be decoded.
      char32_t u = platform::IsLeadByte(static_cast<uint8_t>(lead)) ? platform::DecodeDoubleByte(code) : 0;
      // The Unicode private use area, where CP932 puts its user-defined characters. They decode to
      // a character but are expected to have no glyph.
      bool userDefined = u >= 0xE000 && u <= 0xF8FF;
      if (u && !userDefined) {
        ++assigned;
        EXPECT_NE(platform::FullWidthGlyph(code), nullptr) << std::hex << code;
      } else {
        EXPECT_EQ(platform::FullWidthGlyph(code), nullptr) << std::hex << code;
      }
    }
  // Keeps the loop from passing emptily if the decoder rejected nearly every code.
  EXPECT_GT(assigned, 7700);
  for (int b = 0; b < 256; ++b) {
    // Printable ASCII without the blank, and the half-width katakana block. The blank itself is
    // left out of the check.
    bool graphic = (b > 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF);
    if (b == 0x20) continue;
    EXPECT_EQ(platform::HalfWidthGlyph(static_cast<uint8_t>(b)) != nullptr, graphic) << b;
  }
  EXPECT_NE(LitCount(platform::HalfWidthGlyph(0xB1), 16), 0);  // ｱ
}

TEST_F(ComposeTest, BrokenAndUnknownCharactersShowABox) {
  // Uses the same row order as CellPicture, so the two strings can be compared directly.
  auto boxPicture = [](const uint8_t* glyph, int width) {
    std::string s;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < width; ++x) s += (width == 16 ? FullBit(glyph, x, y) : HalfBit(glyph, x, y)) ? '#' : '.';
    return s;
  };
  const std::string halfBox = boxPicture(platform::kMissingHalfGlyph, 8);
  const std::string fullBox = boxPicture(platform::kMissingFullGlyph, 16);
  Write(0, 0, 7, "\x88");          // a lone lead byte at the end of a text
  Write(0, 4, 7, "\x85\x40");      // an unassigned code
  Write(0, 10, 7, "\xF0\x40");     // a user-defined character
  Write(0, 20, 7, "漢"_sj);
  Write(0, 20, 7, "A");            // overwrites the lead: the trail is cut to a blank
  auto frame = tm.face.Compose(0);
  EXPECT_EQ(CellPicture(frame, 0, 0, 8, 16, Text(7)), halfBox);
  EXPECT_EQ(CellPicture(frame, 32, 0, 16, 16, Text(7)), fullBox);
  EXPECT_EQ(CellPicture(frame, 80, 0, 16, 16, Text(7)), fullBox);
  // 漢 covered columns 20 and 21. Column 21 starts at pixel 168 and must show none of the old right
  // half: 8 * 16 = 128 dots.
  EXPECT_EQ(CellPicture(frame, 168, 0, 8, 16, Text(7)), std::string(128, '.'));
}

TEST_F(ComposeTest, BlinkingTextIsHiddenInTheLastQuarterOfItsCycle) {
  m.FillBox(0, 0, 639, 399, 1);
  Write(0, 0, 16 + 7, "A");
  Write(0, 2, 16 + 8 + 7, " ");  // a reversed blinking blank blinks too
  const uint8_t* a = platform::HalfWidthGlyph('A');
  int lx = 0, ly = 0;
  // Finds the first lit pixel of the letter, row by row. It ends only because the glyph has one.
  while (!HalfBit(a, lx, ly))
    if (++lx == 8) lx = 0, ++ly;
  struct Case {
    double now;
    bool shown;
  };
  // A cycle lasts 1.7 s and the text is hidden from 1.275 s on. The later times check that it
  // repeats: 2.6 is 0.9 into the second cycle and shown, 3.2 is 1.5 into it and hidden.
  for (Case c : {Case{0.0, true}, {0.8, true}, {1.25, true}, {1.3, false}, {1.69, false},
                 {1.71, true}, {2.6, true}, {3.2, false}}) {
    auto frame = tm.face.Compose(c.now);
    EXPECT_EQ(frame[ly * kWidth + lx], c.shown ? Text(7) : Text(1)) << c.now;
    // Pixel 20 lies in the reversed blank at column 2, which covers pixels 16 to 23.
    EXPECT_EQ(frame[5 * kWidth + 20], c.shown ? Text(7) : Text(1)) << c.now;
  }
}

TEST_F(ComposeTest, FrameStampMovesWithThePictureOnly) {
  Write(0, 0, 7, "A");
  uint64_t still = tm.face.FrameStamp(0);
  EXPECT_EQ(tm.face.FrameStamp(1.3), still);  // nothing blinks: time alone changes nothing
  Write(1, 0, 16 + 7, " ");             // a blinking blank shows nothing either
  uint64_t withBlank = tm.face.FrameStamp(0);
  EXPECT_NE(withBlank, still);
  EXPECT_EQ(tm.face.FrameStamp(1.3), withBlank);

  Write(2, 0, 16 + 7, "B");
  uint64_t shown = tm.face.FrameStamp(0);
  EXPECT_EQ(tm.face.FrameStamp(1.2), shown);  // same phase
  uint64_t hidden = tm.face.FrameStamp(1.3);
  EXPECT_NE(hidden, shown);
  // 1.8 s is in the next cycle, where the text is back. The stamp still differs from the one at 0
  // s, so equal stamps mean an equal picture but an equal picture need not bring back an old
  // stamp.
  EXPECT_NE(tm.face.FrameStamp(1.8), hidden);
  EXPECT_NE(tm.face.FrameStamp(1.8), shown);
  m.SetPixel(0, 0, 3);
  EXPECT_NE(tm.face.FrameStamp(1.3), hidden);
}

// A front end sleeps until the picture next changes by itself: the moment is a phase change
// of the blink clock (quarters of 0.425 s), at which the stamp has already moved on.
TEST_F(ComposeTest, NextPictureChangeIsTheNextPhaseOfWhatBlinks) {
  const double kNever = std::numeric_limits<double>::infinity();
  Write(0, 0, 7, "A");
  EXPECT_EQ(tm.face.NextPictureChange(0.3), kNever);  // nothing blinks
  Write(1, 0, 16 + 7, " ");
  EXPECT_EQ(tm.face.NextPictureChange(0.3), kNever);  // a blinking blank shows nothing

  struct Case {
    bool blinking, cursor;
    double now, next;
  };
  // Blinking text hides at quarter 3 and shows at 0; the cursor hides at 2 and shows at 0.
  for (const Case& c : std::initializer_list<Case>{{true, false, 0, 1.275},
                                                   {true, false, 1.3, 1.7},
                                                   {true, false, 1.275, 1.7},
                                                   {false, true, 0.1, 0.85},
                                                   {false, true, 0.9, 1.7},
                                                   {true, true, 0.9, 1.275},
                                                   {true, true, 1.28, 1.7},
                                                   {true, true, 3.45, 4.25}}) {
    // Removes the blinking letter of the case before, which would otherwise add its own phase
    // changes.
    m.ClearText();
    if (c.blinking) Write(2, 0, 16 + 7, "B");
    m.SetCursorVisible(c.cursor);
    const double next = tm.face.NextPictureChange(c.now);
    // `next` is a point on the clock, not a delay. In the last case 3.45 is 0.05 into the third
    // cycle, which began at 3.4, so the cursor hides first, at 3.4 + 0.85 = 4.25.
    EXPECT_NEAR(next, c.next, 1e-9) << c.blinking << c.cursor << " at " << c.now;
    // Strictly later, also when `now` is itself a phase change, as with 1.275; a front end that
    // slept until `now` would wake again at once.
    EXPECT_GT(next, c.now);
    EXPECT_NE(tm.face.FrameStamp(next), tm.face.FrameStamp(c.now)) << c.now;
    // The largest double below `next` still has the old stamp, so no change was skipped on the way
    // and the stamp moves exactly at `next`.
    EXPECT_EQ(tm.face.FrameStamp(std::nextafter(next, 0.0)), tm.face.FrameStamp(c.now)) << c.now;
  }
}

TEST_F(ComposeTest, VisibleCursorIsABlinkingUnderline) {
  m.FillBox(0, 0, 639, 399, 1);
  Write(4, 10, 6, "");
  m.SetCursor(4, 10);
  auto lines = [&](double now, int y0) {
    auto frame = tm.face.Compose(now);
    return CellPicture(frame, 80, y0, 8, 16, Text(6));
  };
  const std::string underline = std::string(14 * 8, '.') + std::string(16, '#');
  EXPECT_EQ(lines(0, 64), std::string(128, '.'));  // hidden cursor
  uint64_t before = tm.face.FrameStamp(0);
  m.SetCursorVisible(true);
  EXPECT_NE(tm.face.FrameStamp(0), before);
  m.SetAttribute(6);
  m.WriteText(" ");  // the cell under the cursor takes its colour
  // Writing the blank moved the cursor on, so it is put back on the cell under test.
  m.SetCursor(4, 10);
  EXPECT_EQ(lines(0.1, 64), underline);
  EXPECT_EQ(lines(1.0, 64), std::string(128, '.'));  // off in the second half of the cycle
  EXPECT_NE(tm.face.FrameStamp(1.0), tm.face.FrameStamp(0.1));

  m.SetTextRows(20);  // the underline sits under the glyph area: lines 16-17 of 20
  m.SetCursorVisible(true);
  m.SetAttribute(6);
  m.SetCursor(4, 10);
  m.WriteText(" ");
  m.SetCursor(4, 10);
  auto frame = tm.face.Compose(0);
  EXPECT_EQ(CellPicture(frame, 80, 80, 8, 20, Text(6)),
            std::string(16 * 8, '.') + std::string(16, '#') + std::string(16, '.'));
}

// A front end keeps its frame and composes again only the bands of rows that changed: after
// each change the frame equals a whole composition, and only the rows that show the change
// were redone.
TEST_F(ComposeTest, ComposingTheChangesGivesTheWholePicture) {
  m.FillBox(0, 0, 639, 399, 1);
  Write(3, 0, 7, "\x83\x81\x83\x6a\x83\x85\x81\x5b");  // メニュー
  Write(9, 70, 16 + 6, "BLINK");
  std::vector<uint32_t> frame(platform::kWidth * platform::kHeight, 0);
  // Carries what the previous call composed, so the memo and the frame must stay together through
  // all steps.
  platform::ComposeMemo memo;
  // The steps build on each other and must keep their order. Bit r of `rows` stands for text row
  // r: 0x1FFFFFF is all 25 rows, 0xFFFFF all 20. Moving the cursor from row 7 to row 12 sets both
  // bits, as the old row must lose its underline. A single graphics pixel redoes every row.
  struct Step {
    const char* what;
    std::function<void()> change;
    double now;
    uint32_t rows;
  } steps[] = {
      {"first frame", [] {}, 0, 0x1FFFFFF},
      {"nothing", [] {}, 0.1, 0},
      {"one cell", [&] { Write(5, 40, 2, "x"); }, 0.1, 1u << 5},
      {"the same cell again", [&] { Write(5, 40, 2, "x"); }, 0.1, 0},
      {"a character cut in half", [&] { Write(3, 1, 4, "y"); }, 0.1, 1u << 3},
      {"blink phase", [] {}, 1.3, 1u << 9},
      {"cursor shown, blinking text back", [&] { m.SetCursorVisible(true); m.SetCursor(7, 3); }, 1.8,
       (1u << 7) | (1u << 9)},
      {"cursor moved", [&] { m.SetCursor(12, 3); }, 1.8, (1u << 7) | (1u << 12)},
      {"cursor blinks off", [] {}, 2.6, 1u << 12},
      {"graphics", [&] { m.SetPixel(5, 390, 4); m.SetCursorVisible(false); }, 2.6, 0x1FFFFFF},
      {"palette", [&] { m.SetDigitalPalette(1, 3); }, 2.6, 0x1FFFFFF},
      {"scroll", [&] { m.SetCursor(24, 0); m.NewLine(); }, 2.6, 0x1FFFFFF},
      {"20 rows", [&] { m.SetTextRows(20); Write(19, 0, 5, "z"); }, 2.6, 0xFFFFF},
      {"a row in the 20-row mode", [&] { Write(18, 0, 5, "w"); }, 2.6, 1u << 18},
  };
  for (const Step& step : steps) {
    step.change();
    // The mask shows whether too many or too few rows were redone; the comparison below finds rows
    // that were changed but left stale.
    EXPECT_EQ(tm.face.ComposeChanges(frame.data(), step.now, memo), step.rows) << step.what;
    EXPECT_TRUE(frame == tm.face.Compose(step.now)) << step.what;
  }
}

// ---- PNG -------------------------------------------------------------------------------

std::vector<uint32_t> ReadPng(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // On failure the result is empty and width and height keep the caller's values.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_BGRA;  // little-endian words: 0xAARRGGBB
  std::vector<uint32_t> pixels(image.width * image.height);
  // A row stride of 0 asks libpng for rows without padding, which fits a vector of one 32-bit word
  // a pixel.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

TEST_F(ComposeTest, PngHoldsTheComposedFrame) {
  m.FillBox(100, 100, 300, 200, 5);
  Write(10, 10, 8 + 2, "漢字"_sj);
  auto frame = tm.face.Compose(0);
  // The process id keeps test processes that run at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("korva-png-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "frame.png").string();
  ASSERT_TRUE(platform::WritePng(path, frame.data(), platform::kWidth, platform::kHeight));
  int w = 0, h = 0;
  EXPECT_EQ(ReadPng(path, w, h), frame);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  // The parent directory does not exist: the writer has to report failure instead of creating it.
  EXPECT_FALSE(platform::WritePng((dir / "no such dir" / "x.png").string(), frame.data(), 640, 400));
  std::filesystem::remove_all(dir);
}

}  // namespace
