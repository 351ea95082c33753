// pane_compare: does a terminal's picture trace the strokes of a frame?  For the terminal test.
//
//   pane_compare [--area COL ROW COL ROW] [--goal PERCENT] [--strokes N]
//                [--line ROW COL COL RRGGBB]... FRAME.png PANE.txt TOP LEFT [RRGGBB...]
//
// FRAME is the headless 640 x 400 frame (25 rows of 8 x 16 cells); PANE is `tmux
// capture-pane -e -p` of the terminal, whose row TOP and column LEFT (0-based) hold the
// frame's top left cell.  Only the cells of the area (1-based, corners included; default the
// whole screen) that show no text in the pane count.  For each colour given:
//   - of the frame's stroke cells (at least 8 pixels of the colour), the share that the pane
//     shows in it: a symbol in the colour, or a background in it;
//   - of the pane's cells in the colour, the share where the frame has the colour at all.
// Both must reach PERCENT (default 90), and the frame must have at least N stroke cells of
// the colour (default 1; 0 for a picture that may have none).  "In the colour": each of red,
// green and blue within 40.  --line: in the pane's row ROW (1-based, as the frame's), the
// columns COL to COL hold one line symbol (box drawing or an eighth block), all in the
// colour: an edge drawn as a continuous line.  Prints the figures and the cells that fall
// short; exit status 0 when every check is met, 1 otherwise, 2 on a faulty file.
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


bool Near(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 40) return false;
  return true;
}

// A character of the graphics: blank, block, line, sextant, wedge or Braille.
bool Graphic(uint32_t c) {
  return c == ' ' || (c >= 0x2500 && c <= 0x259F) || (c >= 0x2800 && c <= 0x28FF) || (c >= 0x1FB00 && c <= 0x1FBFF);
}

}  // namespace

int main(int argc, char** argv) {
  int area[4] = {1, 1, kColumns, kRows};
  double goal = 90;
  int minimum = 1;
  struct Line {
    int row, from, to;
    uint32_t colour;
  };
  std::vector<Line> lines;
  int a = 1;
  for (; a < argc && std::string(argv[a]).rfind("--", 0) == 0; ++a) {
    const std::string o = argv[a];
    if (o == "--area" && a + 4 < argc) {
      for (int k = 0; k < 4; ++k) area[k] = std::atoi(argv[++a]);
    } else if (o == "--goal" && a + 1 < argc) {
      goal = std::atof(argv[++a]);
    } else if (o == "--strokes" && a + 1 < argc) {
      minimum = std::atoi(argv[++a]);
    } else if (o == "--line" && a + 4 < argc) {
      Line l{std::atoi(argv[a + 1]), std::atoi(argv[a + 2]), std::atoi(argv[a + 3]),
             static_cast<uint32_t>(std::strtoul(argv[a + 4], nullptr, 16))};
      lines.push_back(l);
      a += 4;
    } else {
      Fail("unknown option " + o);
    }
  }
  if (argc - a < 4) Fail("usage: pane_compare [options] FRAME.png PANE.txt TOP LEFT [RRGGBB...]");
  const std::vector<uint32_t> frame = ReadPng(argv[a]);
  const auto pane = ReadPane(argv[a + 1]);
  const int top = std::atoi(argv[a + 2]), left = std::atoi(argv[a + 3]);
  static const Cell kBlank{};  // tmux leaves out the blanks at the end of a row
  auto paneCell = [&](int r, int c) -> const Cell* {  // 0-based cell of the frame
    const size_t pr = static_cast<size_t>(top + r), pc = static_cast<size_t>(left + c);
    if (pr >= pane.size() || pc >= pane[pr].size()) return &kBlank;
    return &pane[pr][pc];
  };
  int failed = 0;
  for (int k = a + 4; k < argc; ++k) {
    const uint32_t watch = static_cast<uint32_t>(std::strtoul(argv[k], nullptr, 16));
    int strokes = 0, traced = 0, coloured = 0, inFrame = 0;
    for (int r = area[1] - 1; r < area[3]; ++r)
      for (int c = area[0] - 1; c < area[2]; ++c) {
        int n = 0;
        for (int y = r * 16; y < r * 16 + 16; ++y)
          for (int x = c * 8; x < c * 8 + 8; ++x) n += frame[static_cast<size_t>(y) * kWidth + x] == watch;
        const Cell* cell = paneCell(r, c);
        if (!cell) {
          std::printf("row %d column %d: not in the pane\n", r + 1, c + 1);
          ++failed;
          continue;
        }
        if (!Graphic(cell->ch)) continue;  // text, which wins over graphics
        const bool shows = (cell->ch != ' ' && Near(cell->fg, watch)) || Near(cell->bg, watch);
        if (n >= 8) {
          ++strokes;
          if (shows) ++traced;
          else std::printf("%06X: row %d column %d: %d pixels in the frame, the pane shows U+%04X in %06X on %06X\n",
                           watch, r + 1, c + 1, n, cell->ch, cell->fg, cell->bg);
        }
        if (shows) {
          ++coloured;
          if (n > 0) ++inFrame;
          else std::printf("%06X: row %d column %d: in the pane (U+%04X in %06X on %06X), not in the frame\n", watch,
                           r + 1, c + 1, cell->ch, cell->fg, cell->bg);
        }
      }
    auto share = [](int part, int whole) { return whole == 0 ? 100.0 : 100.0 * part / whole; };
    std::printf("%06X: %d of %d stroke cells of the frame traced (%.1f %%); %d of %d cells of the pane in it "
                "have it in the frame (%.1f %%)\n",
                watch, traced, strokes, share(traced, strokes), inFrame, coloured, share(inFrame, coloured));
    if (strokes < minimum || share(traced, strokes) < goal || share(inFrame, coloured) < goal) {
      std::printf("%06X: short of the goal (%.0f %%, at least %d stroke cells)\n", watch, goal, minimum);
      ++failed;
    }
  }
  for (const Line& l : lines) {
    const Cell* first = paneCell(l.row - 1, l.from - 1);
    int good = 0;
    for (int c = l.from; c <= l.to; ++c) {
      const Cell* cell = paneCell(l.row - 1, c - 1);
      const bool line = cell && ((cell->ch >= 0x2500 && cell->ch <= 0x257F) || cell->ch == 0x2581 ||
                                 cell->ch == 0x2594 || cell->ch == 0x258F || cell->ch == 0x2595);
      if (line && cell->ch == first->ch && Near(cell->fg, l.colour)) {
        ++good;
      } else {
        std::printf("row %d column %d: U+%04X in %06X on %06X, not the line U+%04X in %06X\n", l.row, c,
                    cell ? cell->ch : 0, cell ? cell->fg : 0, cell ? cell->bg : 0, first ? first->ch : 0, l.colour);
      }
    }
    std::printf("row %d columns %d-%d: %d of %d cells hold the line\n", l.row, l.from, l.to, good, l.to - l.from + 1);
    if (good != l.to - l.from + 1) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
