// pane_compare: does a terminal's picture show the strokes of a frame?  For the terminal test.
//
//   pane_compare FRAME.png PANE.txt TOP LEFT RRGGBB...
//
// FRAME is the headless 640 x 400 frame (25 rows of 8 x 16 cells); PANE is `tmux
// capture-pane -e -p` of the terminal, whose row TOP and column LEFT (0-based) hold the
// frame's top left cell.  For each colour given, every cell that shows no text in the pane
// and where the frame has at least 8 pixels of that colour but is mostly another must show
// it: the pane cell is not a blank, and its foreground or background is nearer the colour
// than the frame cell's most common colour is.  A terminal that shows each cell in the
// colours that cover most of it loses such thin strokes.  Prints the cells looked at and
// any that fail; exit status 0 when none failed, 1 otherwise, 2 on a faulty file.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 400, kColumns = 80, kRows = 25;

struct Cell {
  uint32_t ch = ' ';
  uint32_t fg = 0xFFFFFF, bg = 0;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "pane_compare: %s\n", message.c_str());
  std::exit(2);
}

std::vector<uint32_t> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) Fail(path + ": not a PNG");
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) Fail(path + ": unreadable");
  if (image.width != kWidth || image.height != kHeight) Fail(path + ": not 640 x 400");
  std::vector<uint32_t> rgb(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  return rgb;
}

// Columns a character takes in the terminal: the East Asian wide ranges the game uses.
int Width(uint32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                 (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                 (c >= 0xFFE0 && c <= 0xFFE6)
             ? 2
             : 1;
}

// The 256 colours of xterm as RGB.
uint32_t Xterm256(int n) {
  static const uint32_t kBasic[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  if (n < 16) return kBasic[n];
  if (n >= 232) {
    uint32_t v = static_cast<uint32_t>(8 + 10 * (n - 232));
    return v << 16 | v << 8 | v;
  }
  static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  n -= 16;
  return static_cast<uint32_t>(kLevels[n / 36]) << 16 | static_cast<uint32_t>(kLevels[n / 6 % 6]) << 8 |
         static_cast<uint32_t>(kLevels[n % 6]);
}

// The pane as cells: characters placed by their widths, colours from the SGR sequences.
std::vector<std::vector<Cell>> ReadPane(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path + ": cannot read");
  std::vector<std::vector<Cell>> rows;
  std::string line;
  uint32_t fg = 0xFFFFFF, bg = 0;
  while (std::getline(in, line)) {
    std::vector<Cell> row;
    for (size_t i = 0; i < line.size();) {
      unsigned char b = static_cast<unsigned char>(line[i]);
      if (b == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
        size_t end = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') {
          std::vector<int> p;
          std::stringstream ps(line.substr(i + 2, end - i - 2));
          std::string item;
          while (std::getline(ps, item, ';')) p.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
          if (p.empty()) p.push_back(0);
          for (size_t k = 0; k < p.size(); ++k) {
            if (p[k] == 0) fg = 0xFFFFFF, bg = 0;
            else if (p[k] == 39) fg = 0xFFFFFF;
            else if (p[k] == 49) bg = 0;
            else if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
              uint32_t c = 0;
              if (p[k + 1] == 2 && k + 4 < p.size()) {
                c = static_cast<uint32_t>(p[k + 2]) << 16 | static_cast<uint32_t>(p[k + 3]) << 8 |
                    static_cast<uint32_t>(p[k + 4]);
                k += 4;
              } else if (p[k + 1] == 5 && k + 2 < p.size()) {
                c = Xterm256(p[k + 2]);
                k += 2;
              }
              (p[k - (p[k - 1] == 5 ? 2 : 4)] == 38 ? fg : bg) = c;
            } else if (p[k] >= 30 && p[k] <= 37) fg = Xterm256(p[k] - 30);
            else if (p[k] >= 40 && p[k] <= 47) bg = Xterm256(p[k] - 40);
          }
        }
        i = end + 1;
        continue;
      }
      int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      uint32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
      for (int k = 1; k < n && i + k < line.size(); ++k) c = c << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
      i += static_cast<size_t>(n);
      for (int w = 0; w < Width(c); ++w) row.push_back(Cell{w == 0 ? c : 0, fg, bg});
    }
    rows.push_back(row);
  }
  return rows;
}

int Distance(uint32_t a, uint32_t b) {
  int dr = static_cast<int>(a >> 16) - static_cast<int>(b >> 16);
  int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// A character of the graphics: blank, block, line, sextant, wedge or Braille.
bool Graphic(uint32_t c) {
  return c == ' ' || (c >= 0x2500 && c <= 0x259F) || (c >= 0x2800 && c <= 0x28FF) || (c >= 0x1FB00 && c <= 0x1FBFF);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) Fail("usage: pane_compare FRAME.png PANE.txt TOP LEFT RRGGBB...");
  const std::vector<uint32_t> frame = ReadPng(argv[1]);
  const auto pane = ReadPane(argv[2]);
  const int top = std::atoi(argv[3]), left = std::atoi(argv[4]);
  int failed = 0;
  for (int a = 5; a < argc; ++a) {
    const uint32_t watch = static_cast<uint32_t>(std::strtoul(argv[a], nullptr, 16));
    int looked = 0, shown = 0;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        std::map<uint32_t, int> count;
        for (int y = r * 16; y < r * 16 + 16; ++y)
          for (int x = c * 8; x < c * 8 + 8; ++x) ++count[frame[static_cast<size_t>(y) * kWidth + x]];
        uint32_t common = 0;
        int most = 0;
        for (auto [colour, n] : count)
          if (n > most) most = n, common = colour;
        if (common == watch || count[watch] < 8) continue;
        const size_t pr = static_cast<size_t>(top + r), pc = static_cast<size_t>(left + c);
        if (pr >= pane.size() || pc >= pane[pr].size()) {
          std::printf("row %d column %d: not in the pane\n", r + 1, c + 1);
          ++failed;
          continue;
        }
        const Cell& cell = pane[pr][pc];
        if (!Graphic(cell.ch)) continue;  // text, which wins over graphics
        ++looked;
        const int before = Distance(common, watch);
        const bool ok = (cell.ch != ' ' && Distance(cell.fg, watch) < before) || Distance(cell.bg, watch) < before;
        if (ok) {
          ++shown;
        } else {
          std::printf("row %d column %d: %d pixels of %06X over %06X, the pane shows U+%04X in %06X on %06X\n", r + 1,
                      c + 1, count[watch], watch, common, cell.ch, cell.fg, cell.bg);
          ++failed;
        }
      }
    std::printf("%06X: %d of %d cells with its strokes show it\n", watch, shown, looked);
    if (looked == 0) {
      std::printf("%06X: no cell of the frame has its strokes\n", watch);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
