// Frames, panels, the palette, and the text effects of the screens.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The tiles of the digital display (PaintArea layout: planes 1, 2, 4, 8 of the even rows,
// then of the odd rows, leftmost pixel in the most significant bit).
extern const std::array<uint8_t, 8> panelTile;  // checkerboard of colour 1 and black
extern const std::array<uint8_t, 8> frameTile;  // colour 7 on every second pixel of every second row

// A panel around width x height text cells from (row, column): background in colour 1 (the
// panel tile on the digital display), a black line inside its top and left edges, a yellow
// outline 8 pixels outside the cells and a black drop shadow to the lower right.  textRows
// 20 means 20-pixel text rows, anything else 16.
void DrawPanel(int16_t column, int16_t row, int16_t width, int16_t height, int16_t textRows);
// A filled frame in colour 7 from (x, y) to (x + width, y + height) (the frame tile on the
// digital display).
void DrawFrame(int16_t x, int16_t y, int16_t width, int16_t height);
// Analog display: value holds green in bits 0-3, red in 4-7, blue in 8-11.  Otherwise a
// digital colour 0-7.
void SetPaletteEntry(int16_t entry, int16_t value);
// 0: entries 0-7 black; otherwise entries 0-7 from paletteTable.
void ShowPalette(int16_t flag);
// The game screen's title line and message panel / lower panel blanked in the text colour.
void ClearUpperPanels();
void ClearLowerPanel();
// The background of the player screens: frame, list panel and the one-row message panel.
void DrawSubScreen();
// hold >= 0 slides the text in (and, when > 0, out again after hold seconds); < 0 slides
// a shown text out.  The text colour is colorWhite afterwards.
void PrintSlowly(int16_t column, int16_t row, int16_t colour, std::string_view text, float hold);
// The text centred on the message line (row 17, columns 25-56).
void ShowMessageLine(std::string_view text);
// The text's 2-byte characters typed one by one into the message panel from row 6,
// column 25, 16 to a row; 1-byte characters are skipped.
void TypePanelText(std::string_view text);
// The three title lines of the title screen and the game screen, 16 cells wide, on rows
// row+1, row+2 and row+4 from column.
void ShowTitleBlock(int16_t column, int16_t row);
