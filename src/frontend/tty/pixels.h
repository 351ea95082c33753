// The picture itself in terminals that show images: the kitty graphics protocol and sixel.
//
// The picture goes out in bands, one text row high each, so a change sends only its rows.
// kitty gets each band as a PNG and scales it to the cells it covers itself; sixel has no
// scaling, so each band is scaled here (nearest neighbour, no mixed colours) to the
// terminal's cells in pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tty {

enum class GraphicsMode { kSymbols, kBraille, kKitty, kSixel };

// What the terminal said to the start-up queries (Query's replies).
struct TerminalReplies {
  bool kitty = false;      // the kitty graphics query was answered OK
  bool sixel = false;      // primary device attributes include 4
  bool attributes = false; // the device attributes arrived (they come last)
  int cellWidth = 0, cellHeight = 0;  // pixels of one cell, 0 when not told
  std::string rest;        // other bytes (keys typed meanwhile), in order
};

// The queries: kitty's graphics query action, the cell size in pixels, and the primary
// device attributes, which every terminal answers, last.
std::string_view GraphicsQueries();
// Reads the replies out of what the terminal sent.
TerminalReplies ParseReplies(std::string_view bytes);
// The mode for the KORVA_GRAPHICS setting ("symbols", "braille", "kitty", "sixel", or
// empty / "auto" for what the terminal answered).
GraphicsMode ChooseMode(const char* setting, const TerminalReplies& replies);

// One band of `height` rows of 0xXXRRGGBB pixels, `width` wide, as a kitty image of id `id`
// shown over `columns` x `rows` cells at the cursor, replacing the image of that id.
std::string KittyBand(const uint32_t* pixels, int width, int height, int id, int columns, int rows);
// Deletes every image the program placed.
std::string_view KittyClear();

// Pixels (0xXXRRGGBB, `width` x `height`) as a sixel image drawn at the cursor.
std::string SixelImage(const uint32_t* pixels, int width, int height);

}  // namespace tty
