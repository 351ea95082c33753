// kitty and sixel images of the picture, and the terminal's replies to the queries.
#include "frontend/tty/pixels.h"

#include <png.h>

#include <cstring>
#include <map>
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

}  // namespace

std::string_view GraphicsQueries() {
  return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty: can you show this?
         "\x1b[16t"                                   // the cell's size in pixels
         "\x1b[c";                                    // primary device attributes
}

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
      if (j < b.size() && (b[j] == 'c' || b[j] == 't') && (b[i + 2] == '?' || b[j] == 't')) {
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

std::string KittyBand(const uint32_t* pixels, int width, int height, int id, int columns, int rows) {
  const std::string data = Base64(Png(pixels, width, height));
  std::string out = "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
  // Chunks of at most 4096 bytes of base64, as the protocol asks.
  for (size_t at = 0; at < data.size() || at == 0; at += 4096) {
    const bool last = at + 4096 >= data.size();
    out += "\x1b_G";
    if (at == 0)
      out += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",p=1,c=" + std::to_string(columns) +
             ",r=" + std::to_string(rows) + ",";
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, 4096);
    out += "\x1b\\";
    if (data.empty()) break;
  }
  return out;
}

std::string_view KittyClear() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

std::string SixelImage(const uint32_t* pixels, int width, int height) {
  // The palette: the colours the image uses (a picture scaled without mixing has few).
  std::map<uint32_t, int> index;
  std::vector<int> map(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < map.size(); ++i) {
    const uint32_t c = pixels[i] & 0xFFFFFF;
    auto it = index.find(c);
    if (it == index.end()) {
      if (index.size() >= 256) {  // more than sixel's registers: the nearest one kept
        int best = 0, bestD = 1 << 30;
        for (auto [k, n] : index) {
          int dr = static_cast<int>(k >> 16) - static_cast<int>(c >> 16);
          int dg = static_cast<int>((k >> 8) & 0xFF) - static_cast<int>((c >> 8) & 0xFF);
          int db = static_cast<int>(k & 0xFF) - static_cast<int>(c & 0xFF);
          if (dr * dr + dg * dg + db * db < bestD) bestD = dr * dr + dg * dg + db * db, best = n;
        }
        map[i] = best;
        continue;
      }
      it = index.emplace(c, static_cast<int>(index.size())).first;
    }
    map[i] = it->second;
  }
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (auto [c, n] : index) {
    out += "#" + std::to_string(n) + ";2;" + std::to_string(((c >> 16) * 100 + 127) / 255) + ";" +
           std::to_string((((c >> 8) & 0xFF) * 100 + 127) / 255) + ";" + std::to_string(((c & 0xFF) * 100 + 127) / 255);
  }
  std::vector<uint8_t> bits(static_cast<size_t>(width));
  for (int y0 = 0; y0 < height; y0 += 6) {
    // Each colour of this strip of six rows, its columns as sixel characters, run-length coded.
    std::vector<bool> used(index.size(), false);
    for (int y = y0; y < y0 + 6 && y < height; ++y)
      for (int x = 0; x < width; ++x) used[static_cast<size_t>(map[static_cast<size_t>(y) * width + x])] = true;
    bool first = true;
    for (size_t n = 0; n < used.size(); ++n) {
      if (!used[n]) continue;
      for (int x = 0; x < width; ++x) {
        uint8_t v = 0;
        for (int k = 0; k < 6 && y0 + k < height; ++k)
          if (map[static_cast<size_t>(y0 + k) * width + x] == static_cast<int>(n)) v |= static_cast<uint8_t>(1 << k);
        bits[static_cast<size_t>(x)] = v;
      }
      if (!first) out += '$';
      first = false;
      out += "#" + std::to_string(n);
      for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width && bits[static_cast<size_t>(x + run)] == bits[static_cast<size_t>(x)]) ++run;
        const char ch = static_cast<char>('?' + bits[static_cast<size_t>(x)]);
        if (run >= 4) out += "!" + std::to_string(run) + ch;
        else out.append(static_cast<size_t>(run), ch);
        x += run;
      }
    }
    out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace tty
