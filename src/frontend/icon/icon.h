// The game's icon: a title panel of the PC-98 screens holding "こ" (of こるば), drawn and
// composed by the machine, so it has the game's palette, panel and glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icon {

constexpr int kSize = 32;  // the drawing's own size; larger icons are scaled from it

// kSize x kSize pixels, 0xAARRGGBB, rows top to bottom.
std::vector<uint32_t> DrawIcon();

// The icon at `size` x `size`: whole multiples pixel by pixel, other sizes by averaging the
// area each new pixel covers.
std::vector<uint32_t> ScaledIcon(int size);

// The drawing as SVG: one square per run of pixels of a colour, edges kept crisp.
std::string IconSvg();

}  // namespace icon
