// frame_compare: is a picture one of the approved 640 x 400 frames?  For the window test.
//
//   frame_compare [--save OUT.png] [--fit] PICTURE REFERENCE.png...
//
// PICTURE is an X window dump (xwd, ZPixmap of 24 or 32 bits per pixel) or a PNG.  A dump
// holds the window: the picture is found in it as the window shows it, centred at the
// largest whole multiple of 640 x 400 that fits, and the multiple is undone, each block of
// pixels having to be of one colour.  Exit status 0 when the picture equals one of the
// references pixel for pixel (its name is printed), 1 otherwise, 2 on a faulty file.
// --save writes the picture found, unscaled, to look at when it matched none.
// --fit: the dump shows the picture scaled to fit, at the largest 16:10 size, centred, by a
// sharp filter: each picture pixel is read at the output pixel nearest its centre, and may
// differ from the reference by at most 40 in each channel there (a sharp-bilinear filter
// mixes at most a tenth of a neighbour in; plain bilinear filtering blurs edges further).
// --area X,Y,W,H: the dump shows the picture scaled to W x H with its top left corner at
// (X, Y), give or take 24 pixels (a terminal's border): it matches when at least 99 %
// of its pixels are within 48 in each channel of the reference averaged over each pixel's
// area (so a scaling that drops rows or columns of the picture fails), found at the best
// offset.  The share is printed.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 400;

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "frame_compare: %s\n", message.c_str());
  std::exit(2);
}

bool ReadPng(const std::string& path, Picture& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(static_cast<size_t>(out.width) * out.height);
  for (size_t i = 0; i < out.rgb.size(); ++i)
    out.rgb[i] = uint32_t{bytes[3 * i]} << 16 | uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
  return true;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) Fail("truncated dump");
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The channel value (0-255) of `pixel` under `mask`.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t max = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / max;
}

bool ReadXwd(const std::string& path, Picture& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  uint32_t f[25];
  for (int i = 0; i < 25; ++i) f[i] = Be32(b, 4 * i);
  uint32_t headerSize = f[0], version = f[1], format = f[2], width = f[4], height = f[5];
  uint32_t byteOrder = f[7], bitsPerPixel = f[11], bytesPerLine = f[12];
  uint32_t redMask = f[14], greenMask = f[15], blueMask = f[16], colours = f[19];
  if (version != 7 || format != 2) Fail(path + ": not a ZPixmap dump of version 7");
  if (bitsPerPixel != 24 && bitsPerPixel != 32) Fail(path + ": " + std::to_string(bitsPerPixel) + " bits per pixel");
  size_t data = headerSize + static_cast<size_t>(colours) * 12;
  if (data + static_cast<size_t>(bytesPerLine) * height > b.size()) Fail(path + ": truncated image");
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgb.resize(static_cast<size_t>(width) * height);
  size_t bytes = bitsPerPixel / 8;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &b[data + static_cast<size_t>(y) * bytesPerLine + x * bytes];
      uint32_t pixel = 0;
      for (size_t k = 0; k < bytes; ++k)
        pixel |= uint32_t{p[k]} << (8 * (byteOrder == 0 ? k : bytes - 1 - k));
      out.rgb[static_cast<size_t>(y) * width + x] =
          Channel(pixel, redMask) << 16 | Channel(pixel, greenMask) << 8 | Channel(pixel, blueMask);
    }
  }
  return true;
}

// The 640 x 400 picture inside a window of any size; false when its pixels are not whole
// blocks of one colour.
bool Unscale(const Picture& window, Picture& out, int& scale) {
  scale = std::min(window.width / kWidth, window.height / kHeight);
  if (scale < 1) return false;
  int x0 = (window.width - kWidth * scale) / 2, y0 = (window.height - kHeight * scale) / 2;
  out.width = kWidth;
  out.height = kHeight;
  out.rgb.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t first = window.rgb[static_cast<size_t>(y0 + y * scale) * window.width + x0 + x * scale];
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          if (window.rgb[static_cast<size_t>(y0 + y * scale + dy) * window.width + x0 + x * scale + dx] != first) {
            std::fprintf(stderr, "frame_compare: the block of picture pixel (%d, %d) is not of one colour\n", x, y);
            return false;
          }
      out.rgb[static_cast<size_t>(y) * kWidth + x] = first;
    }
  return true;
}

