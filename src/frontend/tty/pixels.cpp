// kitty and sixel images of the picture, and the terminal's replies to the queries.
#include "frontend/tty/pixels.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tty {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::vector<uint8_t>& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    for (int k = 18; k >= 0; k -= 6) out += kBase64[(v >> k) & 63];
  }
  if (i + 1 == in.size()) {
    uint32_t v = uint32_t{in[i]} << 16;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::vector<uint8_t> Png(const uint32_t* pixels, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  image.flags = PNG_IMAGE_FLAG_FAST;  // a band is small and flat: speed over the last bytes
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

void AppendNumber(std::string& out, int n) {
  char buffer[12];
  int k = 0;
  unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
  do buffer[k++] = static_cast<char>('0' + v % 10);
  while ((v /= 10) != 0);
  while (k > 0) out += buffer[--k];
}

}  // namespace

std::string_view GraphicsQueries() {
  return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty: can you show this?
         "\x1b[16t"                                   // the cell's size in pixels
         "\x1b[?2;1;0S"                               // sixel's largest image
         "\x1b[c";                                    // primary device attributes
}

std::string_view GraphicsSizeQuery() { return "\x1b[?2;1;0S"; }

TerminalReplies ParseReplies(std::string_view b) {
  TerminalReplies r;
  size_t i = 0;
  while (i < b.size()) {
    if (b.compare(i, 3, "\x1b_G") == 0) {  // a kitty reply: ESC _ G i=31;OK ESC backslash
      size_t end = b.find("\x1b\\", i);
      if (end == std::string_view::npos) {  // cut off: left as it is
        r.rest.append(b.substr(i));
        break;
      }
      std::string_view body = b.substr(i + 3, end - i - 3);
      if (body.find("i=31") != std::string_view::npos && body.find(";OK") != std::string_view::npos) r.kitty = true;
      i = end + 2;
      continue;
    }
    if (b.compare(i, 2, "\x1b[") == 0) {
      size_t j = i + 2;
      while (j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';' || b[j] == '?')) ++j;
      const bool query = i + 2 < b.size() && b[i + 2] == '?';
      if (j < b.size() && ((b[j] == 'c' && query) || b[j] == 't' || (b[j] == 'S' && query))) {
        std::string_view params = b.substr(i + 2, j - i - 2);
        std::vector<int> n;
        int v = 0;
        bool have = false;
        for (char c : params) {
          if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            have = true;
          } else if (c == ';') {
            n.push_back(have ? v : 0);
            v = 0;
            have = false;
          }
        }
        if (have) n.push_back(v);
        if (b[j] == 'c') {
          r.attributes = true;
          for (size_t k = 1; k < n.size(); ++k)
            if (n[k] == 4) r.sixel = true;
        } else if (b[j] == 'S') {
          // XTSMGRAPHICS: item 2 (the graphics' size), status 0 (success), width, height.
          if (n.size() == 4 && n[0] == 2 && n[1] == 0 && n[2] > 0 && n[3] > 0) {
            r.graphicsWidth = n[2];
            r.graphicsHeight = n[3];
          }
        } else if (n.size() == 3 && n[0] == 6) {
          r.cellHeight = n[1];
          r.cellWidth = n[2];
        }
        i = j + 1;
        continue;
      }
    }
    r.rest += b[i++];
  }
  return r;
}

GraphicsMode ChooseMode(const char* setting, const TerminalReplies& replies) {
  const std::string s = setting ? setting : "";
  if (s == "symbols") return GraphicsMode::kSymbols;
  if (s == "braille") return GraphicsMode::kBraille;
  if (s == "kitty") return GraphicsMode::kKitty;
  if (s == "sixel") return GraphicsMode::kSixel;
  if (replies.kitty) return GraphicsMode::kKitty;
  if (replies.sixel) return GraphicsMode::kSixel;
  return GraphicsMode::kSymbols;
}

PictureLayout FitPicture(int columns, int rows, int cellWidth, int cellHeight, int maxWidth, int maxHeight) {
  PictureLayout l;
  l.cellWidth = cellWidth;
  l.cellHeight = cellHeight;
  if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellHeight <= 0) return l;
  long width = static_cast<long>(columns) * cellWidth;
  long height = static_cast<long>(rows) * cellHeight;
  if (maxWidth > 0) width = std::min<long>(width, maxWidth);
  if (maxHeight > 0) height = std::min<long>(height, maxHeight);
  width = std::min(width, height * 8 / 5);
  width -= width % 8;  // the height, five eighths of it, in whole pixels
  if (width < 320) return l;
  l.width = static_cast<int>(width);
  l.height = l.width / 8 * 5;
  l.columns = (l.width + cellWidth - 1) / cellWidth;
  l.rows = (l.height + cellHeight - 1) / cellHeight;
  l.column = (columns - l.columns) / 2;
  l.row = (rows - l.rows) / 2;
  return l;
}

