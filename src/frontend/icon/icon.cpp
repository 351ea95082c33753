// The icon drawn on a machine of its own (as the program draws: boxes, palette ports, text),
// then cut out of the frame its front-end face composes.
#include "frontend/icon/icon.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/frontend_face.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace icon {

namespace {

// A machine that is only drawn on: no time passes, nothing comes in.
class StillHost : public platform::Host {
 public:
  double Now() override { return 0; }
  void SleepUntil(double) override {}
  platform::WallClock WallTime() override { return {}; }
  void Service(platform::FrontEndFace&) override {}
};

// The analog palette entries the title screen uses, as the program loads them (0xBRG).
constexpr int kBlack = 0, kPanel = 1, kOutline = 6, kFrame = 7;
constexpr int kAnalog[8] = {0x000, 0x800, 0x700, 0xB00, 0x0F0, 0xF0F, 0x0FF, 0x777};

// Where the icon lies on the plane: the glyph sits on text row 2, columns 2-3.
constexpr int kLeft = 0, kTop = 8;

}  // namespace

std::vector<uint32_t> DrawIcon() {
  StillHost host;
  platform::Machine machine(host);
  machine.SetTextRows(25);
  machine.ClearGraphics();
  for (int entry = 0; entry < 8; ++entry) {
    machine.OutPort(0x6A, 1);
    machine.OutPort(0xA8, entry);
    machine.OutPort(0xAA, kAnalog[entry] & 15);
    machine.OutPort(0xAC, (kAnalog[entry] >> 4) & 15);
    machine.OutPort(0xAE, (kAnalog[entry] >> 8) & 15);
  }
  auto x = [](int v) { return kLeft + v; };
  auto y = [](int v) { return kTop + v; };
  // The title screen's frame behind a panel as the panels are drawn: filled, an outline,
  // a line inside its top and left edges, a shadow below and to the right.
  machine.FillBox(x(0), y(0), x(31), y(31), kFrame);
  machine.FillBox(x(2), y(2), x(27), y(27), kPanel);
  machine.DrawBox(x(4), y(4), x(27), y(27), kBlack);
  machine.DrawBox(x(2), y(2), x(27), y(27), kOutline);
  machine.FillBox(x(5), y(28), x(30), y(30), kBlack);
  machine.FillBox(x(28), y(5), x(30), y(30), kBlack);
  machine.SetCursor(1, 1);  // row 2, column 2 (0-based)
  machine.SetAttribute(7);
  machine.WriteText(platform::Utf8ToCp932("こ"));
  machine.SetCursorVisible(false);

  std::vector<uint32_t> frame = platform::FrontEndFace(machine).Compose(0);
  std::vector<uint32_t> pixels(kSize * kSize);
  for (int row = 0; row < kSize; ++row)
    for (int column = 0; column < kSize; ++column)
      pixels[row * kSize + column] = frame[(kTop + row) * platform::kWidth + kLeft + column];
  return pixels;
}

std::vector<uint32_t> ScaledIcon(int size) {
  std::vector<uint32_t> source = DrawIcon();
  std::vector<uint32_t> out(static_cast<size_t>(size) * size);
  if (size % kSize == 0) {
    int factor = size / kSize;
    for (int row = 0; row < size; ++row)
      for (int column = 0; column < size; ++column)
        out[row * size + column] = source[(row / factor) * kSize + column / factor];
    return out;
  }
  // Each new pixel is the average of the source area it covers, weighted by coverage.
  const double step = static_cast<double>(kSize) / size;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      double sum[4] = {0, 0, 0, 0}, weight = 0;
      double y0 = row * step, y1 = y0 + step, x0 = column * step, x1 = x0 + step;
      for (int sy = static_cast<int>(y0); sy < kSize && sy < y1; ++sy) {
        double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = static_cast<int>(x0); sx < kSize && sx < x1; ++sx) {
          double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          uint32_t p = source[sy * kSize + sx];
          for (int c = 0; c < 4; ++c) sum[c] += w * ((p >> (8 * c)) & 0xFF);
          weight += w;
        }
      }
      uint32_t p = 0;
      for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>(sum[c] / weight + 0.5) << (8 * c);
      out[row * size + column] = p;
    }
  }
  return out;
}

std::string IconSvg() {
  std::vector<uint32_t> pixels = DrawIcon();
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 32 32\" "
      "shape-rendering=\"crispEdges\">\n";
  for (int row = 0; row < kSize; ++row) {
    for (int column = 0; column < kSize;) {
      uint32_t colour = pixels[row * kSize + column] & 0xFFFFFF;
      int run = 1;
      while (column + run < kSize && (pixels[row * kSize + column + run] & 0xFFFFFF) == colour) ++run;
      char rect[128];
      std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06X\"/>\n",
                    column, row, run, static_cast<unsigned>(colour));
      svg += rect;
      column += run;
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace icon
