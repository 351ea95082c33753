// The sharp-bilinear filter.
#include "frontend/common/sharp_scale.h"

#include <algorithm>
#include <cmath>

namespace common {

std::vector<SharpScaler::Tap> SharpScaler::Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  const double ratio = static_cast<double>(from) / to, scale = static_cast<double>(to) / from;
  for (int o = 0; o < to; ++o) {
    const double u = (o + 0.5) * ratio - 0.5;
    int i = static_cast<int>(std::floor(u));
    double f = u - i;
    // The mix happens only within the one output pixel where two source pixels meet.
    f = std::clamp((f - 0.5) * scale + 0.5, 0.0, 1.0);
    if (i < 0) i = 0, f = 0;
    if (i >= from - 1) i = from - 1, f = 0;
    taps[static_cast<size_t>(o)] = Tap{i, static_cast<uint32_t>(std::lround(f * 256))};
  }
  return taps;
}

void SharpScaler::Configure(int srcWidth, int srcHeight, int width, int height) {
  if (srcWidth == srcWidth_ && srcHeight == srcHeight_ && width == this->width() && height == this->height()) return;
  srcWidth_ = srcWidth;
  srcHeight_ = srcHeight;
  xs_ = Taps(srcWidth, std::max(width, 1));
  ys_ = Taps(srcHeight, std::max(height, 1));
}

namespace {

inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  if (w == 0 || a == b) return a;
  if (w == 256) return b;
  const uint32_t v = 256 - w;
  const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

}  // namespace

void SharpScaler::ScaleRows(const uint32_t* src, uint32_t* out, size_t pitch, int y0, int y1) const {
  const size_t sw = static_cast<size_t>(srcWidth_);
  for (int y = std::max(y0, 0); y < std::min(y1, height()); ++y) {
    const Tap ty = ys_[static_cast<size_t>(y)];
    const uint32_t* a = src + static_cast<size_t>(ty.i) * sw;
    const uint32_t* b = ty.w ? a + sw : a;
    uint32_t* row = out + static_cast<size_t>(y) * pitch;
    for (size_t x = 0; x < xs_.size(); ++x) {
      const Tap tx = xs_[x];
      const size_t i = static_cast<size_t>(tx.i), j = tx.w ? i + 1 : i;
      const uint32_t top = Mix(a[i] & 0xFFFFFF, a[j] & 0xFFFFFF, tx.w);
      const uint32_t bottom = ty.w ? Mix(b[i] & 0xFFFFFF, b[j] & 0xFFFFFF, tx.w) : top;
      row[x] = 0xFF000000u | Mix(top, bottom, ty.w);
    }
  }
}

void SharpScaler::RowsFor(int sy0, int sy1, int& y0, int& y1) const {
  y0 = height();
  y1 = 0;
  for (int y = 0; y < height(); ++y) {
    const Tap t = ys_[static_cast<size_t>(y)];
    const int last = t.w ? t.i + 1 : t.i;
    if (last >= sy0 && t.i < sy1) {
      y0 = std::min(y0, y);
      y1 = y + 1;
    }
  }
  if (y1 < y0) y0 = y1 = 0;
}

}  // namespace common
