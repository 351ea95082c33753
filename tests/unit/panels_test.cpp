// Frames, panels, the palette and the text effects, as they show on the planes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/panels.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "test_machine.h"

namespace {

// What a panel around text cells left..right x top..bottom looks like on a plane filled
// with `background`; `inside(x, y)` gives the colour of its background at a pixel.
template <typename Inside>
void ExpectPanel(const platform::FrontEndFace& m, int left, int top, int right, int bottom, int background,
                 Inside inside, const char* what) {
  int mismatches = 0;
  // The shadow reaches 12 pixels beyond the text cells, so a margin of 16 leaves a 4-pixel strip
  // on its far sides that must still show the background.
  for (int y = top - 16; y <= bottom + 16; ++y) {
    for (int x = left - 16; x <= right + 16; ++x) {
      int expected = background;
      // The outline box is 8 pixels larger than the text cells on each side: cells 256-383 give
      // 248-391.
      bool inOutline = x >= left - 8 && x <= right + 8 && y >= top - 8 && y <= bottom + 8;
      bool onOutline = inOutline && (x == left - 8 || x == right + 8 || y == top - 8 || y == bottom + 8);
      if (onOutline) {
        expected = 6;
      } else if (inOutline) {
        bool onLine = (x == left - 6 && y >= top - 6) || (y == top - 6 && x >= left - 6);
        // `inside` gets screen coordinates, not coordinates relative to the panel, so a pattern is
        // tied to the screen.
        expected = onLine ? 0 : inside(x, y);
      } else if ((x >= left - 4 && x <= right + 12 && y >= bottom + 9 && y <= bottom + 12) ||
                 (x >= right + 9 && x <= right + 12 && y >= top - 4 && y <= bottom + 12)) {
        // Two bars, each 4 pixels wide, below and to the right. They start 4 pixels short of the
        // text cells' left and top edges, which is 4 pixels in from the outline: for cells 256-383
        // the lower bar covers x 252-395.
        expected = 0;  // shadow
      }
      // Every wrong pixel is counted, but just the first five are reported, as one shifted edge
      // can spoil hundreds. The order of the && matters: the counter moves on a mismatch alone.
      if (m.Pixel(x, y) != expected && ++mismatches <= 5)
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << int(m.Pixel(x, y))
                      << ", expected " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0) << what;
}

TEST(DrawPanel, AnalogPanelOn25And20RowScreens) {
  struct Case {
    int16_t textRows;
    // The first and last pixel line of the text cells. Row 4 with 6 rows gives 3 * 16 = 48 to 48 +
    // 96 - 1 = 143 at 25 rows, where a cell is 16 lines high, and 3 * 20 = 60 to 179 at 20 rows,
    // where it is 20.
    int top, bottom;
  };
  for (Case c : {Case{25, 48, 143}, Case{20, 60, 179}}) {
    TestMachine tm;
    // The background must not be 0, or the shadow could not be told from it.
    FillBox(0, 0, 639, 399, 7);
    DrawPanel(33, 4, 16, 6, c.textRows);
    // The text cells are x 256-383; the outline runs 8 pixels outside them, the shadow 4
    // beyond the outline.
    EXPECT_EQ(tm.face.Pixel(256, c.top), 1);
    EXPECT_EQ(tm.face.Pixel(383, c.bottom), 1);
    // These corners are given in numbers, apart from the formulas of ExpectPanel, so that a slip
    // in those does not pass unseen.
    EXPECT_EQ(tm.face.Pixel(248, c.top - 8), 6);
    EXPECT_EQ(tm.face.Pixel(391, c.bottom + 8), 6);
    EXPECT_EQ(tm.face.Pixel(395, c.bottom + 12), 0);
    // One pixel past the shadow, to the right here and downwards in the next check, the background
    // has to be intact.
    EXPECT_EQ(tm.face.Pixel(396, c.bottom + 12), 7);
    EXPECT_EQ(tm.face.Pixel(395, c.bottom + 13), 7);
    ExpectPanel(tm.face, 256, c.top, 383, c.bottom, 7, [](int, int) { return 1; },
                c.textRows == 20 ? "20 rows" : "25 rows");
  }
}

TEST(DrawPanel, DigitalPanelIsACheckerboard) {
  TestMachine tm;
  displayMode = 0;
  FillBox(0, 0, 639, 399, 7);
  DrawPanel(33, 4, 16, 6, 25);
  // Colour 1 where x + y is even, 0 where it is odd: (256, 48) is 1 and (257, 48) is 0. The
  // outline, inner line and shadow stay solid as in analog mode.
  ExpectPanel(tm.face, 256, 48, 383, 143, 7, [](int x, int y) { return (x + y) % 2 == 0 ? 1 : 0; },
              "digital");
}

TEST(DrawFrame, AnalogFillsDigitalDots) {
  {
    TestMachine tm;
    // The last two arguments are distances to the far corner, not its position: 160 + 319 = 479
    // and 0 + 351 = 351.
    DrawFrame(160, 0, 319, 351);
    for (auto [x, y] : {std::pair{160, 0}, {479, 351}, {320, 200}}) EXPECT_EQ(tm.face.Pixel(x, y), 7);
    for (auto [x, y] : {std::pair{159, 0}, {480, 0}, {160, 352}}) EXPECT_EQ(tm.face.Pixel(x, y), 0);
  }
  {
    TestMachine tm;
    displayMode = 0;
    // Colour 2 is neither the dots' 7 nor the 0 between them, so the removed border shows up
    // against it.
    FillBox(0, 0, 639, 399, 2);
    DrawFrame(100, 50, 99, 49);
    int wrong = 0;
    for (int y = 40; y <= 110; ++y) {
      for (int x = 90; x <= 210; ++x) {
        int expected = 2;
        // Dots stand where both coordinates are even, one pixel in four; the other three turn 0
        // and do not keep the background.
        if (x >= 100 && x <= 199 && y >= 50 && y <= 99) expected = (x % 2 == 0 && y % 2 == 0) ? 7 : 0;
        // The border lies one pixel outside the frame, at x 99 and 200 and y 49 and 100, with its
        // corners included.
        if ((x == 99 || x == 200) && y >= 49 && y <= 100) expected = 0;  // the border, removed
        if ((y == 49 || y == 100) && x >= 99 && x <= 200) expected = 0;
        if (tm.face.Pixel(x, y) != expected && ++wrong <= 5)
          ADD_FAILURE() << "(" << x << ", " << y << ") is " << int(tm.face.Pixel(x, y)) << ", expected " << expected;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ShowPalette, BlackThenThePaletteTable) {
  struct Case {
    int16_t mode;
    std::array<int16_t, 8> table;
    // As 0xRRGGBB. In mode 1 each 4-bit part is doubled, so 0x123 with blue 1, red 2 and green 3
    // becomes 0x223311. In modes 0 and 2 bit 2 is red, bit 1 green and bit 0 blue, each fully on
    // or off: 5 gives 0xFF00FF.
    std::array<uint32_t, 8> shown;
  };
  const Case cases[] = {
      // Analog values: blue in bits 8-11, red in 4-7, green in 0-3.
      {1,
       {0x000, 0x800, 0x700, 0xB00, 0x0F0, 0xF0F, 0x0FF, 0x777},
       {0x000000, 0x000088, 0x000077, 0x0000BB, 0xFF0000, 0x00FFFF, 0xFFFF00, 0x777777}},
      {1,
       {0x00F, 0x001, 0x010, 0x100, 0x123, 0, 0, 0},
       {0x00FF00, 0x001100, 0x110000, 0x000011, 0x223311, 0, 0, 0}},
      {0, {0, 1, 0, 1, 4, 3, 6, 7}, {0, 0x0000FF, 0, 0x0000FF, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFFFFFF}},
      {2, {0, 4, 1, 5, 3, 7, 6, 3}, {0, 0xFF0000, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF, 0xFFFF00, 0x00FFFF}},
  };
  for (const Case& c : cases) {
    TestMachine tm;
    // Mode and table must both be set before ShowPalette, which reads the table's values according
    // to the mode.
    displayMode = c.mode;
    paletteTable = c.table;
    ShowPalette(1);
    for (int e = 0; e < 8; ++e) EXPECT_EQ(tm.face.PaletteColour(e), c.shown[e]) << c.mode << " entry " << e;
    ShowPalette(0);
    for (int e = 0; e < 8; ++e) EXPECT_EQ(tm.face.PaletteColour(e), 0u) << c.mode << " entry " << e;
  }
}

// Fills the text screen with "X" so that blanked cells show.
void FillText(int rows = 25) {
  for (int16_t row = 1; row <= rows; ++row) {
    MoveCursor(row, 1);
    PutText(std::string(80, 'X'));
  }
}

std::string Xs(int n) { return std::string(n, 'X'); }
// Counts characters, not cells: a full-width blank takes two cells, so 16 of them cover 32
// columns. Row tells them apart from 1-byte blanks.
std::string FullBlanks(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "　";
  return s;
}

TEST(ClearPanels, BlankTheGameScreensTextAreas) {
  TestMachine tm;
  // Comes before the filling, which must cover just the rows of the mode in force.
  SetTextRows(20);
  FillText(20);
  ClearUpperPanels();
  // Row 3 is cleared with 1-byte blanks, 30 + 20 + 30 = 80 cells, the rows below it with
  // full-width ones, 24 + 32 + 24.
  EXPECT_EQ(tm.Row(3), Xs(30) + std::string(20, ' ') + Xs(30));
  for (int row = 6; row <= 10; ++row) EXPECT_EQ(tm.Row(row), Xs(24) + FullBlanks(16) + Xs(24)) << row;
  EXPECT_EQ(tm.Row(11), Xs(80));
  // Row 12 is the first row of the lower panel, so it must survive the upper clearing and go with
  // the next call.
  EXPECT_EQ(tm.Row(12), Xs(80));
  ClearLowerPanel();
  for (int row = 12; row <= 16; ++row) EXPECT_EQ(tm.Row(row), Xs(24) + FullBlanks(16) + Xs(24)) << row;
  EXPECT_EQ(tm.Row(11), Xs(80));
  EXPECT_EQ(tm.Row(17), Xs(80));
}

TEST(DrawSubScreen, FramePanelsAndPalette) {
  TestMachine tm;
  // DrawSubScreen shows the palette from this table, which the last two checks rely on.
  paletteTable = {0x000, 0x800, 0x700, 0xB00, 0x0F0, 0xF0F, 0x0FF, 0x777};
  FillText();
  DrawSubScreen();
  auto& m = tm.machine;
  EXPECT_EQ(m.textRows(), 25);
  EXPECT_EQ(tm.Screen(), std::string(25, '\n'));
  EXPECT_EQ(tm.face.Pixel(160, 0), 7);
  EXPECT_EQ(tm.face.Pixel(479, 303), 7);
  EXPECT_EQ(tm.face.Pixel(479, 320), 0);
  // List panel: cells x 240-399, y 32-207; message panel: x 192-447, y 256-271.
  for (auto [x, y] : {std::pair{240, 32}, {399, 207}, {192, 256}, {447, 271}}) EXPECT_EQ(tm.face.Pixel(x, y), 1);
  // The outline corners, 8 pixels outside the cells above: 240 - 8 = 232 and 399 + 8 = 407.
  for (auto [x, y] : {std::pair{232, 24}, {407, 215}, {184, 248}, {455, 279}}) EXPECT_EQ(tm.face.Pixel(x, y), 6);
  EXPECT_EQ(tm.face.PaletteColour(7), 0x777777u);
  EXPECT_EQ(tm.face.PaletteColour(1), 0x000088u);
}

// ---- PrintSlowly --------------------------------------------------------------------------

// Records one text row at every wait, with the virtual time.
struct RowWatch {
  // The hook keeps `this` and a reference to the machine, so the watch must stay where it was
  // built for as long as the machine runs.
  RowWatch(TestMachine& tm, int row) {
    tm.host.onService = [this, &tm, row](platform::FrontEndFace&) {
      std::string text = tm.Row(row);
      // A row that looks the same as at the wait before is skipped, so times[i] is the moment step
      // i was first seen.
      if (steps.empty() || steps.back() != text) {
        steps.push_back(text);
        times.push_back(tm.host.now);
      }
    };
  }
  std::vector<std::string> steps;
  std::vector<double> times;
};

std::string At(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

TEST(PrintSlowly, SlidesInAndStays) {
  TestMachine tm;
  WaitSeconds(0);
  SetTextColor(3);
  RowWatch watch(tm, 7);
  PrintSlowly(34, 7, 6, "あいう"_sj, 0);
  // The text enters with its last character first, always at column 34, and grows by one character
  // per step.
  EXPECT_EQ(watch.steps, (std::vector<std::string>{At(34, "う"), At(34, "いう"), At(34, "あいう")}));
  EXPECT_EQ(tm.Row(7), At(34, "あいう"));
  // Cells count from 0, so this is row 7, column 34.
  EXPECT_EQ(tm.face.Cell(6, 33).attr, 6);
  // The colour 3 set before the call is not restored; the function leaves white behind.
  EXPECT_EQ(tm.machine.attribute(), colorWhite);
  // Three characters at 0.02 seconds each; a hold of 0 adds nothing.
  EXPECT_NEAR(tm.host.now, 0.06, 1e-6);
}

TEST(PrintSlowly, NegativeHoldSlidesAShownTextOut) {
  TestMachine tm;
  WaitSeconds(0);
  // A negative hold skips the slide-in, so the text has to be on the screen beforehand, at the
  // same place.
  MoveCursor(7, 30);
  SetTextColor(4);
  PutText("あいう"_sj);
  RowWatch watch(tm, 7);
  PrintSlowly(30, 7, 4, "あいう"_sj, -1);
  // The text moves right by one character per step inside its own width, and full-width blanks
  // fill up from the left.
  EXPECT_EQ(watch.steps, (std::vector<std::string>{At(30, "　あい"), At(30, "　　あ"), At(30, "　　　")}));
  EXPECT_EQ(tm.face.Cell(6, 29).attr, colorWhite);  // the blanks are white
  EXPECT_EQ(tm.machine.attribute(), colorWhite);
  EXPECT_NEAR(tm.host.now, 0.06, 1e-6);
}

TEST(PrintSlowly, HoldSlidesInPausesAndSlidesOut) {
  TestMachine tm;
  WaitSeconds(0);
  RowWatch watch(tm, 7);
  const std::string text = "ゲームスタート"_sj;
  PrintSlowly(34, 7, colorYellow, text, 1.5f);
  // One step for each of the seven characters on the way in and again on the way out.
  ASSERT_EQ(watch.steps.size(), 7u + 7);
  EXPECT_EQ(watch.steps[0], At(34, "ト"));
  EXPECT_EQ(watch.steps[6], At(34, "ゲームスタート"));
  EXPECT_EQ(watch.steps[7], At(34, "　ゲームスター"));
  EXPECT_NEAR(watch.times[7] - watch.times[6], 0.02 + 1.5, 1e-6);  // shown for the hold
  EXPECT_EQ(watch.steps.back(), At(34, "　　　　　　　"));
  EXPECT_NEAR(tm.host.now, 14 * 0.02 + 1.5, 1e-6);
}

TEST(PrintSlowly, OneByteBlanksNeverShowHalfACharacter) {
  // The game-over text: a 1-byte blank at each end, 9 characters in 16 bytes.
  TestMachine tm;
  WaitSeconds(0);
  RowWatch watch(tm, 7);
  const std::string text = " ゲームオーバー "_sj;
  PrintSlowly(33, 7, colorMagenta + 8, text, 0);
  EXPECT_EQ(tm.Row(7), At(33, " ゲームオーバー"));
  // Row drops 1-byte blanks at the end, so the closing one is looked up in its cell: 16 bytes from
  // column 33 end at column 48, index 47.
  EXPECT_EQ(tm.face.Cell(6, 47).byte, ' ');
  EXPECT_EQ(tm.face.Cell(6, 47).attr, colorMagenta + 8);  // the closing blank in reverse video
  PrintSlowly(33, 7, colorMagenta + 8, text, -1);
  // Nine full-width blanks, one per character, cover 18 cells where the text took 16.
  EXPECT_EQ(tm.Row(7), At(33, "　　　　　　　　　"));
  ASSERT_GE(watch.steps.size(), 10u);
  for (const std::string& step : watch.steps) {
    EXPECT_EQ(step.find('?'), std::string::npos) << step;
    EXPECT_EQ(step.find('['), std::string::npos) << step;  // the second byte of "ー"
  }
  // Each step of the slide-in shows an end of the text.
  EXPECT_EQ(watch.steps[1], At(33, " ー"));
  EXPECT_EQ(watch.steps[2], At(33, " バー"));
}

TEST(ShowMessageLine, CentredOnRow17) {
  struct Case {
    std::string text;
    // 41 minus half the length in bytes: 12 bytes give 35 and 24 bytes give 29.
    int column;
  };
  const Case cases[] = {
      {"登録しました", 35},               // 12 bytes
      {"抹消しました。", 34},             // 14 bytes
      {"よろしいですか？(Y or N)", 29},  // 24 bytes
      {"", 41},
  };
  for (const Case& c : cases) {
    TestMachine tm;
    FillText();
    SetTextColor(2);
    ShowMessageLine(platform::Utf8ToCp932(c.text));
    std::string field = std::string(c.column - 25, ' ') + c.text;
    // Cells are counted in CP932 bytes, since a 2-byte character takes two cells; the UTF-8 length
    // would be too large. For the first case that is 10 + 12 = 22, which leaves 10 blanks of the
    // 32-cell field.
    int cells = c.column - 25 + static_cast<int>(platform::Utf8ToCp932(c.text).size());
    EXPECT_EQ(tm.Row(17), Xs(24) + field + std::string(32 - cells, ' ') + Xs(24)) << c.text;
    EXPECT_EQ(tm.Row(16), Xs(80));
    EXPECT_EQ(tm.machine.attribute(), 2);
  }
}

TEST(TypePanelText, TypesTwoByteCharactersSixteenToARow) {
  TestMachine tm;
  WaitSeconds(0);
  std::string utf8 = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらり";
  std::string text = platform::Utf8ToCp932(utf8);
  // The rows and times below rest on 40 characters: 16 + 16 + 8 over three rows.
  ASSERT_EQ(CharLength(text), 40);
  // Byte 10 lies behind five 2-byte characters, so the insertion splits none of them.
  text.insert(10, "ab");  // 1-byte characters take no cell and no time
  RowWatch watch(tm, 8);
  TypePanelText(text);
  EXPECT_EQ(tm.Row(6), At(25, "あいうえおかきくけこさしすせそた"));
  EXPECT_EQ(tm.Row(7), At(25, "ちつてとなにぬねのはひふへほまみ"));
  EXPECT_EQ(tm.Row(8), At(25, "むめもやゆよらり"));
  EXPECT_NEAR(tm.host.now, 40 * 0.05, 1e-6);
  ASSERT_GE(watch.times.size(), 2u);
  // Step 0 is row 8 while still empty, so step 1 is the first character on it.
  EXPECT_NEAR(watch.times[1], 32 * 0.05, 1e-6);  // "む" appears after 32 characters and their waits
}

}  // namespace
