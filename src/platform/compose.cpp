// Composition of the picture: the text plane over the graphics plane, as the PC-98 shows it.
//
// The graphics plane shows through the palette.  Over it each text cell draws its glyph in
// one of the eight fixed text colours (the palette does not touch them):
//   - a lit glyph pixel is opaque in the cell's colour, black included; an unlit one shows
//     the graphics;
//   - reverse video fills the whole cell (all 20 lines in the 20-row mode) with the colour
//     and leaves the glyph's strokes transparent;
//   - a blank (0x20) and the control bytes 0x00-0x1F draw nothing unless reversed;
//   - a double-byte character draws one 16 x 16 glyph over its lead and trail cells with the
//     lead cell's attribute; a lone lead or trail byte, an unassigned code and any character
//     without a glyph draw an outline box (8 or 16 pixels wide);
//   - in the 20-row mode a cell is 8 x 20 pixels and its 16 glyph lines are lines 2-17.
// Blinking: one blink clock of 1.7 s in four quarters of 0.425 s.  Blinking text is hidden
// (its cell draws nothing at all) in the last quarter; the visible cursor, an underline over
// the last two glyph lines of its cell in the cell's colour (transparent in a reversed cell),
// shows in the first two quarters.  docs/fonts.md describes the same rules.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/font.h"
#include "platform/machine.h"

