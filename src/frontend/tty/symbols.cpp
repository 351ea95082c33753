// The graphics plane as terminal symbols, by libchafa.
#include "frontend/tty/symbols.h"

#include <chafa.h>

#include <vector>

namespace tty {

struct SymbolPainter::Chafa {
  ChafaSymbolMap* map = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  int columns = 0;
  std::vector<uint32_t> squeezed;
  std::vector<uint32_t> cell;  // one cell's pixels as prepared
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

}  // namespace

SymbolPainter::SymbolPainter(SymbolSet set) : chafa_(new Chafa) {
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
  if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
  chafa_canvas_config_unref(chafa_->config);
  chafa_symbol_map_unref(chafa_->map);
  delete chafa_;
}

void SymbolPainter::PaintRow(const uint32_t* pixels, int width, int height, int columns, SymbolCell* out) {
  if (!chafa_->canvas || chafa_->columns != columns) {
    if (chafa_->canvas) chafa_canvas_unref(chafa_->canvas);
    chafa_canvas_config_set_geometry(chafa_->config, columns, 1);
    chafa_->canvas = chafa_canvas_new(chafa_->config);
    chafa_->columns = columns;
  }
  // chafa sees a cell as 8 x 8 pixels and would average the picture's 8 x 16 (or 8 x 20)
  // into it, washing a line of one pixel out into its surroundings.  Each cell is prepared:
  //   - a fine dither (a checkerboard, stripes of single pixels: neighbours differ very
  //     often) is a colour of its own, as the eye sees it: its two colours become their
  //     average, while strokes of other colours over it stay;
  //   - where few of the picture rows that one of chafa's rows stands for differ (a line, a
  //     ring, a spoke), that row takes the colour that differs from the cell's most common
  //     one, so the stroke keeps its own colour; where many do, they are averaged;
  //   - a stroke of one pixel is widened to two of chafa's, its symbols' thickness.
  const int cellWidth = width / columns;
  std::vector<uint32_t>& sq = chafa_->squeezed;
  sq.assign(static_cast<size_t>(width) * 8, 0);
  std::vector<uint32_t>& cell = chafa_->cell;
  cell.resize(static_cast<size_t>(cellWidth) * height);
  auto at = [&](int x, int y) { return cell[static_cast<size_t>(y) * cellWidth + x]; };
  for (int c = 0; c < columns; ++c) {
    const int x0 = c * cellWidth;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < cellWidth; ++x)
        cell[static_cast<size_t>(y) * cellWidth + x] = pixels[static_cast<size_t>(y) * width + x0 + x] & 0xFFFFFF;
    // The cell's colours, from a small tally.
    uint32_t colours[16] = {};
    int counts[16] = {};
    int kinds = 0;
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
        sq[static_cast<size_t>(r) * width + x0 + x] = 0xFF000000u | p;
      }
    }
    if (sparse) {
      const uint32_t ground = 0xFF000000u | common;
      for (int r = 7; r >= 0; --r)
        for (int x = x0 + cellWidth - 1; x >= x0; --x) {
          uint32_t& p = sq[static_cast<size_t>(r) * width + x];
          if (p != ground) continue;
          const uint32_t left = x > x0 ? sq[static_cast<size_t>(r) * width + x - 1] : ground;
          const uint32_t up = r > 0 ? sq[static_cast<size_t>(r - 1) * width + x] : ground;
          if (left != ground && (x - 1 == x0 || sq[static_cast<size_t>(r) * width + x - 2] == ground)) p = left;
          else if (up != ground && (r - 1 == 0 || sq[static_cast<size_t>(r - 2) * width + x] == ground)) p = up;
        }
    }
  }
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(sq.data()), width, 8, width * 4);
  for (int c = 0; c < columns; ++c) {
    gint fg = 0, bg = 0;
    const gunichar ch = chafa_canvas_get_char_at(chafa_->canvas, c, 0);
    chafa_canvas_get_colors_at(chafa_->canvas, c, 0, &fg, &bg);
    SymbolCell& cell = out[c];
    cell.fg = static_cast<uint32_t>(fg) & 0xFFFFFF;
    cell.bg = static_cast<uint32_t>(bg) & 0xFFFFFF;
    if (ch == ' ' || ch == 0x2588) {  // one colour: a blank in it
      cell.bg = ch == ' ' ? cell.bg : cell.fg;
      cell.glyph.assign(1, ' ');
      continue;
    }
    cell.glyph = Utf8(ch);
  }
}

}  // namespace tty