void PictureScaler::Taps(int source, int size, std::vector<Tap>& taps) {
  taps.assign(static_cast<size_t>(size), Tap{});
  // In units of 1/size of a source pixel: output i covers [i * source, (i + 1) * source),
  // source pixel j covers [j * size, (j + 1) * size).
  for (int i = 0; i < size; ++i) {
    const long from = static_cast<long>(i) * source, to = from + source;
    Tap& t = taps[static_cast<size_t>(i)];
    t.first = static_cast<int>(from / size);
    for (int j = t.first; j < source && static_cast<long>(j) * size < to && t.count < 4; ++j) {
      const long overlap = std::min(to, static_cast<long>(j + 1) * size) - std::max(from, static_cast<long>(j) * size);
      t.weight[t.count++] = static_cast<uint8_t>((overlap * 64 + source / 2) / source);
    }
  }
}

void PictureScaler::Configure(int width, int height) {
  if (width == this->width() && height == this->height()) return;
  Taps(640, width, xTaps_);
  Taps(400, height, yTaps_);
}

void PictureScaler::SourceRows(int from, int to, int& first, int& last) const {
  first = yTaps_[static_cast<size_t>(from)].first;
  const Tap& t = yTaps_[static_cast<size_t>(to - 1)];
  last = t.first + t.count;
}

void PictureScaler::SourceColumns(int from, int to, int& first, int& last) const {
  first = xTaps_[static_cast<size_t>(from)].first;
  const Tap& t = xTaps_[static_cast<size_t>(to - 1)];
  last = t.first + t.count;
}

void PictureScaler::Scale(const uint32_t* frame, int x0, int x1, int y0, int y1, uint32_t* out) const {
  const int stride = x1 - x0;
  for (int y = y0; y < y1; ++y) {
    const Tap& ty = yTaps_[static_cast<size_t>(y)];
    uint32_t* row = out + static_cast<size_t>(y - y0) * stride;
    for (int x = x0; x < x1; ++x) {
      const Tap& tx = xTaps_[static_cast<size_t>(x)];
      uint32_t colour[16];
      int weight[16];
      int n = 0;
      for (int a = 0; a < ty.count; ++a) {
        const uint32_t* line = frame + static_cast<size_t>(ty.first + a) * 640 + tx.first;
        for (int b = 0; b < tx.count; ++b) {
          const uint32_t c = line[b] & 0xFFFFFF;
          const int w = ty.weight[a] * tx.weight[b];
          int k = 0;
          while (k < n && colour[k] != c) ++k;
          if (k == n) colour[n] = c, weight[n++] = 0;
          weight[k] += w;
        }
      }
      if (n == 0) {  // no tap: a size the scaler was not configured for
        row[x - x0] = 0xFF000000;
        continue;
      }
      int best = 0, second = -1;
      for (int k = 1; k < n; ++k) {
        if (weight[k] > weight[best]) {
          second = best;
          best = k;
        } else if (second < 0 || weight[k] > weight[second]) {
          second = k;
        }
      }
      uint32_t c = colour[best];
      if (second >= 0) {
        const int w1 = weight[best], w2 = weight[second];
        const int q = (4 * w2 + (w1 + w2) / 2) / (w1 + w2);  // the second's share in quarters
        if (q > 0) {
          const uint32_t d = colour[second];
          uint32_t mixed = 0;
          for (int shift : {16, 8, 0})
            mixed |= ((((c >> shift) & 0xFF) * static_cast<uint32_t>(4 - q) + ((d >> shift) & 0xFF) * static_cast<uint32_t>(q) + 2) / 4) << shift;
          c = mixed;
        }
      }
      row[x - x0] = 0xFF000000 | c;
    }
  }
}

std::string KittyBand(const uint32_t* pixels, int width, int height, int id, int columns, int rows) {
  const std::string data = Base64(Png(pixels, width, height));
  std::string out = "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
  // Chunks of at most 4096 bytes of base64, as the protocol asks.
  for (size_t at = 0; at < data.size() || at == 0; at += 4096) {
    const bool last = at + 4096 >= data.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",p=1,";
      if (columns > 0) out += "c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, 4096);
    out += "\x1b\\";
    if (data.empty()) break;
  }
  return out;
}

