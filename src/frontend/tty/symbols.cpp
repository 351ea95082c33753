// The graphics plane as terminal symbols, by libchafa.
#include "frontend/tty/symbols.h"

#include <chafa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tty {

namespace {

// A symbol of the fixed set that strokes are drawn with, as the pixels it covers in a cell
// and each pixel's distance to the nearest of them.
struct StrokeShape {
  gunichar code;
  uint8_t ports;  // the sides its line leaves the cell by (kTop, kBottom, kLeft, kRight)
  std::vector<uint8_t> covers;
  std::vector<float> distance;
};

}  // namespace

struct SymbolPainter::Chafa {
  bool strokes = true;  // thin strokes drawn by the fixed set (not with Braille)
  ChafaSymbolMap* map = nullptr;
  ChafaCanvasConfig* config = nullptr;
  std::unordered_map<int, ChafaCanvas*> canvases;  // by columns
  std::vector<uint32_t> squeezed;
  std::vector<uint32_t> cell;  // one cell's pixels as prepared
  std::vector<uint32_t> raw;   // one cell's pixels as given
  std::vector<int> missed;     // the columns of this row not found in `done`
  std::vector<std::pair<bool, SymbolCell>> drawn;  // their stroke symbols, where they have one
  // Cells painted before, by their pixels: a band that changed in a few cells (the closing
  // spiral's squares, a panel drawn) is painted again in those alone.
  std::unordered_map<std::string, SymbolCell> done;
  int shapesHeight = 0;
  std::vector<StrokeShape> shapes;
  std::vector<std::pair<uint32_t, uint32_t>> amounts;  // (colour, pixels) of the whole picture
};

namespace {

// The UTF-8 form of a code point.
std::string Utf8(uint32_t c) {
  char b[4];
  size_t n;
  if (c < 0x80) {
    b[0] = static_cast<char>(c), n = 1;
  } else if (c < 0x800) {
    b[0] = static_cast<char>(0xC0 | (c >> 6)), b[1] = static_cast<char>(0x80 | (c & 0x3F)), n = 2;
  } else if (c < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (c >> 12)), b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (c & 0x3F)), n = 3;
  } else {
    b[0] = static_cast<char>(0xF0 | (c >> 18)), b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F)), b[3] = static_cast<char>(0x80 | (c & 0x3F)), n = 4;
  }
  return std::string(b, n);
}


constexpr uint8_t kTop = 1, kBottom = 2, kLeft = 4, kRight = 8;

