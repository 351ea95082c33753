// The terminal's cells from the graphics: symbols, text over them, and the rows a short terminal shows.
#include <gtest/gtest.h>

#include <string>

#include "frontend/tty/tty_host.h"
#include "frontend/tty/tty_screen.h"
#include "platform/cp932.h"
#include "test_machine.h"

namespace {

int Red(uint32_t c) { return static_cast<int>(c >> 16); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

TEST(TerminalSymbols, ThinLinesKeepTheirColourAndDithersAverage) {
  TestMachine tm;
  platform::Machine& m = tm.machine;
  const uint32_t red = tm.face.PaletteColour(4), blue = tm.face.PaletteColour(1);
  ASSERT_EQ(red, 0xFF0000u);
  // Row 1: cell 0 blue with a red line of one pixel across it; cell 1 plain blue; cell 2 a
  // checkerboard of red and blue; cell 3 a red line one pixel wide from top to bottom.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) m.SetPixel(x, y, 1);
  for (int x = 0; x < 8; ++x) m.SetPixel(x, 5, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 16; x < 24; ++x)
      if ((x + y) % 2) m.SetPixel(x, y, 4);
  for (int y = 0; y < 16; ++y) m.SetPixel(27, y, 4);
  tty::TerminalPicture picture(true);
  picture.Build(tm.face, 0);

  for (int c : {0, 3}) {
    const tty::TermCell& line = picture.Cell(0, c);
    SCOPED_TRACE("cell " + std::to_string(c) + ": " + line.glyph);
    EXPECT_NE(line.glyph, " ");
    // One colour is the line's red (mixed at most half with the ground, as the symbol's
    // stroke may be thicker than a pixel), the other the ground's blue.
    const uint32_t stroke = Red(line.fg) > Red(line.bg) ? line.fg : line.bg;
    const uint32_t ground = stroke == line.fg ? line.bg : line.fg;
    EXPECT_GE(Red(stroke), 120);
    EXPECT_GE(Red(stroke), Blue(stroke));
    EXPECT_GE(Blue(ground), 170);
    EXPECT_LT(Red(ground), 60);
  }
  EXPECT_EQ(picture.Cell(0, 1), (tty::TermCell{" ", 0xFFFFFF, blue, false}));
  // The checkerboard: its colours mixed, whatever symbol shows them.
  const tty::TermCell& mix = picture.Cell(0, 2);
  for (uint32_t colour : {mix.fg, mix.bg}) {
    if (mix.glyph == " " && colour == mix.fg) continue;
    EXPECT_NEAR(Red(colour), 128, 40) << mix.glyph;
    EXPECT_NEAR(Blue(colour), 128, 40) << mix.glyph;
    EXPECT_EQ(Green(colour), 0);
  }
}

// Thin strokes that stand out become lines in their own colour that join from cell to cell;
// where two clear strokes meet, both colours stay; a full-width blank shows them too; a
// picture drawn again the same (cells taken as painted before) looks the same.
TEST(TerminalSymbols, StrokesJoinIntoLinesOfTheirColour) {
  TestMachine tm;
  platform::Machine& m = tm.machine;
  const uint32_t blue = tm.face.PaletteColour(1), red = tm.face.PaletteColour(4), cyan = tm.face.PaletteColour(5);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 640; ++x) m.SetPixel(x, y, 1);
  for (int x = 8; x < 72; ++x) m.SetPixel(x, 20, 4);    // row 2, cells 2-9: a red line 4 pixels down
  for (int y = 0; y < 80; ++y) m.SetPixel(100, y, 5);   // cell 13: a cyan line down rows 1-5
  for (int x = 96; x < 104; ++x) m.SetPixel(x, 40, 4);  // crossed by red in row 3
  m.SetCursor(1, 4);
  m.SetAttribute(7);
  m.WriteText(platform::Utf8ToCp932("\u3000"));  // over cells 5 and 6
  auto check = [&](const tty::TerminalPicture& picture) {
    for (int c = 2; c < 8; ++c) {
      SCOPED_TRACE("row 2 cell " + std::to_string(c + 1));
      EXPECT_EQ(picture.Cell(1, c), (tty::TermCell{"\u2500", red, blue, false}));  // ─
    }
    for (int r : {1, 3}) {
      const tty::TermCell& line = picture.Cell(r, 12);
      EXPECT_EQ(line, (tty::TermCell{"\u2502", cyan, blue, false}))  // │
          << "row " << r + 1 << ": " << line.glyph << " " << std::hex << line.fg << " on " << line.bg;
    }
    const tty::TermCell& crossing = picture.Cell(2, 12);
    EXPECT_TRUE((crossing.fg == red && crossing.bg == cyan) || (crossing.fg == cyan && crossing.bg == red))
        << crossing.glyph << " " << std::hex << crossing.fg << " " << crossing.bg;
  };
  tty::TerminalPicture picture(true);
  picture.Build(tm.face, 0);
  check(picture);
  // The same picture again after a change elsewhere and back: painted from what was kept.
  for (int x = 600; x < 640; ++x) m.SetPixel(x, 20, 6);
  picture.Build(tm.face, 1);
  for (int x = 600; x < 640; ++x) m.SetPixel(x, 20, 1);
  picture.Build(tm.face, 2);
  check(picture);
  // A line over a dither of single dots two pixels apart (the frame's tile with /DD): the
  // line over the dither's average, the dots no stroke of their own.
  // Below the line, a panel's blue, so that the dots are a third colour of the cell.
  m.SetDigitalPalette(7, 7);  // white, as the digital display shows it
  const uint32_t yellow = tm.face.PaletteColour(6);
  for (int y = 64; y < 96; ++y)
    for (int x = 0; x < 640; ++x) m.SetPixel(x, y, y > 72 ? 1 : x % 2 == 0 && y % 2 == 0 ? 7 : 0);
  for (int x = 0; x < 640; ++x) m.SetPixel(x, 72, 6);
  picture.Build(tm.face, 3);
  for (int c = 2; c < 8; ++c) {
    const tty::TermCell& line = picture.Cell(4, c);
    EXPECT_EQ(line.glyph, "\u2500") << c;
    EXPECT_EQ(line.fg, yellow) << c;
    EXPECT_LT(Red(line.bg), 0x80) << c;  // the ground, not the dots' white
  }
  // Squares drawn one by one, as the closing spiral does: the cells painted again after each
  // are those a picture built afresh has.
  for (int k = 0; k < 6; ++k) {
    for (int y = 10 + 7 * k; y < 51 + 7 * k; ++y)
      for (int x = 50 + 23 * k; x < 91 + 23 * k; ++x) m.SetPixel(x, y, 0);
    picture.Build(tm.face, 4 + k);
    tty::TerminalPicture fresh(true);
    fresh.Build(tm.face, 4 + k);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 30; ++c) EXPECT_EQ(picture.Cell(r, c), fresh.Cell(r, c)) << "square " << k << " row " << r << " cell " << c;
  }
}