std::string_view KittyClear() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

std::string SixelImage(const uint32_t* pixels, int width, int height) {
  // The palette: the colours the image uses (the scaled picture has few), a register each.
  std::unordered_map<uint32_t, int> index;
  std::vector<uint32_t> colours;
  std::vector<uint16_t> map(static_cast<size_t>(width) * height);
  uint32_t last = 0xFFFFFFFF;
  int lastIndex = 0;
  for (size_t i = 0; i < map.size(); ++i) {
    const uint32_t c = pixels[i] & 0xFFFFFF;
    if (c != last) {
      last = c;
      auto it = index.find(c);
      if (it != index.end()) {
        lastIndex = it->second;
      } else if (colours.size() < 256) {
        lastIndex = static_cast<int>(colours.size());
        index.emplace(c, lastIndex);
        colours.push_back(c);
      } else {  // more than sixel's registers: the nearest one kept
        int bestD = INT_MAX;
        for (size_t k = 0; k < colours.size(); ++k) {
          const uint32_t o = colours[k];
          const int dr = static_cast<int>(o >> 16) - static_cast<int>(c >> 16);
          const int dg = static_cast<int>((o >> 8) & 0xFF) - static_cast<int>((c >> 8) & 0xFF);
          const int db = static_cast<int>(o & 0xFF) - static_cast<int>(c & 0xFF);
          if (dr * dr + dg * dg + db * db < bestD) bestD = dr * dr + dg * dg + db * db, lastIndex = static_cast<int>(k);
        }
      }
    }
    map[i] = static_cast<uint16_t>(lastIndex);
  }
  std::string out = "\x1bP0;1;0q\"1;1;";
  out.reserve(static_cast<size_t>(width) * height / 4);
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  for (size_t n = 0; n < colours.size(); ++n) {
    const uint32_t c = colours[n];
    out += '#';
    AppendNumber(out, static_cast<int>(n));
    out += ";2;";
    AppendNumber(out, static_cast<int>(((c >> 16) * 100 + 127) / 255));
    out += ';';
    AppendNumber(out, static_cast<int>((((c >> 8) & 0xFF) * 100 + 127) / 255));
    out += ';';
    AppendNumber(out, static_cast<int>(((c & 0xFF) * 100 + 127) / 255));
  }
  // Each strip of six rows: per colour, its sixels from the first column that has it to the
  // last, run-length coded; the columns before the first are skipped as one run.
  std::vector<uint8_t> bits(colours.size() * static_cast<size_t>(width), 0);
  std::vector<int> lo(colours.size(), INT_MAX), hi(colours.size(), -1);
  std::vector<int> used;
  auto run = [&](int count, char ch) {
    if (count >= 4) {
      out += '!';
      AppendNumber(out, count);
      out += ch;
    } else {
      out.append(static_cast<size_t>(count), ch);
    }
  };
  for (int y0 = 0; y0 < height; y0 += 6) {
    used.clear();
    for (int k = 0; k < 6 && y0 + k < height; ++k) {
      const uint16_t* line = &map[static_cast<size_t>(y0 + k) * width];
      for (int x = 0; x < width; ++x) {
        const int n = line[x];
        if (hi[static_cast<size_t>(n)] < 0) used.push_back(n);
        lo[static_cast<size_t>(n)] = std::min(lo[static_cast<size_t>(n)], x);
        hi[static_cast<size_t>(n)] = std::max(hi[static_cast<size_t>(n)], x);
        bits[static_cast<size_t>(n) * width + x] |= static_cast<uint8_t>(1 << k);
      }
    }
    for (size_t u = 0; u < used.size(); ++u) {
      const size_t n = static_cast<size_t>(used[u]);
      if (u > 0) out += '$';
      out += '#';
      AppendNumber(out, static_cast<int>(n));
      uint8_t* b = &bits[n * width];
      if (lo[n] > 0) run(lo[n], '?');
      for (int x = lo[n]; x <= hi[n];) {
        int length = 1;
        while (x + length <= hi[n] && b[x + length] == b[x]) ++length;
        run(length, static_cast<char>('?' + b[x]));
        x += length;
      }
      std::fill(b + lo[n], b + hi[n] + 1, 0);
      lo[n] = INT_MAX;
      hi[n] = -1;
    }
    out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace tty
