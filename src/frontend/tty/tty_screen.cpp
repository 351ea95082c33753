// The machine's picture as terminal cells, and the output that updates a terminal.
#include "frontend/tty/tty_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cp932.h"

namespace tty {

namespace {

constexpr uint8_t kReverse = platform::kAttrReverse;
constexpr uint8_t kBlink = platform::kAttrBlink;

// How much of a cell each colour covers, by graphics colour: entries of the palette that
// show the same colour count as one (`canonical` maps each entry to the first of them).
using Histogram = std::array<uint16_t, 8>;

void Count(const platform::FrontEndFace& m, const std::array<int, 8>& canonical, int x0, int y0, int h, Histogram& out) {
  out.fill(0);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + 8; ++x) ++out[canonical[m.Pixel(x, y) & 7]];
}

// The colour that covers most (the lowest entry among equals).
uint32_t Dominant(const Histogram& h, const uint32_t (&palette)[8]) {
  int best = 0;
  for (int i = 1; i < 8; ++i)
    if (h[i] > h[best]) best = i;
  return palette[best];
}

// Whether the composed frame shows anything of the cell's text: it differs from the graphics.
bool InkShown(const platform::FrontEndFace& m, const uint32_t (&palette)[8], const std::vector<uint32_t>& frame,
              int x0, int y0, int w, int h) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if ((frame[y * platform::kWidth + x] & 0xFFFFFF) != palette[m.Pixel(x, y) & 7]) return true;
  return false;
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

void TerminalPicture::Build(const platform::FrontEndFace& m, double now) {
  uint32_t palette[8];
  std::array<int, 8> canonical;
  for (int i = 0; i < 8; ++i) {
    palette[i] = m.PaletteColour(i) & 0xFFFFFF;
    canonical[i] = i;
    for (int j = 0; j < i; ++j)
      if (palette[j] == palette[i]) {
        canonical[i] = j;
        break;
      }
  }
  const int rows = m.textRows();
  const int cellHeight = platform::kHeight / rows;  // 16, or 20 in the 20-row mode
  const int upperHeight = cellHeight / 2;

  // The blink phase is the composition's: a blinking cell is shown when the composed frame
  // shows it.  Composed only when something blinks.
  bool blinking = false;
  for (int r = 0; r < rows && !blinking; ++r)
    for (int c = 0; c < kColumns; ++c)
      if (m.Cell(r, c).attr & kBlink) {
        blinking = true;
        break;
      }
  if (blinking) {
    frame_.resize(static_cast<size_t>(platform::kWidth) * platform::kHeight);
    m.Compose(frame_.data(), now);
  }

  // Count again only the bands of cells whose graphics changed (all of them when the
  // palette's sharing of colours or the cell height did).
  std::array<uint32_t, 8> colours;
  std::copy(palette, palette + 8, colours.begin());
  bool recountAll = plane_.empty() || canonical != canonical_ || cellHeight != countedCellHeight_ ||
                    colours != paletteSeen_;
  paletteSeen_ = colours;
  if (plane_.empty()) plane_.assign(static_cast<size_t>(platform::kWidth) * platform::kHeight, 0);
  canonical_ = canonical;
  countedCellHeight_ = cellHeight;
  // Nothing drawn on the graphics plane since the last picture: no band to look at.
  const bool graphicsSame = !recountAll && m.GraphicsGeneration() == graphicsSeen_;
  graphicsSeen_ = m.GraphicsGeneration();

  // A row whose text and graphics are as last time, and that has nothing blinking, is
  // kept as built then.
  const bool keepRows = graphicsSame && rows == builtRows_;
  builtRows_ = rows;
  for (int r = rows; r < kRows; ++r) {
    if (keepRows) break;
    std::fill(next_.begin() + r * kColumns, next_.begin() + (r + 1) * kColumns, TermCell{" ", 0xFFFFFF, 0, false});
    rowsBuilt_ |= 1u << r;
  }
  // The bands whose graphics changed; a band is painted again when it or a neighbour did,
  // as its strokes join theirs.
  // The pixels of each palette entry in the whole plane follow the lines that changed.
  std::array<bool, kRows> bandChanged{};
  std::array<std::array<bool, kColumns>, kRows> cellChanged{};
  if (amountsFresh_ != plane_.size()) {
    amount_.fill(0);
    for (uint8_t p : plane_) ++amount_[p & 7];
    amountsFresh_ = plane_.size();
  }
  for (int r = 0; r < rows && !graphicsSame; ++r) {
    for (int y = r * cellHeight; y < (r + 1) * cellHeight; ++y) {
      uint8_t line[platform::kWidth];
      for (int x = 0; x < platform::kWidth; ++x) line[x] = m.Pixel(x, y);
      uint8_t* seen = &plane_[static_cast<size_t>(y) * platform::kWidth];
      if (std::memcmp(line, seen, sizeof line) != 0) {
        for (int x = 0; x < platform::kWidth; ++x) --amount_[seen[x] & 7], ++amount_[line[x] & 7];
        for (int c = 0; c < kColumns; ++c)
          if (std::memcmp(line + c * 8, seen + c * 8, 8) != 0) cellChanged[r][c] = true;
        std::memcpy(seen, line, sizeof line);
        bandChanged[r] = true;
      }
    }
  }
  // The picture's colours from the rarest on: a new order paints every band again.
  bool reordered = false;
  if (!graphicsSame) {
    std::array<uint32_t, 8> amount{};
    for (int i = 0; i < 8; ++i) amount[canonical[i]] += amount_[i];
    std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return amount[a] < amount[b]; });
    std::vector<std::pair<uint32_t, uint32_t>> ranks;
    for (int i = 0; i < 8; ++i)
      if (canonical[order[i]] == order[i]) ranks.emplace_back(palette[order[i]], static_cast<uint32_t>(ranks.size()));
    if (ranks != ranks_) {
      ranks_ = ranks;
      painter_.SetAmounts(ranks);
      reordered = true;
    }
  }
  for (int r = 0; r < rows; ++r) {
    bool rowBlinks = false;
    for (int c = 0; c < kColumns && !rowBlinks; ++c) rowBlinks = (m.Cell(r, c).attr & kBlink) != 0;
    if (keepRows && !rowBlinks && m.RowGeneration(r) == rowSeen_[r]) continue;
    rowSeen_[r] = m.RowGeneration(r);
    rowsBuilt_ |= 1u << r;
    std::fill(next_.begin() + r * kColumns, next_.begin() + (r + 1) * kColumns, TermCell{" ", 0xFFFFFF, 0, false});
    const int y0 = r * cellHeight;
    const bool changed = recountAll || reordered || bandChanged[r] || (r > 0 && bandChanged[r - 1]) ||
                         (r + 1 < rows && bandChanged[r + 1]);
    Histogram* upper = &upper_[r * kColumns];
    Histogram* lower = &lower_[r * kColumns];
    SymbolCell* symbols = &symbols_[r * kColumns];
    if (changed) {
      // Only the cells that changed are counted, and painted with their neighbours (whose
      // ring of pixels they are part of); the others stay as they were.
      const bool all = recountAll || reordered;
      bool dirty[kColumns];
      for (int c = 0; c < kColumns; ++c) {
        if (all || cellChanged[r][c]) {
          Count(m, canonical, c * 8, y0, upperHeight, upper[c]);
          Count(m, canonical, c * 8, y0 + upperHeight, cellHeight - upperHeight, lower[c]);
        }
        dirty[c] = all;
        for (int rr = std::max(0, r - 1); rr <= std::min(rows - 1, r + 1) && !dirty[c]; ++rr)
          for (int cc = std::max(0, c - 1); cc <= std::min(kColumns - 1, c + 1); ++cc) dirty[c] = dirty[c] || cellChanged[rr][cc];
      }
      // The band with the picture's row above and below it, where a dirty cell looks.
      const int yFrom = std::max(0, y0 - 1), yTo = std::min(platform::kHeight, y0 + cellHeight + 1);
      band_.resize(static_cast<size_t>(platform::kWidth) * (cellHeight + 2));
      for (int c = 0; c < kColumns; ++c) {
        if (!(dirty[c] || (c > 0 && dirty[c - 1]) || (c + 1 < kColumns && dirty[c + 1]))) continue;
        for (int y = yFrom; y < yTo; ++y)
          for (int x = c * 8; x < c * 8 + 8; ++x)
            band_[static_cast<size_t>(y - y0 + 1) * platform::kWidth + x] = palette[m.Pixel(x, y) & 7];
      }
      const uint32_t* inside = band_.data() + platform::kWidth;
      painter_.PaintRow(inside, platform::kWidth, cellHeight, kColumns, symbols,
                        y0 > 0 ? band_.data() : nullptr,
                        y0 + cellHeight < platform::kHeight ? inside + static_cast<size_t>(platform::kWidth) * cellHeight
                                                            : nullptr,
                        dirty);
    }
    for (int c = 0; c < kColumns; ++c) {
      const platform::TextCell& cell = m.Cell(r, c);
      TermCell& out = next_[r * kColumns + c];
      const int x0 = c * 8;
      bool pair = cell.kind == platform::CellKind::kLead && c + 1 < kColumns &&
                  m.Cell(r, c + 1).kind == platform::CellKind::kTrail;
      int width = pair ? 2 : 1;

      std::string glyph;
      if (pair) {
        glyph = platform::Cp932ToUtf8(std::string{static_cast<char>(cell.byte),
                                                  static_cast<char>(m.Cell(r, c + 1).byte)});
        if (glyph == "?") glyph = "\uFF1F";  // unassigned: a full-width mark, two cells as drawn
      } else if (cell.kind != platform::CellKind::kSingle) {
        glyph = "?";  // half of a broken character
      } else if (cell.byte > 0x20 && cell.byte != 0x7F) {
        glyph = platform::Cp932ToUtf8(std::string(1, static_cast<char>(cell.byte)));
      }
      bool reverse = (cell.attr & kReverse) != 0;
      // A blank, full-width too, shows the graphics under it, as on the machine: panels are
      // cleared with full-width blanks, and their edges must not give way to them.
      if (!reverse && glyph == "\u3000") glyph.clear();
      bool visible = !glyph.empty() || reverse;
      if (visible && (cell.attr & kBlink))
        visible = InkShown(m, palette, frame_, x0, y0, 8 * width, cellHeight);

      if (visible) {
        Histogram whole{};
        for (int k = 0; k < width; ++k)
          for (int i = 0; i < 8; ++i) whole[i] += upper[c + k][i] + lower[c + k][i];
        uint32_t colour = platform::kTextColours[cell.attr & 7];
        uint32_t under = Dominant(whole, palette);
        out.glyph = glyph.empty() ? " " : glyph;
        out.wide = pair;
        if (reverse) {
          out.bg = colour;
          out.fg = under != colour ? under : 0x000000;  // the strokes show the graphics
        } else {
          out.fg = colour;
          out.bg = under;
        }
        if (pair) {
          next_[r * kColumns + c + 1] = TermCell{"", out.fg, out.bg, false};
          ++c;
        }
        continue;
      }
      // Graphics only, one cell at a time (a hidden or blank double-byte character too).
      for (int k = 0; k < width; ++k) {
        const SymbolCell& s = symbols[c + k];
        next_[r * kColumns + c + k] =
            s.glyph == " " ? TermCell{" ", 0xFFFFFF, s.bg, false} : TermCell{s.glyph, s.fg, s.bg, false};
      }
      c += width - 1;
    }
  }
  cursorShown_ = m.cursorVisible() && m.cursorRow() < rows;
  cursorRow_ = m.cursorRow();
  cursorColumn_ = m.cursorColumn();
}

