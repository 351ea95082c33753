// The title screen behind the main menu.
#include <gtest/gtest.h>

#include <string>

#include "console/panels.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "frame/title.h"
#include "platform/cp932.h"
#include "test_machine.h"

namespace {

// Columns count from 1: At(33, ...) puts 32 blanks before the text.
std::string At(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

// Starts from a disturbed screen: 20 rows, stray text on row 2 and text colour 5. The title must
// restore 25 rows and erase the stray text, yet leave colour 5 in force for its own texts and
// afterwards.
TEST(TitleScreen, TextsPanelsAndPalette) {
  TestMachine tm;
  paletteTable = {0x000, 0x800, 0x700, 0xB00, 0x0F0, 0xF0F, 0x0FF, 0x777};
  SetTextRows(20);
  MoveCursor(2, 1);
  PutLine("left over");
  SetTextColor(5);
  ShowTitleScreen();
  auto& m = tm.machine;

  EXPECT_EQ(m.textRows(), 25);
  const std::string expected[25] = {
      "", "", "", "",
      At(33, "    こ る ば"),
      At(33, "  Version 1.12"),
      "",
      At(33, "    by  Ｍ堂"),
      "", "", "", "",
      At(33, "ゲームを開始する"),
      At(33, "ランキングを見る"),
      At(33, "個人データを見る"),
      At(33, "プレーヤーを登録する"),
      At(33, "プレーヤーを抹消する"),
      At(33, "終了する"),
      "", "", "", "", "", "", "",
  };
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(tm.Row(row), expected[row - 1]) << "row " << row;
  EXPECT_EQ(m.cursorRow(), 18);  // 0-based: below the last menu text
  EXPECT_EQ(m.cursorColumn(), 0);
  EXPECT_EQ(m.attribute(), 5);
  // Counted from 0, this is row 5, column 37: the first character of the title after 32 + 4
  // blanks.
  EXPECT_EQ(tm.face.Cell(4, 36).attr, 5);

  // The frame: x 160-479, y 0-351.
  for (auto [x, y] : {std::pair{160, 0}, {479, 351}, {170, 340}}) EXPECT_EQ(tm.face.Pixel(x, y), 7);
  for (auto [x, y] : {std::pair{159, 0}, {480, 0}, {160, 352}}) EXPECT_EQ(tm.face.Pixel(x, y), 0);
  // Title panel: cells x 256-383, y 48-143; menu panel: x 224-415, y 192-287.
  for (auto [x, y] : {std::pair{256, 48}, {383, 143}, {224, 192}, {415, 287}}) EXPECT_EQ(tm.face.Pixel(x, y), 1);
  // The panels' borders are 8 pixels wide: these points are the outer corners, 8 pixels beyond the
  // corners tested above.
  for (auto [x, y] : {std::pair{248, 40}, {391, 151}, {216, 184}, {423, 295}}) EXPECT_EQ(tm.face.Pixel(x, y), 6);
  for (auto [x, y] : {std::pair{395, 155}, {427, 299}}) EXPECT_EQ(tm.face.Pixel(x, y), 0);  // shadows on the frame
  // The menu's selector cursor, columns 29-32, sits inside the menu panel.
  EXPECT_EQ(tm.face.Pixel((29 - 1) * 8, (13 - 1) * 16), 1);

  for (int e = 0; e < 8; ++e) {
    int v = paletteTable[e];
    // The middle digit of an entry goes to bits 16-23, the lowest to bits 8-15 and the highest to
    // bits 0-7. Times 17 widens 0-15 to 0-255: 0x800 becomes 0x000088.
    uint32_t rgb = ((v >> 4) & 15) * 17u << 16 | (v & 15) * 17u << 8 | ((v >> 8) & 15) * 17u;
    EXPECT_EQ(tm.face.PaletteColour(e), rgb) << "entry " << e;
  }
}

// Drawing the title a second time must not depend on what was on the screen before.
TEST(TitleScreen, RedrawnOverAnyScreenTheSame) {
  TestMachine tm;
  paletteTable = {0x000, 0x800, 0x700, 0xB00, 0x0F0, 0xF0F, 0x0FF, 0x777};
  ShowTitleScreen();
  std::string first = tm.Screen();
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) pixels.push_back(tm.face.Pixel(x, y));

  // A sub-screen in between: other graphics, 20 rows, a hidden palette.
  SetTextRows(20);
  FillBox(0, 0, 639, 399, 3);
  PutLine("その他の画面"_sj);
  ShowPalette(0);
  ShowTitleScreen();
  EXPECT_EQ(tm.Screen(), first);
  // Differences are counted, so a failure gives one message and not up to 256,000.
  int differing = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) differing += tm.face.Pixel(x, y) != pixels[y * 640 + x];
  EXPECT_EQ(differing, 0);
  // The pixels compared above are colour numbers and would match even with the palette still
  // hidden, so the palette is checked on its own.
  EXPECT_EQ(tm.face.PaletteColour(7), 0x777777u);
}

// The second argument is the row above the block: with 3 the texts stand on rows 4, 5 and 7, with
// row 6 blank. The cursor ends on row 8, which is 7 counted from 0.
TEST(TitleBlock, ThreeLinesBelowTheGivenRow) {
  TestMachine tm;
  SetTextRows(20);
  ShowTitleBlock(61, 3);
  EXPECT_EQ(tm.Row(4), At(61, "    こ る ば"));
  EXPECT_EQ(tm.Row(5), At(61, "  Version 1.12"));
  EXPECT_EQ(tm.Row(6), "");
  EXPECT_EQ(tm.Row(7), At(61, "    by  Ｍ堂"));
  EXPECT_EQ(tm.machine.cursorRow(), 7);
}

}  // namespace