// The fixed set of symbols for thin strokes in a cell of `w` x `h` pixels, as terminals draw
// them: lines (straight, corners, arcs, diagonals) one pixel wide through the cell's middle,
// eighth blocks at its edges, quarter and half blocks, quadrants and sextants.
std::vector<StrokeShape> MakeStrokeShapes(int w, int h) {
  std::vector<StrokeShape> shapes;
  auto add = [&](gunichar code, uint8_t ports, auto&& covers) {
    StrokeShape s{code, ports, std::vector<uint8_t>(static_cast<size_t>(w) * h), {}};
    covers(s.covers);
    shapes.push_back(std::move(s));
  };
  auto box = [&](gunichar code, uint8_t ports, int x0, int y0, int x1, int y1) {  // ends excluded
    add(code, ports, [&](std::vector<uint8_t>& m) {
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m[static_cast<size_t>(y) * w + x] = 1;
    });
  };
  // A path through points in pixel units (the cell's corner at 0, 0), one pixel wide.
  auto path = [&](gunichar code, uint8_t ports, auto&& at) {
    add(code, ports, [&](std::vector<uint8_t>& m) {
      for (int i = 0; i <= 256; ++i) {
        auto [fx, fy] = at(i / 256.0);
        const int x = std::clamp(static_cast<int>(fx), 0, w - 1), y = std::clamp(static_cast<int>(fy), 0, h - 1);
        m[static_cast<size_t>(y) * w + x] = 1;
      }
    });
  };
  const double mx = w / 2.0, my = h / 2.0;
  using P = std::pair<double, double>;
  auto segment = [](P a, P b, double t) -> P {
    return {a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t};
  };
  // Lines from the cell's middle to the middles of the sides in `ports`.
  auto lines = [&](gunichar code, uint8_t ports) {
    path(code, ports, [&](double t) -> P {
      const P ends[4] = {{mx, 0}, {mx, h}, {0, my}, {w, my}};
      // t runs through the four arms in turn; an arm not in `ports` stays at the middle.
      const int arm = std::min(3, static_cast<int>(t * 4));
      return ports >> arm & 1 ? segment({mx, my}, ends[arm], t * 4 - arm) : P{mx, my};
    });
  };
  // A quarter ellipse around corner (cx, cy) from one side's middle to another's.
  auto arc = [&](gunichar code, uint8_t ports, double cx, double cy) {
    path(code, ports, [&](double t) -> P {
      const double a = t * std::acos(-1.0) / 2;
      return {cx + (cx == 0 ? 1 : -1) * mx * std::cos(a), cy + (cy == 0 ? 1 : -1) * my * std::sin(a)};
    });
  };
  lines(0x2500, kLeft | kRight);                   // ─
  lines(0x2502, kTop | kBottom);                   // │
  lines(0x250C, kRight | kBottom);                 // ┌
  lines(0x2510, kLeft | kBottom);                  // ┐
  lines(0x2514, kTop | kRight);                    // └
  lines(0x2518, kTop | kLeft);                     // ┘
  lines(0x251C, kTop | kBottom | kRight);          // ├
  lines(0x2524, kTop | kBottom | kLeft);           // ┤
  lines(0x252C, kLeft | kRight | kBottom);         // ┬
  lines(0x2534, kLeft | kRight | kTop);            // ┴
  lines(0x253C, kTop | kBottom | kLeft | kRight);  // ┼
  lines(0x2574, kLeft);                            // ╴
  lines(0x2575, kTop);                             // ╵
  lines(0x2576, kRight);                           // ╶
  lines(0x2577, kBottom);                          // ╷
  arc(0x256D, kRight | kBottom, w, h);             // ╭
  arc(0x256E, kLeft | kBottom, 0, h);              // ╮
  arc(0x256F, kLeft | kTop, 0, 0);                 // ╯
  arc(0x2570, kRight | kTop, w, 0);                // ╰
  const int e = std::max(1, h / 8), q = h / 4;
  box(0x2594, kLeft | kRight, 0, 0, w, e);      // ▔
  box(0x2581, kLeft | kRight, 0, h - e, w, h);  // ▁
  box(0x258F, kTop | kBottom, 0, 0, 1, h);      // ▏
  box(0x2595, kTop | kBottom, w - 1, 0, w, h);  // ▕
  box(0x2582, kLeft | kRight, 0, h - q, w, h);  // ▂
  box(0x2580, kLeft | kRight, 0, 0, w, h / 2);  // ▀
  box(0x2584, kLeft | kRight, 0, h / 2, w, h);  // ▄
  box(0x258C, kTop | kBottom, 0, 0, w / 2, h);  // ▌
  box(0x2590, kTop | kBottom, w / 2, 0, w, h);  // ▐
  // Quadrants and sextants: a grid of 2 x 2 or 2 x 3 parts, part k as bit k from the top left.
  auto parts = [&](gunichar code, int rows, int bits) {  // blots: no line through a side
    add(code, 0, [&](std::vector<uint8_t>& m) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (bits >> ((y * rows / h) * 2 + (x * 2 / w)) & 1) m[static_cast<size_t>(y) * w + x] = 1;
    });
  };
  static constexpr std::pair<gunichar, int> kQuadrants[] = {{0x2598, 1}, {0x259D, 2}, {0x2596, 4}, {0x2597, 8},
                                                            {0x259A, 9}, {0x259E, 6}, {0x2599, 13}, {0x259B, 7},
                                                            {0x259C, 11}, {0x259F, 14}};
  for (auto [code, bits] : kQuadrants) parts(code, 2, bits);
  for (int bits = 1; bits < 63; ++bits) {
    if (bits == 21 || bits == 42) continue;  // the half blocks
    parts(0x1FB00 + static_cast<gunichar>(bits - 1 - (bits > 21) - (bits > 42)), 3, bits);
  }
  for (StrokeShape& s : shapes) {
    s.distance.assign(s.covers.size(), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float best = 1e9f;
        for (int v = 0; v < h; ++v)
          for (int u = 0; u < w; ++u)
            if (s.covers[static_cast<size_t>(v) * w + u])
              best = std::min(best, static_cast<float>(std::hypot(u - x, v - y)));
        s.distance[static_cast<size_t>(y) * w + x] = best;
      }
  }
  return shapes;
}

