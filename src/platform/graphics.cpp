// Graphics plane primitives: lines, boxes, circles and flood fills, all clipped to the plane.
//
// Colours are palette entries 0-7 (higher values keep their low three bits, as the plane has
// three colour planes); a border colour is taken the same way.  Every primitive that changes
// a pixel of the plane marks the picture changed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/machine.h"

namespace platform {

namespace {

// Nearest integer to n / d for d > 0, halves rounded up.
int64_t RoundedQuotient(__int128 n, __int128 d) {
  __int128 q = (2 * n + d) / (2 * d);
  if ((2 * n + d) % (2 * d) != 0 && (2 * n + d) < 0) --q;  // floor for negative numerators
  return static_cast<int64_t>(q);
}

// Whole-plane passes of the fills, written so the compiler can vectorise them: plain loops
// over restrict-qualified parameters.
constexpr size_t kPlaneSize = static_cast<size_t>(kWidth) * kHeight;

void MarkBorder(const uint8_t* __restrict pixels, uint8_t* __restrict mask, uint8_t border) {
  for (size_t i = 0; i < kPlaneSize; ++i) mask[i] = pixels[i] == border ? 2 : 0;
}

void PaintMaskedRow(uint8_t* __restrict pixels, const uint8_t* __restrict mask,
                    const uint8_t* __restrict source) {
  for (int i = 0; i < kWidth; ++i) pixels[i] = mask[i] == 1 ? source[i] : pixels[i];
}

void PaintMaskedPlain(uint8_t* __restrict pixels, const uint8_t* __restrict mask, uint8_t colour) {
  for (size_t i = 0; i < kPlaneSize; ++i) pixels[i] = mask[i] == 1 ? colour : pixels[i];
}

}  // namespace

void Machine::SetPixel(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  pixels_[y * kWidth + x] = colour & 7;
  TouchGraphics();
}

void Machine::ClearGraphics() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  TouchGraphics();
}

// Bresenham's line, both endpoints included.  Each step along the major axis takes the
// pixel nearest the true line on the minor axis; the pixel is computed from the step number
// rather than accumulated, so a line reaching far outside the plane costs only its visible
// part.  The endpoints are ordered first, so A to B and B to A give the same pixels.
void Machine::DrawLine(int x1, int y1, int x2, int y2, uint8_t colour) {
  colour &= 7;
  bool steep = std::abs(int64_t{y2} - y1) > std::abs(int64_t{x2} - x1);
  int64_t a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
  int64_t a2 = steep ? y2 : x2, b2 = steep ? x2 : y2;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int64_t aSize = steep ? kHeight : kWidth, bSize = steep ? kWidth : kHeight;
  const int64_t da = a2 - a1, db = b2 - b1;
  bool drawn = false;
  for (int64_t a = std::max<int64_t>(a1, 0); a <= std::min<int64_t>(a2, aSize - 1); ++a) {
    int64_t b = da == 0 ? b1 : b1 + RoundedQuotient(__int128{a - a1} * db, da);
    if (b < 0 || b >= bSize) continue;
    int x = static_cast<int>(steep ? b : a), y = static_cast<int>(steep ? a : b);
    pixels_[y * kWidth + x] = colour;
    drawn = true;
  }
  if (drawn) TouchGraphics();
}

void Machine::DrawBox(int x1, int y1, int x2, int y2, uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x1, y2, x2, y2, colour);
  DrawLine(x1, y1, x1, y2, colour);
  DrawLine(x2, y1, x2, y2, colour);
}

void Machine::FillBox(int x1, int y1, int x2, int y2, uint8_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kWidth - 1);
  y2 = std::min(y2, kHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y)
    std::fill(pixels_.begin() + y * kWidth + x1, pixels_.begin() + y * kWidth + x2 + 1, colour & 7);
  TouchGraphics();
}