namespace platform {

namespace {

constexpr double kBlinkQuarter = 1.7 / 4;
constexpr uint8_t kReverse = kAttrReverse;
constexpr uint8_t kBlink = kAttrBlink;

struct BlinkClock {
  int64_t cycle;  // whole blink cycles since time 0
  int quarter;    // 0-3 within the cycle
};

BlinkClock BlinkAt(double now) {
  double q = std::floor(now / kBlinkQuarter);
  if (!(std::fabs(q) < 0x1p50)) q = 0;  // NaN or absurd times: any fixed phase will do
  auto quarters = static_cast<int64_t>(q);
  int64_t cycle = quarters >= 0 ? quarters / 4 : -((-quarters + 3) / 4);
  return {cycle, static_cast<int>(quarters - cycle * 4)};
}

bool BlinkingTextShown(const BlinkClock& c) { return c.quarter != 3; }
bool CursorShown(const BlinkClock& c) { return c.quarter < 2; }

// One row of a cell: the pixels whose bit is set in `ink` (16 bits, MSB leftmost) take the
// colour.  Branch-free, so the compiler can unroll and vectorise it.
template <int kCellWidth>
inline void InkRow(uint32_t* dst, uint32_t ink, uint32_t colour) {
  for (int x = 0; x < kCellWidth; ++x) dst[x] = (ink & (0x8000u >> x)) ? colour : dst[x];
}

// Whether the cell draws anything when not reversed.
inline bool DrawsInk(const TextCell& cell) {
  return cell.kind != CellKind::kSingle || cell.byte > 0x20;
}

}  // namespace

bool Machine::BlinkingTextOnScreen() const {
  // Whether blinking text is shown changes only with the text: looked for once per change.
  if (blinkScanGeneration_ != generation_) {
    blinkingShown_ = false;
    for (int r = 0; r < textRows_ && !blinkingShown_; ++r)
      for (const TextCell& cell : text_[r])
        if ((cell.attr & kBlink) && ((cell.attr & kReverse) || DrawsInk(cell))) {
          blinkingShown_ = true;
          break;
        }
    blinkScanGeneration_ = generation_;
  }
  return blinkingShown_;
}

uint64_t Machine::FrameStamp(double now) const {
  bool blinking = BlinkingTextOnScreen();
  bool cursor = cursorVisible_ && cursorRow_ < textRows_;
  if (!blinking && !cursor) return generation_;
  // Count the visible changes of the blink clock up to `now`: blinking text changes twice a
  // cycle (hidden, shown), the cursor twice as well.
  BlinkClock c = BlinkAt(now);
  int64_t changes = 0;
  if (blinking) changes += c.cycle * 2 + (c.quarter >= 3 ? 1 : 0);
  if (cursor) changes += c.cycle * 2 + (c.quarter >= 2 ? 1 : 0);
  return generation_ + (static_cast<uint64_t>(changes) << 40);
}

double Machine::NextPictureChange(double now) const {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const bool blinking = BlinkingTextOnScreen();
  const bool cursor = cursorVisible_ && cursorRow_ < textRows_;
  if ((!blinking && !cursor) || !(std::fabs(now / kBlinkQuarter) < 0x1p50)) return kNever;
  // Blinking text hides at the start of the last quarter, the cursor at the start of the
  // third; both show again at the start of a cycle.
  const BlinkClock c = BlinkAt(now);
  int64_t quarters = c.cycle * 4 + c.quarter;
  int quarter = c.quarter;
  do {
    ++quarters;
    quarter = (quarter + 1) % 4;
  } while (!(quarter == 0 || (blinking && quarter == 3) || (cursor && quarter == 2)));
  // The boundary as the blink clock reads it: not a hair before it.
  double at = static_cast<double>(quarters) * kBlinkQuarter;
  while (std::floor(at / kBlinkQuarter) < static_cast<double>(quarters)) at = std::nextafter(at, kNever);
  return at;
}

// One band of picture rows: text row `r` over the graphics below it, and the cursor when
// it shows in that row.
void Machine::ComposeBand(uint32_t* rgba, int r, const uint32_t (&palette)[8], bool blinkShown,
                          bool cursorShown) const {
  const uint8_t* px = pixels_.data();
  const bool tallCells = textRows_ == 20;
  const int cellHeight = tallCells ? 20 : 16;
  const int glyphTop = tallCells ? 2 : 0;

  const size_t bandStart = static_cast<size_t>(r) * cellHeight * kWidth;
  uint32_t* cellTop = rgba + bandStart;
  for (size_t i = bandStart; i < bandStart + size_t{kWidth} * cellHeight; ++i)
    rgba[i] = palette[px[i] & 7];
  for (int c = 0; c < kTextColumns; ++c) {
    const TextCell& cell = text_[r][c];
    const uint8_t* glyph = nullptr;
    int width = 8;
    if (cell.kind == CellKind::kLead && c + 1 < kTextColumns && text_[r][c + 1].kind == CellKind::kTrail) {
      auto code = static_cast<uint16_t>(cell.byte << 8 | text_[r][c + 1].byte);
      glyph = FullWidthGlyph(code);
      if (!glyph) glyph = kMissingFullGlyph;
      width = 16;
    } else if (cell.kind != CellKind::kSingle) {
      glyph = kMissingHalfGlyph;
    } else if (cell.byte > 0x20) {
      glyph = HalfWidthGlyph(cell.byte);
      if (!glyph) glyph = kMissingHalfGlyph;
    }
    const int x0 = c * 8;
    if (width == 16) ++c;  // the trail cell is drawn with its lead
    const bool reverse = cell.attr & kReverse;
    if ((cell.attr & kBlink) && !blinkShown) continue;
    if (!glyph && !reverse) continue;
    const uint32_t colour = 0xFF000000u | kTextColours[cell.attr & 7];
    for (int line = 0; line < cellHeight; ++line) {
      int g = line - glyphTop;
      uint32_t bits = 0;
      if (glyph && g >= 0 && g < 16)
        bits = width == 16 ? (uint32_t{glyph[g * 2]} << 8 | glyph[g * 2 + 1]) : uint32_t{glyph[g]} << 8;
      else if (!reverse)
        continue;
      uint32_t ink = reverse ? ~bits & 0xFFFF : bits;
      if (!ink) continue;
      if (width == 16) InkRow<16>(cellTop + line * kWidth + x0, ink, colour);
      else InkRow<8>(cellTop + line * kWidth + x0, ink, colour);
    }
  }

  if (cursorShown && r == cursorRow_) {
    const TextCell& cell = text_[cursorRow_][cursorColumn_];
    const bool reverse = cell.attr & kReverse;
    const uint32_t colour = 0xFF000000u | kTextColours[cell.attr & 7];
    for (int line = glyphTop + 14; line < glyphTop + 16; ++line) {
      int y = cursorRow_ * cellHeight + line;
      for (int x = cursorColumn_ * 8; x < cursorColumn_ * 8 + 8; ++x)
        rgba[y * kWidth + x] = reverse ? palette[px[y * kWidth + x] & 7] : colour;
    }
  }
}

void Machine::Compose(uint32_t* rgba, double now) const {
  ComposeMemo memo;
  ComposeChanges(rgba, now, memo);
}

uint32_t Machine::ComposeChanges(uint32_t* rgba, double now, ComposeMemo& memo) const {
  uint32_t palette[8];
  for (int i = 0; i < 8; ++i) palette[i] = 0xFF000000u | PaletteColour(i);
  const BlinkClock clock = BlinkAt(now);
  const bool blinkShown = BlinkingTextShown(clock);
  const bool cursorShown = cursorVisible_ && cursorRow_ < textRows_ && CursorShown(clock);
  const uint32_t allRows = (1u << textRows_) - 1;

  uint32_t bands = 0;
  if (!memo.valid || memo.graphics != graphicsChange_ || memo.textRows != textRows_) {
    bands = allRows;
  } else {
    for (int r = 0; r < textRows_; ++r)
      if (memo.rows[r] != rowChange_[r]) bands |= 1u << r;
    if (memo.blinkShown != blinkShown) {
      for (int r = 0; r < textRows_; ++r)
        for (const TextCell& cell : text_[r])
          if (cell.attr & kBlink) {
            bands |= 1u << r;
            break;
          }
    }
    if (memo.cursorShown != cursorShown || memo.cursorRow != cursorRow_ || memo.cursorColumn != cursorColumn_) {
      if (memo.cursorShown) bands |= 1u << memo.cursorRow;
      if (cursorShown) bands |= 1u << cursorRow_;
    }
  }
  // Row by row of text, so each band of graphics is still in the cache when its text lands.
  for (int r = 0; r < textRows_; ++r)
    if (bands & (1u << r)) ComposeBand(rgba, r, palette, blinkShown, cursorShown);

  memo.valid = true;
  std::copy(std::begin(rowChange_), std::end(rowChange_), std::begin(memo.rows));
  memo.graphics = graphicsChange_;
  memo.textRows = textRows_;
  memo.blinkShown = blinkShown;
  memo.cursorShown = cursorShown;
  memo.cursorRow = cursorRow_;
  memo.cursorColumn = cursorColumn_;
  return bands;
}

std::vector<uint32_t> Machine::Compose(double now) const {
  std::vector<uint32_t> frame(kWidth * kHeight);
  Compose(frame.data(), now);
  return frame;
}

}  // namespace platform