// The picture scaled to fit a window, read back at the centres of its pixels.
void Unfit(const Picture& window, Picture& out, int& shownWidth, int& shownHeight) {
  shownWidth = std::min(window.width, window.height * kWidth / kHeight);
  shownHeight = shownWidth * kHeight / kWidth;
  const int x0 = (window.width - shownWidth) / 2, y0 = (window.height - shownHeight) / 2;
  out.width = kWidth;
  out.height = kHeight;
  out.rgb.assign(static_cast<size_t>(kWidth) * kHeight, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int ox = std::min(shownWidth - 1, static_cast<int>((x + 0.5) * shownWidth / kWidth));
      const int oy = std::min(shownHeight - 1, static_cast<int>((y + 0.5) * shownHeight / kHeight));
      out.rgb[static_cast<size_t>(y) * kWidth + x] = window.rgb[static_cast<size_t>(y0 + oy) * window.width + x0 + ox];
    }
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

bool WritePng(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> bytes(picture.rgb.size() * 3);
  for (size_t i = 0; i < picture.rgb.size(); ++i) {
    bytes[3 * i] = static_cast<uint8_t>(picture.rgb[i] >> 16);
    bytes[3 * i + 1] = static_cast<uint8_t>(picture.rgb[i] >> 8);
    bytes[3 * i + 2] = static_cast<uint8_t>(picture.rgb[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// The reference averaged over the area of each of width x height output pixels.
Picture AreaAverage(const Picture& in, int width, int height) {
  Picture out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double sx0 = x * double(kWidth) / width, sx1 = (x + 1) * double(kWidth) / width;
      const double sy0 = y * double(kHeight) / height, sy1 = (y + 1) * double(kHeight) / height;
      double sum[3] = {0, 0, 0}, total = 0;
      for (int sy = static_cast<int>(sy0); sy < sy1 && sy < kHeight; ++sy)
        for (int sx = static_cast<int>(sx0); sx < sx1 && sx < kWidth; ++sx) {
          const double w = (std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0)) *
                           (std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0));
          const uint32_t c = in.rgb[static_cast<size_t>(sy) * kWidth + sx];
          sum[0] += w * ((c >> 16) & 0xFF), sum[1] += w * ((c >> 8) & 0xFF), sum[2] += w * (c & 0xFF);
          total += w;
        }
      out.rgb[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(sum[0] / total + 0.5) << 16 |
                                                    static_cast<uint32_t>(sum[1] / total + 0.5) << 8 |
                                                    static_cast<uint32_t>(sum[2] / total + 0.5);
    }
  return out;
}

// The share of the area's pixels near the scaled reference, at (x0, y0), every `step`th pixel.
double Share(const Picture& shot, const Picture& want, int x0, int y0, int step) {
  size_t near = 0, all = 0;
  for (int y = 0; y < want.height; y += step)
    for (int x = 0; x < want.width; x += step) {
      ++all;
      const int sx = x0 + x, sy = y0 + y;
      if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
      near += Near(shot.rgb[static_cast<size_t>(sy) * shot.width + sx], want.rgb[static_cast<size_t>(y) * want.width + x], 48);
    }
  return all ? static_cast<double>(near) / all : 0;
}

constexpr int kSlack = 24;  // pixels of a border, either way

int CompareArea(const std::string& save, const std::string& path, const std::string& area, int count, char** refs) {
  int ax = 0, ay = 0, aw = 0, ah = 0;
  if (std::sscanf(area.c_str(), "%d,%d,%d,%d", &ax, &ay, &aw, &ah) != 4 || aw <= 0 || ah <= 0) Fail("bad --area " + area);
  Picture shot;
  if (!ReadXwd(path, shot)) Fail("cannot read " + path);
  // The place: where the first reference matches best, on a sparse grid of its pixels (the
  // references differ in details only); then the reference that matches best around it.
  std::vector<Picture> wanted;
  for (int i = 0; i < count; ++i) {
    Picture reference;
    if (!ReadPng(refs[i], reference)) Fail(std::string("cannot read ") + refs[i]);
    if (reference.width != kWidth || reference.height != kHeight) Fail(std::string(refs[i]) + " is not 640 x 400");
    wanted.push_back(AreaAverage(reference, aw, ah));
  }
  double best = -1;
  int bestX = ax, bestY = ay;
  for (int dy = -kSlack; dy <= kSlack; ++dy)
    for (int dx = -kSlack; dx <= kSlack; ++dx) {
      const double share = Share(shot, wanted[0], ax + dx, ay + dy, 9);
      if (share > best) best = share, bestX = ax + dx, bestY = ay + dy;
    }
  best = -1;
  int placeX = bestX, placeY = bestY;
  std::string nearest;
  size_t chosen = 0;
  for (size_t i = 0; i < wanted.size(); ++i)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const double share = Share(shot, wanted[i], placeX + dx, placeY + dy, 3);
        if (share > best) best = share, bestX = placeX + dx, bestY = placeY + dy, nearest = refs[i], chosen = i;
      }
  const double share = Share(shot, wanted[chosen], bestX, bestY, 1);
  if (!save.empty()) {
    Picture region;
    region.width = aw, region.height = ah;
    region.rgb.resize(static_cast<size_t>(aw) * ah);
    for (int y = 0; y < ah; ++y)
      for (int x = 0; x < aw; ++x) {
        const int sx = bestX + x, sy = bestY + y;
        region.rgb[static_cast<size_t>(y) * aw + x] =
            sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height ? shot.rgb[static_cast<size_t>(sy) * shot.width + sx] : 0;
      }
    if (!WritePng(save, region)) Fail("cannot write " + save);
  }
  std::printf("%s: %d x %d at %d,%d: %.2f %% of the pixels as in %s\n", path.c_str(), aw, ah, bestX, bestY, share * 100,
              nearest.c_str());
  return share >= 0.99 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string save;
  if (argc > 2 && std::string(argv[1]) == "--save") {
    save = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc > 4 && std::string(argv[1]) == "--area") return CompareArea(save, argv[3], argv[2], argc - 4, argv + 4);
  bool fit = false;
  if (argc > 1 && std::string(argv[1]) == "--fit") {
    fit = true;
    --argc;
    ++argv;
  }
  const int tolerance = fit ? 40 : 0;
  if (argc < 3) {
    std::fprintf(stderr, "usage: frame_compare [--save OUT.png] PICTURE REFERENCE.png...\n");
    return 2;
  }
  std::string path = argv[1];
  Picture picture;
  bool dump = path.size() > 4 && path.compare(path.size() - 4, 4, ".xwd") == 0;
  if (dump) {
    Picture window;
    if (!ReadXwd(path, window)) Fail("cannot read " + path);
    if (fit) {
      int w = 0, h = 0;
      Unfit(window, picture, w, h);
      std::printf("%s: window %d x %d, picture at %d x %d\n", path.c_str(), window.width, window.height, w, h);
    } else {
      int scale = 0;
      if (!Unscale(window, picture, scale)) return 1;
      std::printf("%s: window %d x %d, picture at %d x\n", path.c_str(), window.width, window.height, scale);
    }
  } else if (!ReadPng(path, picture)) {
    Fail("cannot read " + path);
  }
  if (!save.empty() && !WritePng(save, picture)) Fail("cannot write " + save);
  if (picture.width != kWidth || picture.height != kHeight) {
    std::printf("%s: %d x %d, not 640 x 400\n", path.c_str(), picture.width, picture.height);
    return 1;
  }
  size_t fewest = SIZE_MAX;
  std::string nearest;
  for (int i = 2; i < argc; ++i) {
    Picture reference;
    if (!ReadPng(argv[i], reference)) Fail(std::string("cannot read ") + argv[i]);
    if (reference.width != kWidth || reference.height != kHeight) Fail(std::string(argv[i]) + " is not 640 x 400");
    size_t differing = 0;
    for (size_t k = 0; k < picture.rgb.size(); ++k) differing += !Near(picture.rgb[k], reference.rgb[k], tolerance);
    if (differing == 0) {
      std::printf("%s: equals %s\n", path.c_str(), argv[i]);
      return 0;
    }
    if (differing < fewest) {
      fewest = differing;
      nearest = argv[i];
    }
  }
  std::printf("%s: equals no reference; nearest %s with %zu differing pixels\n", path.c_str(), nearest.c_str(), fewest);
  return 1;
}