// Midpoint circle on square pixels.  The radius may have a fraction: the outline runs
// through the pixels nearest the true circle, the axis points lie round(radius) from the
// centre, and a radius below one half gives the single centre dot.  A negative (or NaN)
// radius draws nothing, and so does one beyond 2^20 pixels.
void Machine::DrawCircle(int cx, int cy, double radius, uint8_t colour) {
  if (!(radius >= 0) || radius > double(1 << 20)) return;
  colour &= 7;
  const int64_t r = static_cast<int64_t>(std::floor(radius + 0.5));
  if (int64_t{cx} + r < 0 || int64_t{cx} - r >= kWidth || int64_t{cy} + r < 0 ||
      int64_t{cy} - r >= kHeight)
    return;
  const double r2 = radius * radius;
  bool drawn = false;
  auto plot = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    pixels_[y * kWidth + x] = colour;
    drawn = true;
  };
  // First octant from the top point (0, r) while x <= y; the other seven by symmetry.
  int64_t x = 0, y = r;
  while (x <= y) {
    plot(cx + x, cy + y);
    plot(cx - x, cy + y);
    plot(cx + x, cy - y);
    plot(cx - x, cy - y);
    plot(cx + y, cy + x);
    plot(cx - y, cy + x);
    plot(cx + y, cy - x);
    plot(cx - y, cy - x);
    ++x;
    // Step down when the midpoint between y and y - 1 lies outside the circle.
    double mid = static_cast<double>(y) - 0.5;
    if (static_cast<double>(x) * static_cast<double>(x) + mid * mid > r2) --y;
  }
  if (drawn) TouchGraphics();
}

// The 4-connected region of pixels other than `border` that holds (x, y), as a mask of the
// plane: 1 marks the region (border pixels are left as 2, all others 0).  No 1 at all when
// the seed is outside the plane or on the border.  A scanline fill with an explicit stack:
// each run of a row is marked once, then the rows above and below are searched for runs
// within its reach.
void Machine::FloodRegion(int x, int y, uint8_t border, std::vector<uint8_t>& mask) const {
  mask.resize(kPlaneSize);
  uint8_t* m = mask.data();
  // Blocked pixels first, so a pixel's test is one load: 0 open, 1 region, 2 border.
  MarkBorder(pixels_.data(), m, border & 7);
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || m[y * kWidth + x]) return;
  std::vector<int> stack;  // pixel indices of run seeds
  stack.reserve(1024);
  stack.push_back(y * kWidth + x);
  while (!stack.empty()) {
    int seed = stack.back();
    stack.pop_back();
    if (m[seed]) continue;
    int row = seed / kWidth, rowStart = row * kWidth;
    int left = seed, right = seed;
    while (left > rowStart && !m[left - 1]) --left;
    while (right < rowStart + kWidth - 1 && !m[right + 1]) ++right;
    std::memset(m + left, 1, right - left + 1);
    for (int step : {-1, 1}) {
      if (row + step < 0 || row + step >= kHeight) continue;
      const int offset = step * kWidth;
      const uint8_t* next = m + offset;
      for (int i = left; i <= right; ++i) {
        if (next[i]) continue;
        stack.push_back(i + offset);
        while (i < right && !next[i + 1]) ++i;  // one seed per run
      }
    }
  }
}

namespace {
bool InRegion(const std::vector<uint8_t>& mask, int x, int y) {
  return x >= 0 && y >= 0 && x < kWidth && y < kHeight && mask[y * kWidth + x] == 1;
}

// One mask buffer per thread, kept between fills: a fresh quarter megabyte each time would
// cost more than the fill itself.
std::vector<uint8_t>& MaskBuffer() {
  thread_local std::vector<uint8_t> mask;
  return mask;
}
}  // namespace

void Machine::PaintRegion(int x, int y, uint8_t colour, uint8_t border) {
  std::vector<uint8_t>& mask = MaskBuffer();
  FloodRegion(x, y, border, mask);
  if (!InRegion(mask, x, y)) return;
  PaintMaskedPlain(pixels_.data(), mask.data(), colour & 7);
  TouchGraphics();
}

// The tile: bytes 0-3 hold the planes of colour values 1, 2, 4 and 8 for even rows of the
// plane, bytes 4-7 those of odd rows; bit 7 is the pixel at x % 8 == 0.  The fourth plane
// (value 8) has no colours to show among entries 0-7 and is ignored.
void Machine::PaintArea(int x, int y, const std::array<uint8_t, 8>& tile, uint8_t border) {
  std::vector<uint8_t>& mask = MaskBuffer();
  FloodRegion(x, y, border, mask);
  if (!InRegion(mask, x, y)) return;
  uint8_t pattern[2][kWidth];
  for (int parity = 0; parity < 2; ++parity) {
    for (int column = 0; column < kWidth; ++column) {
      int value = 0;
      for (int plane = 0; plane < 4; ++plane)
        if (tile[parity * 4 + plane] & (0x80 >> (column & 7))) value |= 1 << plane;
      pattern[parity][column] = static_cast<uint8_t>(value & 7);
    }
  }
  for (int py = 0; py < kHeight; ++py)
    PaintMaskedRow(&pixels_[py * kWidth], &mask[py * kWidth], pattern[py & 1]);
  TouchGraphics();
}

}  // namespace platform
