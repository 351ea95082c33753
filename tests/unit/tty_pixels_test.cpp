// The picture itself in the terminal: the replies that choose kitty or sixel, and the
// images sent, read back to pixels and compared with the composed frame.
#include <gtest/gtest.h>
#include <png.h>

#include <cctype>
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

// Takes raw terminal input through ParseReplies and ChooseMode. A null or "auto" setting leaves
// the choice to the replies; a named mode wins over them, even over a kitty OK. Bytes that are no
// complete reply must come back in `rest`, in their order, since they may be keys or mouse
// reports.
TEST(TerminalReplies, ChooseTheModeTheTerminalCanShow) {
  struct Case {
    const char* what;
    std::string replies;
    const char* setting;
    GraphicsMode mode;
    std::string rest;
  };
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
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    tty::TerminalReplies r = tty::ParseReplies(k.replies);
    EXPECT_EQ(tty::ChooseMode(k.setting, r), k.mode);
    EXPECT_EQ(r.rest, k.rest);
  }
  // The cell size reply gives the height before the width: 20 is the height and 10 the width. The
  // attributes reply counts as received even though it lists no features.
  tty::TerminalReplies size = tty::ParseReplies("\x1b[6;20;10t\x1b[?62c");
  EXPECT_EQ(size.cellWidth, 10);
  EXPECT_EQ(size.cellHeight, 20);
  EXPECT_TRUE(size.attributes);
}

// A picture with graphics and text, for the images.
void Draw(platform::Machine& m) {
  // Blocks of 7 x 5 pixels do not line up with the 8 x 16 cells, and the colours 1 to 7 change
  // from pixel to pixel, so an image shifted or cut wrongly does not match by chance.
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
  // Text row counted from 0, one less than the row in the cursor address.
  int row;
  // Row by row from the top left, width * height values of 0xRRGGBB in the low 24 bits.
  std::vector<uint32_t> pixels;
  int width, height;
};