int TerminalPicture::Colour256(uint32_t rgb) {
  auto it = cache256_.find(rgb);
  if (it != cache256_.end()) return it->second;
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto nearestLevel = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  auto distance = [&](int r2, int g2, int b2) {
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
  };
  int ri = nearestLevel(r), gi = nearestLevel(g), bi = nearestLevel(b);
  int best = 16 + 36 * ri + 6 * gi + bi;
  int bestDistance = distance(kLevels[ri], kLevels[gi], kLevels[bi]);
  int grey = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
  int level = 8 + 10 * grey;
  if (distance(level, level, level) < bestDistance) best = 232 + grey;
  cache256_.emplace(rgb, best);
  return best;
}

void TerminalPicture::AppendColours(std::string& out, uint32_t fg, uint32_t bg) {
  if (coloursKnown_ && fg == fgNow_ && bg == bgNow_) return;
  out += "\x1b[";
  if (trueColour_) {
    out += "38;2;";
    AppendNumber(out, (fg >> 16) & 0xFF); out += ';';
    AppendNumber(out, (fg >> 8) & 0xFF); out += ';';
    AppendNumber(out, fg & 0xFF);
    out += ";48;2;";
    AppendNumber(out, (bg >> 16) & 0xFF); out += ';';
    AppendNumber(out, (bg >> 8) & 0xFF); out += ';';
    AppendNumber(out, bg & 0xFF);
  } else {
    out += "38;5;";
    AppendNumber(out, Colour256(fg));
    out += ";48;5;";
    AppendNumber(out, Colour256(bg));
  }
  out += 'm';
  coloursKnown_ = true;
  fgNow_ = fg;
  bgNow_ = bg;
}