TEST(TerminalSymbols, TextWinsOverGraphicsInItsCells) {
  TestMachine tm;
  platform::Machine& m = tm.machine;
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 640; ++x) m.SetPixel(x, y, (x / 3) % 2 ? 2 : 1);  // stripes
  m.SetCursor(1, 2);
  m.SetAttribute(7);
  m.WriteText(platform::Utf8ToCp932("A漢"));
  tty::TerminalPicture picture(true);
  picture.Build(tm.face, 0);
  EXPECT_EQ(picture.Cell(1, 2).glyph, "A");
  EXPECT_EQ(picture.Cell(1, 3).glyph, "漢");
  EXPECT_TRUE(picture.Cell(1, 3).wide);
  EXPECT_EQ(picture.Cell(1, 2).fg, 0xFFFFFFu);
  EXPECT_NE(picture.Cell(1, 1).glyph, " ");  // the stripes beside the text are graphics
  const std::string out = picture.Update(0, 0, true);
  EXPECT_NE(out.find("\x1b[2;3H"), std::string::npos);
  EXPECT_NE(out.find("A"), std::string::npos);
}

// Which rows a terminal of 24 rows shows: rows 2-25 only for the text of row 25.
TEST(TerminalRows, TwentyFourRowsShowTheRowsThatMatter) {
  struct Case {
    const char* what;
    bool top, bottom;  // text on row 1, on row 25
    bool bottomNewer;  // row 25 written after row 1
    int cursorRow;     // 0-based, -1: hidden
    int terminalRows;
    int first;
  };
  const Case cases[] = {
      {"row 25 blank", true, false, false, -1, 24, 0},
      {"row 25 only", false, true, false, -1, 24, 1},
      {"row 25 newer", true, true, true, -1, 24, 1},
      {"row 1 newer", true, true, false, -1, 24, 0},
      {"cursor on row 1", true, true, true, 0, 24, 0},
      {"cursor on row 25", true, true, false, 24, 24, 1},
      {"25 rows show all", true, true, true, -1, 25, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestMachine tm;
    platform::Machine& m = tm.machine;
    auto write = [&](int row) {
      m.SetCursor(row, 0);
      m.WriteText("text");
    };
    if (k.bottomNewer) {
      if (k.top) write(0);
      if (k.bottom) write(24);
    } else {
      if (k.bottom) write(24);
      if (k.top) write(0);
    }
    m.SetCursorVisible(k.cursorRow >= 0);
    if (k.cursorRow >= 0) m.SetCursor(k.cursorRow, 10);
    EXPECT_EQ(tty::FirstRowShown(tm.face, k.terminalRows), k.first);
  }
}

}  // namespace