int Distance2(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
  const int dg = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// A cell with a thin stroke: a colour other than its most common one covering at least
// kStrokePixels and at most a quarter of it, its pixels touching each other.  The library
// matches a cell's symbol to its pixels as a whole, and a stroke of one pixel costs it less
// to leave out than to draw where its symbols' lines lie: the radar chart's circle and
// octagon, the edges of panels vanished into the ground.  Such a cell is drawn here as its
// stroke, in the stroke's own colour over the cell's most common one: the symbol of the
// fixed set that leaves the cell by the sides the stroke goes on through, and of those the
// nearest its shape (the least distance from the stroke's pixels to the symbol's and back).
// Which stroke, of several, and when a second one becomes the ground: see below.
// A stroke near the ground's colour (the chart's rings and spokes, two shades of blue, eight
// pixels apart: two or three of them in a cell) is left to the library, which keeps its shade
// without drawing a maze of lines over the disk.
constexpr int kStrokePixels = 3;
constexpr int kStrokeContrast = 100 * 100;
// A clear stroke (red, cyan, yellow over blue) goes before a faint one.
constexpr int kStrokeSalient = 200 * 200;

// `around` is the cell as given with a pixel of its neighbours on each side ((w + 2) x
// (h + 2), kOutside beyond the picture): the sides the stroke goes on through, into the next
// cell, choose among the symbols first, so that its cells join into a line.
constexpr uint32_t kOutside = 0xFF000000u;

// The colours of a cell's pixels and how many pixels hold each, the first 16 colours met.
struct ColourTally {
  uint32_t colours[16] = {};
  int counts[16] = {};
  int kinds = 0;
  explicit ColourTally(const std::vector<uint32_t>& cell) {
    for (uint32_t p : cell) {
      int k = 0;
      while (k < kinds && colours[k] != p) ++k;
      if (k == kinds) {
        if (kinds == 16) continue;
        colours[kinds] = p;
        counts[kinds++] = 0;
      }
      ++counts[k];
    }
  }
};

template <typename Rarity>
bool StrokeCell(const std::vector<uint32_t>& cell, const std::vector<uint32_t>& around, int w, int h,
                const std::vector<StrokeShape>& shapes, const Rarity& rarity, SymbolCell& out) {
  constexpr int kMostPixels = 32 * 32;
  if (w * h > kMostPixels) return false;
  const ColourTally tally(cell);
  const uint32_t* colours = tally.colours;
  const int* counts = tally.counts;
  const int kinds = tally.kinds;
  if (kinds < 2) return false;
  int ground = 0;
  for (int k = 1; k < kinds; ++k)
    if (counts[k] > counts[ground]) ground = k;
  // The strokes, the one to draw first: clear ones before faint ones, then the colour the
  // picture holds least of (`rarity`: what a picture says in a colour of its own, as the
  // radar chart's circle and octagon over the yellow of every panel's edge), then the
  // strongest.
  int stroke = -1, other = -1;
  auto salient = [&](int k) { return Distance2(colours[k], colours[ground]) >= kStrokeSalient; };
  auto before = [&](int a, int b) {
    if (salient(a) != salient(b)) return salient(a);
    const uint32_t ra = rarity(colours[a]), rb = rarity(colours[b]);
    if (ra != rb) return ra < rb;
    auto strength = [&](int k) {
      return int64_t{std::min(counts[k], 2 * w)} * std::min(Distance2(colours[k], colours[ground]), kStrokeSalient);
    };
    return strength(a) > strength(b);
  };
  // A line's pixels touch each other (a diagonal one at their corners); a dither's dots,
  // such as the frame's tile of single pixels two apart, do not, and are left as texture.
  auto joined = [&](int k) {
    int touching = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (cell[static_cast<size_t>(y) * w + x] != colours[k]) continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int u = x + dx, v = y + dy;
            near = (dx || dy) && u >= 0 && u < w && v >= 0 && v < h && cell[static_cast<size_t>(v) * w + u] == colours[k];
          }
        touching += near;
      }
    return touching * 2 >= counts[k];
  };
  for (int k = 0; k < kinds; ++k) {
    if (k == ground || counts[k] < kStrokePixels || counts[k] * 4 > w * h) continue;
    if (Distance2(colours[k], colours[ground]) < kStrokeContrast || !joined(k)) continue;
    if (stroke < 0 || before(k, stroke)) other = stroke, stroke = k;
    else if (other < 0 || before(k, other)) other = k;
  }
  if (stroke < 0) return false;
  // Each pixel's distance to the stroke.
  std::vector<std::pair<int, int>> on;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (cell[static_cast<size_t>(y) * w + x] == colours[stroke]) on.emplace_back(x, y);
  float near[kMostPixels];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int best = 1 << 20;
      for (auto [u, v] : on) best = std::min(best, (u - x) * (u - x) + (v - y) * (v - y));
      near[y * w + x] = std::sqrt(static_cast<float>(best));
    }
  const uint32_t line = colours[stroke];
  auto is = [&](int x, int y) { return around[static_cast<size_t>(y + 1) * (w + 2) + (x + 1)] == line; };
  uint8_t ports = 0;
  for (int x = 0; x < w; ++x) {
    if (is(x, 0) && (is(x - 1, -1) || is(x, -1) || is(x + 1, -1))) ports |= kTop;
    if (is(x, h - 1) && (is(x - 1, h) || is(x, h) || is(x + 1, h))) ports |= kBottom;
  }
  for (int y = 0; y < h; ++y) {
    if (is(0, y) && (is(-1, y - 1) || is(-1, y) || is(-1, y + 1))) ports |= kLeft;
    if (is(w - 1, y) && (is(w, y - 1) || is(w, y) || is(w, y + 1))) ports |= kRight;
  }
  // A stroke whose pixels all lie on one row and one column is a square corner (a panel's),
  // never a piece of a curve: the rounded corners are left out for it.
  int rowCount[kMostPixels] = {}, columnCount[kMostPixels] = {};
  for (auto [x, y] : on) ++rowCount[y], ++columnCount[x];
  const int row = static_cast<int>(std::max_element(rowCount, rowCount + h) - rowCount);
  const int column = static_cast<int>(std::max_element(columnCount, columnCount + w) - columnCount);
  const bool square = std::all_of(on.begin(), on.end(), [&](auto p) { return p.first == column || p.second == row; });
  auto rounded = [](gunichar code) { return code >= 0x256D && code <= 0x2570; };
  const StrokeShape* chosen = nullptr;
  float least = 0;
  for (const StrokeShape& s : shapes) {
    if (square && rounded(s.code)) continue;
    float cost = 1000.0f * static_cast<float>(__builtin_popcount(s.ports ^ ports));
    for (auto [x, y] : on) cost += s.distance[static_cast<size_t>(y) * w + x];
    for (size_t i = 0; i < s.covers.size(); ++i)
      if (s.covers[i]) cost += near[i];
    if (!chosen || cost < least) least = cost, chosen = &s;
  }
  out.glyph = Utf8(chosen->code);
  out.fg = colours[stroke];
  // Two clear strokes crossing or running side by side (a line's worth of each): the second
  // as the ground, so that neither vanishes.
  out.bg = other >= 0 && salient(stroke) && salient(other) && counts[other] >= w ? colours[other] : colours[ground];
  return true;
}

}  // namespace