std::string TerminalPicture::Update(int originRow, int originColumn, bool full, int first, int count) {
  std::string out;
  if (full || !haveShown_) coloursKnown_ = false;
  auto go = [&](int r, int c) {
    out += "\x1b[";
    AppendNumber(out, originRow + r - first + 1);
    out += ';';
    AppendNumber(out, originColumn + c + 1);
    out += 'H';
  };
  const bool all = full || !haveShown_;
  for (int r = first; r < first + count && r < kRows; ++r) {
    if (!all && !(rowsBuilt_ & (1u << r))) continue;  // as shown already
    for (int c = 0; c < kColumns; ++c) {
      const int i = r * kColumns + c;
      const TermCell& n = next_[i];
      if (n.glyph.empty()) continue;  // drawn with its left half
      bool changed = all || n != shown_[i] || (n.wide && next_[i + 1] != shown_[i + 1]);
      if (!changed) continue;
      if (n.wide) {
        // The right half first: where the terminal counts the character as one column,
        // the blank stays; where it counts two, the character covers it.
        go(r, c + 1);
        AppendColours(out, n.fg, n.bg);
        out += ' ';
      }
      go(r, c);
      AppendColours(out, n.fg, n.bg);
      out += n.glyph;
    }
  }
  if (cursorShown_ && cursorRow_ >= first && cursorRow_ < first + count) {
    go(cursorRow_, cursorColumn_);
    out += "\x1b[?25h";
  } else {
    out += "\x1b[?25l";
  }
  for (int r = 0; r < kRows; ++r)
    if (all || (rowsBuilt_ & (1u << r)))
      std::copy(next_.begin() + r * kColumns, next_.begin() + (r + 1) * kColumns, shown_.begin() + r * kColumns);
  rowsBuilt_ = 0;
  haveShown_ = true;
  return out;
}

}  // namespace tty
