// Frames, panels, the palette, and the text effects of the screens.
#include "console/panels.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"

const std::array<uint8_t, 8> panelTile = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
const std::array<uint8_t, 8> frameTile = {0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0};

namespace {

// The graphics colours of panels and frames are fixed palette entries.
constexpr int16_t kPanelColour = 1;
constexpr int16_t kLineColour = 0;
constexpr int16_t kOutlineColour = 6;
constexpr int16_t kFrameColour = 7;

const std::string& FullWidthBlank() { return "　"_sj; }

std::string FullWidthBlanks(int count) {
  std::string blanks;
  for (int i = 0; i < count; ++i) blanks += FullWidthBlank();
  return blanks;
}

// starts[i] is true when byte i begins a character (and at the end of the text).
std::vector<bool> CharacterStarts(std::string_view text) {
  std::vector<bool> starts(text.size() + 1, false);
  for (size_t i = 0; i < text.size(); ++i) {
    starts[i] = true;
    if (platform::IsLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) ++i;
  }
  starts[text.size()] = true;
  return starts;
}

constexpr float kSlideStep = 0.02f;

}  // namespace

void DrawPanel(int16_t column, int16_t row, int16_t width, int16_t height, int16_t textRows) {
  const int16_t h = textRows == 20 ? 20 : 16;
  const int16_t left = static_cast<int16_t>((column - 1) * 8);
  const int16_t top = static_cast<int16_t>((row - 1) * h);
  const int16_t right = static_cast<int16_t>(left + width * 8 - 1);
  const int16_t bottom = static_cast<int16_t>(top + height * h - 1);

  if (displayMode != 0) {
    FillBox(left - 8, top - 8, right + 8, bottom + 8, kPanelColour);
  } else {
    DrawBox(left - 8, top - 8, right + 8, bottom + 8, kPanelColour);
    PaintArea(left, top, panelTile, kPanelColour);
  }
  DrawBox(left - 6, top - 6, right + 8, bottom + 8, kLineColour);
  // The outline covers the line's bottom and right sides: it shows only inside the top
  // and left edges.
  DrawBox(left - 8, top - 8, right + 8, bottom + 8, kOutlineColour);
  FillBox(left - 4, bottom + 9, right + 12, bottom + 12, kLineColour);
  FillBox(right + 9, top - 4, right + 12, bottom + 12, kLineColour);
}

void DrawFrame(int16_t x, int16_t y, int16_t width, int16_t height) {
  if (displayMode != 0) {
    FillBox(x, y, x + width, y + height, kFrameColour);
    return;
  }
  // The tile needs a border to stop at; the border is removed again afterwards.
  DrawBox(x - 1, y - 1, x + width + 1, y + height + 1, kFrameColour);
  PaintArea(x, y, frameTile, kFrameColour);
  DrawBox(x - 1, y - 1, x + width + 1, y + height + 1, 0);
}

void SetPaletteEntry(int16_t entry, int16_t value) {
  if (displayMode == 1) {
    OutPort(0x6A, 1);  // analog palette mode
    OutPort(0xA8, entry);
    OutPort(0xAA, value & 15);         // green
    OutPort(0xAC, (value >> 4) & 15);  // red
    OutPort(0xAE, (value >> 8) & 15);  // blue
  } else {
    SetPalette(entry, value);
  }
}

void ShowPalette(int16_t flag) {
  for (int16_t entry = 0; entry <= 7; ++entry) SetPaletteEntry(entry, flag ? paletteTable[entry] : 0);
}

void ClearUpperPanels() {
  MoveCursor(3, 31);
  PutBlanks(20);
  const std::string blanks = FullWidthBlanks(16);
  for (int16_t row = 6; row <= 10; ++row) {
    MoveCursor(row, 25);
    PutLine(blanks);
  }
}

void ClearLowerPanel() {
  const std::string blanks = FullWidthBlanks(16);
  for (int16_t row = 12; row <= 16; ++row) {
    MoveCursor(row, 25);
    PutLine(blanks);
  }
}

void DrawSubScreen() {
  ShowPalette(0);
  ClearScreen();
  SetTextRows(25);
  DrawFrame(160, 0, 319, 303);
  DrawPanel(31, 3, 20, 11, 25);
  DrawPanel(25, 17, 32, 1, 25);
  ShowPalette(1);
}

// The text is counted in characters and cut in bytes, two per counted character, which is
// exact for texts of 2-byte characters.  A text with 1-byte characters would be cut inside
// a 2-byte character at some steps; the half left over is shown as a blank.
void PrintSlowly(int16_t column, int16_t row, int16_t colour, std::string_view text, float hold) {
  const int n = CharLength(text);
  const int size = static_cast<int>(text.size());
  const std::vector<bool> starts = CharacterStarts(text);

  if (hold >= 0) {
    SetTextColor(colour);
    for (int k = 1; k <= n; ++k) {
      const int start = size - std::min(2 * k, size);
      std::string piece(text.substr(start));
      if (!starts[start]) piece[0] = ' ';
      MoveCursor(row, column);
      PutLine(piece);
      WaitSeconds(kSlideStep);
    }
    SetTextColor(colorWhite);
    if (hold == 0) return;
    WaitSeconds(hold);
  }

  for (int k = 1; k <= n; ++k) {
    const int length = std::clamp(2 * (n - k), 0, size);
    std::string piece(text.substr(0, length));
    if (!starts[length]) piece.back() = ' ';
    MoveCursor(row, column);
    SetTextColor(colorWhite);
    PutText(FullWidthBlanks(k));
    SetTextColor(colour);
    PutLine(piece);
    WaitSeconds(kSlideStep);
  }
  SetTextColor(colorWhite);
}

void ShowMessageLine(std::string_view text) {
  MoveCursor(17, 25);
  PutBlanks(32);
  MoveCursor(17, static_cast<int16_t>(25 + (32 - static_cast<int>(text.size())) / 2));
  PutText(text);
}

void TypePanelText(std::string_view text) {
  int16_t offset = 0;
  int16_t row = 6;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!platform::IsLeadByte(static_cast<uint8_t>(text[i])) || i + 1 >= text.size()) continue;
    MoveCursor(row, static_cast<int16_t>(25 + offset));
    PutLine(text.substr(i, 2));
    ++i;
    offset += 2;
    if (offset == 32) {
      offset = 0;
      ++row;
    }
    WaitSeconds(0.05f);
  }
}

void ShowTitleBlock(int16_t column, int16_t row) {
  MoveCursor(row + 1, column);
  PutLine("    こ る ば    "_sj);
  MoveCursor(row + 2, column);
  PutText("  Version ");
  PutText("1.12");
  PutLine("  ");
  MoveCursor(row + 4, column);
  PutLine("    by  Ｍ堂    "_sj);
}