SymbolPainter::SymbolPainter(SymbolSet set) : chafa_(new Chafa) {
  chafa_->strokes = set == SymbolSet::kBlocks;
  // A band is small: starting worker threads for it costs more than it saves.
  chafa_set_n_threads(1);
  chafa_->map = chafa_symbol_map_new();
  if (set == SymbolSet::kBraille) {
    chafa_symbol_map_add_by_tags(chafa_->map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BRAILLE |
                                                                          CHAFA_SYMBOL_TAG_SPACE));
  } else {
    chafa_symbol_map_add_by_tags(
        chafa_->map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                                  CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_QUAD |
                                                  CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SEXTANT |
                                                  CHAFA_SYMBOL_TAG_WEDGE | CHAFA_SYMBOL_TAG_BORDER |
                                                  CHAFA_SYMBOL_TAG_DIAGONAL));
    // Wide symbols would cover the next cell; ambiguous ones are wide in CJK locales.
    chafa_symbol_map_remove_by_tags(chafa_->map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE |
                                                                             CHAFA_SYMBOL_TAG_AMBIGUOUS));
  }
  chafa_->config = chafa_canvas_config_new();
  chafa_canvas_config_set_canvas_mode(chafa_->config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(chafa_->config, CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_symbol_map(chafa_->config, chafa_->map);
  chafa_canvas_config_set_color_space(chafa_->config, CHAFA_COLOR_SPACE_RGB);
  chafa_canvas_config_set_dither_mode(chafa_->config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(chafa_->config, FALSE);
  chafa_canvas_config_set_work_factor(chafa_->config, 0.5f);
}

SymbolPainter::~SymbolPainter() {
  for (auto& [columns, canvas] : chafa_->canvases) chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(chafa_->config);
  chafa_symbol_map_unref(chafa_->map);
  delete chafa_;
}

void SymbolPainter::SetAmounts(const std::vector<std::pair<uint32_t, uint32_t>>& amounts) {
  chafa_->amounts = amounts;
}

void SymbolPainter::PaintRow(const uint32_t* pixels, int width, int height, int columns, SymbolCell* out,
                             const uint32_t* above, const uint32_t* below, const bool* only) {
  const int cellWidth = width / columns;
  Chafa& st = *chafa_;
  // The cells painted before are taken as they were; the others are painted together.  A
  // cell is known by its pixels and the ring of its neighbours' around them.
  st.missed.clear();
  std::vector<uint32_t>& raw = st.raw;
  raw.resize(static_cast<size_t>(cellWidth + 2) * (height + 2));
  auto take = [&](int c) {
    for (int y = -1; y <= height; ++y) {
      const uint32_t* row = y < 0 ? above : y == height ? below : pixels + static_cast<size_t>(y) * width;
      for (int x = -1; x <= cellWidth; ++x) {
        const int px = c * cellWidth + x;
        raw[static_cast<size_t>(y + 1) * (cellWidth + 2) + (x + 1)] =
            row && px >= 0 && px < width ? row[px] & 0xFFFFFF : kOutside;
      }
    }
  };
  auto rarity = [&](uint32_t colour) {
    for (auto [c, n] : st.amounts)
      if (c == colour) return n;
    return 0u;
  };
  // The picture's amounts of its colours choose among strokes: they are part of a cell's key.
  std::string amounts(reinterpret_cast<const char*>(st.amounts.data()), st.amounts.size() * sizeof st.amounts[0]);
  std::string key;
  for (int c = 0; c < columns; ++c) {
    if (only && !only[c]) continue;
    take(c);
    key.assign(reinterpret_cast<const char*>(raw.data()), raw.size() * sizeof raw[0]);
    key += amounts;
    auto it = st.done.find(key);
    if (it != st.done.end()) {
      out[c] = it->second;
    } else {
      st.missed.push_back(c);
    }
  }
  if (st.missed.empty()) return;
  if (st.strokes && st.shapesHeight != height) {
    st.shapes = MakeStrokeShapes(cellWidth, height);
    st.shapesHeight = height;
  }
  const int n = static_cast<int>(st.missed.size());
  ChafaCanvas*& canvas = st.canvases[n];
  if (!canvas) {
    chafa_canvas_config_set_geometry(st.config, n, 1);
    canvas = chafa_canvas_new(st.config);
  }
  const int packed = n * cellWidth;  // the missed cells side by side
  st.drawn.assign(static_cast<size_t>(n), {false, SymbolCell{}});
  // chafa sees a cell as 8 x 8 pixels and would average the picture's 8 x 16 (or 8 x 20)
  // into it, washing a line of one pixel out into its surroundings.  Each cell is prepared:
  //   - a fine dither (a checkerboard, stripes of single pixels: neighbours differ very
  //     often) is a colour of its own, as the eye sees it: its two colours become their
  //     average, while strokes of other colours over it stay;
  //   - where few of the picture rows that one of chafa's rows stands for differ (a line, a
  //     ring, a spoke), that row takes the colour that differs from the cell's most common
  //     one, so the stroke keeps its own colour; where many do, they are averaged;
  //   - a stroke of one pixel is widened to two of chafa's, its symbols' thickness.
  // A cell with a thin stroke is then drawn by the fixed set instead (StrokeCell).
  std::vector<uint32_t>& sq = st.squeezed;
  sq.assign(static_cast<size_t>(packed) * 8, 0);
  std::vector<uint32_t>& cell = st.cell;
  cell.resize(static_cast<size_t>(cellWidth) * height);
  auto at = [&](int x, int y) { return cell[static_cast<size_t>(y) * cellWidth + x]; };
  for (int m = 0; m < n; ++m) {
    const int c = st.missed[static_cast<size_t>(m)];
    const int x0 = m * cellWidth;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < cellWidth; ++x)
        cell[static_cast<size_t>(y) * cellWidth + x] =
            pixels[static_cast<size_t>(y) * width + c * cellWidth + x] & 0xFFFFFF;
    // The cell's colours, from a small tally.
    const ColourTally tally(cell);
    const uint32_t* colours = tally.colours;
    const int* counts = tally.counts;
    const int kinds = tally.kinds;
    int first = 0, second = -1;
    for (int k = 1; k < kinds; ++k)
      if (counts[k] > counts[first]) first = k;
    for (int k = 0; k < kinds; ++k)
      if (k != first && (second < 0 || counts[k] > counts[second])) second = k;
    int changes = 0, pairs = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < cellWidth; ++x) {
        if (x + 1 < cellWidth) changes += at(x, y) != at(x + 1, y), ++pairs;
        if (y + 1 < height) changes += at(x, y) != at(x, y + 1), ++pairs;
      }
    uint32_t common = colours[first];
    if (second >= 0 && changes * 5 >= pairs * 2) {
      const uint32_t a = colours[first], b = colours[second];
      const int na = counts[first], nb = counts[second], n = na + nb;
      auto mix = [&](int shift) {
        return static_cast<uint32_t>((((a >> shift) & 0xFF) * na + ((b >> shift) & 0xFF) * nb + n / 2) / n) << shift;
      };
      common = mix(16) | mix(8) | mix(0);
      for (uint32_t& p : cell)
        if (p == a || p == b) p = common;
    }
    if (st.strokes) {
      take(c);
      st.drawn[static_cast<size_t>(m)].first =
          StrokeCell(cell, raw, cellWidth, height, st.shapes, rarity, st.drawn[static_cast<size_t>(m)].second);
    }
    int mixed = 0;  // squeezed pixels whose picture rows differ
    for (int r = 0; r < 8; ++r) {
      const int yFrom = r * height / 8, yTo = (r + 1) * height / 8;
      for (int x = 0; x < cellWidth; ++x)
        for (int y = yFrom + 1; y < yTo; ++y)
          if (at(x, y) != at(x, yFrom)) {
            ++mixed;
            break;
          }
    }
    const bool sparse = mixed <= 2 * cellWidth;
    for (int r = 0; r < 8; ++r) {
      const int yFrom = r * height / 8, yTo = (r + 1) * height / 8;
      for (int x = 0; x < cellWidth; ++x) {
        uint32_t p = at(x, yFrom);
        if (sparse) {
          for (int y = yFrom + 1; y < yTo && p == common; ++y) p = at(x, y);
        } else {
          uint32_t sr = 0, sg = 0, sb = 0;
          for (int y = yFrom; y < yTo; ++y) {
            const uint32_t q = at(x, y);
            sr += q >> 16, sg += (q >> 8) & 0xFF, sb += q & 0xFF;
          }
          const uint32_t n = static_cast<uint32_t>(yTo - yFrom);
          p = ((sr + n / 2) / n) << 16 | ((sg + n / 2) / n) << 8 | ((sb + n / 2) / n);
        }
        sq[static_cast<size_t>(r) * packed + x0 + x] = 0xFF000000u | p;
      }
    }
    if (sparse) {
      const uint32_t ground = 0xFF000000u | common;
      for (int r = 7; r >= 0; --r)
        for (int x = x0 + cellWidth - 1; x >= x0; --x) {
          uint32_t& p = sq[static_cast<size_t>(r) * packed + x];
          if (p != ground) continue;
          const uint32_t left = x > x0 ? sq[static_cast<size_t>(r) * packed + x - 1] : ground;
          const uint32_t up = r > 0 ? sq[static_cast<size_t>(r - 1) * packed + x] : ground;
          if (left != ground && (x - 1 == x0 || sq[static_cast<size_t>(r) * packed + x - 2] == ground)) p = left;
          else if (up != ground && (r - 1 == 0 || sq[static_cast<size_t>(r - 2) * packed + x] == ground)) p = up;
        }
    }
  }
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED, reinterpret_cast<const guint8*>(sq.data()),
                               packed, 8, packed * 4);
  if (st.done.size() > 4096) st.done.clear();  // a bound on the memory; the screen's cells come back soon
  for (int m = 0; m < n; ++m) {
    const int c = st.missed[static_cast<size_t>(m)];
    SymbolCell& cell = out[c];
    if (st.drawn[static_cast<size_t>(m)].first) {
      cell = st.drawn[static_cast<size_t>(m)].second;
    } else {
      gint fg = 0, bg = 0;
      const gunichar ch = chafa_canvas_get_char_at(canvas, m, 0);
      chafa_canvas_get_colors_at(canvas, m, 0, &fg, &bg);
      cell.fg = static_cast<uint32_t>(fg) & 0xFFFFFF;
      cell.bg = static_cast<uint32_t>(bg) & 0xFFFFFF;
      if (ch == ' ' || ch == 0x2588) {  // one colour: a blank in it
        cell.bg = ch == ' ' ? cell.bg : cell.fg;
        cell.glyph.assign(1, ' ');
      } else {
        cell.glyph = Utf8(ch);
      }
    }
    take(c);
    st.done.emplace(std::string(reinterpret_cast<const char*>(raw.data()), raw.size() * sizeof raw[0]) + amounts, cell);
  }
}

}  // namespace tty