// Walks through the output, keeping the row of the last cursor address. Graphics commands add
// their base64 data to `payload` until one with m=0 completes the image, which is then decoded as
// PNG and stored with that row.
std::vector<Placed> KittyImages(const std::string& out) {
  std::vector<Placed> images;
  int row = 0;
  std::string payload;
  for (size_t i = 0; i < out.size();) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      size_t end = out.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      // For "\x1b[5;1H" stoi stops at the semicolon and yields 5, so the row is 4.
      if (out[end] == 'H') row = std::stoi(out.substr(i + 2)) - 1;
      i = end + 1;
    } else if (out.compare(i, 3, "\x1b_G") == 0) {
      size_t end = out.find("\x1b\\", i);
      std::string body = out.substr(i + 3, end - i - 3);
      size_t semi = body.find(';');
      std::string keys = body.substr(0, semi);
      // Delete commands (a=d) carry no picture data and must not get into the payload.
      if (keys.find("a=d") == std::string::npos) {
        payload += body.substr(semi + 1);
        if (keys.find("m=0") != std::string::npos) {
          EXPECT_NE(keys.find("c=80,r=1"), std::string::npos) << "each band covers one row of 80 cells";
          std::vector<uint8_t> png;
          uint32_t v = 0;
          int bits = 0;
          // Base64 by hand: each character adds 6 bits to `v`, and `bits` counts those not yet
          // written out. For "iV" the values 34 and 21 make 2197 with 12 bits; shifted right by 4
          // that is 137 = 0x89, the first byte of a PNG. Older bits above the byte are dropped by
          // the cast.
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
          // libpng's simplified interface needs the structure zeroed and the version set before
          // the first call. That call reads the header, so width and height are known when the
          // pixel buffer is sized.
          png_image image{};
          image.version = PNG_IMAGE_VERSION;
          EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
          // BGRA bytes read as a little-endian uint32_t give 0xAARRGGBB, the layout the composed
          // frame is compared in.
          image.format = PNG_FORMAT_BGRA;
          Placed placed{row, std::vector<uint32_t>(image.width * image.height), static_cast<int>(image.width),
                        static_cast<int>(image.height)};
          EXPECT_TRUE(png_image_finish_read(&image, nullptr, placed.pixels.data(), 0, nullptr));
          images.push_back(std::move(placed));
          // The next image must start with an empty payload, or its data would be appended to this
          // one's.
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
  int row = 0;
  for (size_t i = 0; i < out.size();) {
    if (out.compare(i, 2, "\x1b[") == 0) {
      size_t end = out.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (out[end] == 'H') row = std::stoi(out.substr(i + 2)) - 1;
      i = end + 1;
      continue;
    }
    if (out.compare(i, 2, "\x1bP") != 0) {
      ++i;
      continue;
    }
    size_t q = out.find('q', i);
    size_t end = out.find("\x1b\\", q);
    std::string body = out.substr(q + 1, end - q - 1);
    i = end + 2;
    Placed placed{row, {}, 0, 0};
    std::map<int, uint32_t> palette;
    int colour = 0, x = 0, y = 0;
    // Reads digits at `k` and leaves `k` on the first character that is none; the callers step
    // over the separator themselves.
    auto number = [&](size_t& k) {
      int n = 0;
      while (k < body.size() && std::isdigit(static_cast<unsigned char>(body[k]))) n = n * 10 + (body[k++] - '0');
      return n;
    };
    // Draws `count` columns of one sixel character. Its distance from '?' holds six bits, the
    // lowest for the top row: '@' gives 1, the top pixel alone, and '~' gives 63, the full column.
    // Clear bits leave earlier pixels as they are, but x moves on regardless.
    auto put = [&](char c, int count) {
      for (int n = 0; n < count; ++n, ++x)
        for (int b = 0; b < 6; ++b)
          if ((c - '?') & (1 << b)) {
            // Strips are six rows high, so with an image 20 rows high the fourth covers rows 18 to
            // 23 and its last four must be clipped.
            const int py = y + b;
            if (x < placed.width && py < placed.height)
              placed.pixels[static_cast<size_t>(py) * placed.width + x] = palette[colour];
          }
    };
    for (size_t k = 0; k < body.size();) {
      const char c = body[k];
      if (c == '"') {
        ++k;
        // The first two numbers are the pixel aspect ratio and are skipped; width and height
        // follow.
        number(k), ++k, number(k), ++k;
        placed.width = number(k);
        ++k;
        placed.height = number(k);
        // The marker stays where no sixel paints, so a gap in the image shows up in the comparison
        // and does not pass as black.
        placed.pixels.assign(static_cast<size_t>(placed.width) * placed.height, 0xDEADBEEF);
      } else if (c == '#') {
        ++k;
        colour = number(k);
        // A register number alone selects the colour; with more numbers it defines it too. The
        // number skipped next is the colour system, then come red, green and blue in percent.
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
        // A repeat: "!12~" draws twelve full columns.
        ++k;
        int count = number(k);
        put(body[k++], count);
      } else if (c == '$') {
        // Back to the left edge of the same strip, so that another colour can be laid over it.
        x = 0, ++k;
      } else if (c == '-') {
        // On to the next strip, six rows down.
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

// Within one percent step of the palette's resolution.
bool Near(uint32_t a, uint32_t b) {
  // One percent is 2.55 of 255 levels, hence a tolerance of 3 in each channel. For example 136 is
  // 53.3 %, sent as 53 and read back as 135. The top byte is not compared.
  for (int s : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 3) return false;
  return true;
}

TEST(TerminalPixels, KittyBandsReadBackAsTheComposedFrame) {
  TestMachine tm;
  Draw(tm.machine);
  tty::Terminal terminal;  // not opened: the host writes nothing itself here
  tty::TtyHost host(terminal, true, GraphicsMode::kKitty);
  // Kept across both updates, as a terminal keeps its screen: bands that are not sent again must
  // still be right from the first time.
  std::vector<uint32_t> canvas(640 * 400, 0);
  auto apply = [&](const std::string& out) {
    std::vector<Placed> images = KittyImages(out);
    for (const Placed& p : images) {
      EXPECT_EQ(p.width, 640);
      EXPECT_EQ(p.height, 16);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 640; ++x)
          canvas[static_cast<size_t>(p.row * 16 + y) * 640 + x] = p.pixels[static_cast<size_t>(y) * 640 + x];
    }
    return images.size();
  };
  // The first update has to send the whole picture: 400 rows in bands of 16 are 25 images.
  EXPECT_EQ(apply(host.PixelUpdate(tm.face, 0)), 25u);
  std::vector<uint32_t> frame = tm.face.Compose(0);
  for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(canvas[i] & 0xFFFFFF, frame[i] & 0xFFFFFF) << "pixel " << i;
  // A change on one row sends that row's band only.
  tm.machine.SetCursor(20, 0);
  tm.machine.WriteText("changed");
  EXPECT_EQ(apply(host.PixelUpdate(tm.face, 0)), 1u);
  frame = tm.face.Compose(0);
  // The whole frame is compared again, so a change outside the one band sent would be noticed.
  for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(canvas[i] & 0xFFFFFF, frame[i] & 0xFFFFFF) << "pixel " << i;
}

TEST(TerminalPixels, SixelBandsReadBackAsTheFrameScaledToTheCells) {
  TestMachine tm;
  Draw(tm.machine);
  tty::Terminal terminal;
  const int cw = 10, ch = 20;  // cells of 10 x 20 pixels: the picture at 800 x 500
  tty::TtyHost host(terminal, true, GraphicsMode::kSixel, cw, ch);
  const std::string out = host.PixelUpdate(tm.face, 0);
  std::vector<Placed> images = SixelImages(out);
  // 80 x 25 does not leave the row below free: 24 rows are shown.
  ASSERT_EQ(images.size(), 24u);
  const std::vector<uint32_t> frame = tm.face.Compose(0);
  for (const Placed& p : images) {
    // The sizes are asserted first because the loops below index the pixels by them.
    ASSERT_EQ(p.width, 80 * cw);
    ASSERT_EQ(p.height, ch);
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < 80 * cw; ++x) {
        const uint32_t want = frame[static_cast<size_t>(p.row * 16 + y * 16 / ch) * 640 + x * 640 / (80 * cw)] & 0xFFFFFF;
        ASSERT_TRUE(Near(p.pixels[static_cast<size_t>(y) * p.width + x], want))
            << "row " << p.row << " pixel " << x << "," << y << std::hex << " " << p.pixels[static_cast<size_t>(y) * p.width + x]
            << " want " << want;
      }
  }
}

}  // namespace
