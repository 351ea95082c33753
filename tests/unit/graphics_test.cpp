// Graphics plane primitives: the pixels they leave on the plane.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <deque>
#include <random>
#include <set>
#include <utility>

#include "test_machine.h"

namespace {

using platform::kHeight;
using platform::kWidth;
using Points = std::set<std::pair<int, int>>;

Points PixelsOf(const platform::FrontEndFace& m, uint8_t colour) {
  Points points;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (m.Pixel(x, y) == colour) points.insert({x, y});
  return points;
}

int CountOf(const platform::FrontEndFace& m, uint8_t colour) {
  int n = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) n += m.Pixel(x, y) == colour;
  return n;
}

class GraphicsTest : public ::testing::Test {
 protected:
  TestMachine tm;
  platform::Machine& m = tm.machine;
};

// ---- Lines ----------------------------------------------------------------------------

TEST_F(GraphicsTest, LinesTakeTheNearestPixelsWithBothEndpoints) {
  struct Case {
    int x1, y1, x2, y2;
    Points expected;
  };
  const Case cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {10, 10, 10, 13, {{10, 10}, {10, 11}, {10, 12}, {10, 13}}},
      {7, 3, 7, 3, {{7, 3}}},
      {20, 20, 17, 23, {{20, 20}, {19, 21}, {18, 22}, {17, 23}}},
      {30, 30, 31, 36, {{30, 30}, {30, 31}, {30, 32}, {31, 33}, {31, 34}, {31, 35}, {31, 36}}},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      m.ClearGraphics();
      if (reversed) m.DrawLine(c.x2, c.y2, c.x1, c.y1, 5);
      else m.DrawLine(c.x1, c.y1, c.x2, c.y2, 5);
      EXPECT_EQ(PixelsOf(tm.face, 5), c.expected)
          << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")"
          << (reversed ? " drawn backwards" : "");
    }
  }
}

TEST_F(GraphicsTest, LongLinesHaveOnePixelPerStepAndStayOnTheTrueLine) {
  m.DrawLine(0, 0, 639, 399, 3);
  Points lit = PixelsOf(tm.face, 3);
  EXPECT_EQ(lit.size(), 640u);
  EXPECT_TRUE(lit.count({0, 0}) && lit.count({639, 399}));
  for (auto [x, y] : lit) EXPECT_LE(std::abs(y - x * 399.0 / 639.0), 0.5) << x << "," << y;
}

TEST_F(GraphicsTest, LinesAreClippedToThePlane) {
  m.DrawLine(-100, -100, 100, 100, 2);  // the visible part starts at the corner
  Points lit = PixelsOf(tm.face, 2);
  EXPECT_EQ(lit.size(), 101u);
  EXPECT_TRUE(lit.count({0, 0}) && lit.count({100, 100}));

  m.ClearGraphics();
  m.DrawLine(INT_MIN, 0, INT_MAX, 0, 4);  // a whole row, without walking the whole line
  EXPECT_EQ(CountOf(tm.face, 4), kWidth);

  m.ClearGraphics();
  uint64_t before = tm.face.FrameStamp(0);
  m.DrawLine(-50, -10, 700, -1, 4);  // entirely above the plane
  EXPECT_EQ(CountOf(tm.face, 0), kWidth * kHeight);
  EXPECT_EQ(tm.face.FrameStamp(0), before);
}

// ---- Boxes ------------------------------------------------------------------------------

TEST_F(GraphicsTest, BoxOutlineIsTheSameFromAnyCorner) {
  const int corners[][4] = {{10, 20, 50, 40}, {50, 40, 10, 20}, {50, 20, 10, 40}, {10, 40, 50, 20}};
  Points first;
  for (const auto& c : corners) {
    m.ClearGraphics();
    m.DrawBox(c[0], c[1], c[2], c[3], 6);
    Points lit = PixelsOf(tm.face, 6);
    if (first.empty()) first = lit;
    EXPECT_EQ(lit, first);
  }
  EXPECT_EQ(first.size(), size_t{2 * 41 + 2 * 19});
  for (auto p : {std::pair{10, 20}, {50, 20}, {10, 40}, {50, 40}, {30, 20}, {10, 30}})
    EXPECT_TRUE(first.count(p)) << p.first << "," << p.second;
  EXPECT_FALSE(first.count({30, 30}));  // the inside stays
}

TEST_F(GraphicsTest, BoxesAreClipped) {
  m.DrawBox(-10, -10, 20, 20, 6);  // only its right and bottom sides show
  Points lit = PixelsOf(tm.face, 6);
  EXPECT_EQ(lit.size(), size_t{21 + 21 - 1});
  EXPECT_TRUE(lit.count({20, 0}) && lit.count({0, 20}) && lit.count({20, 20}));

  m.ClearGraphics();
  m.FillBox(600, 380, 1000, 1000, 1);
  EXPECT_EQ(CountOf(tm.face, 1), 40 * 20);
  EXPECT_EQ(tm.face.Pixel(639, 399), 1);
  EXPECT_EQ(tm.face.Pixel(599, 399), 0);

  m.ClearGraphics();
  m.FillBox(30, 20, 10, 10, 7);  // corners in either order
  EXPECT_EQ(CountOf(tm.face, 7), 21 * 11);

  m.ClearGraphics();
  uint64_t before = tm.face.FrameStamp(0);
  m.FillBox(-40, 0, -1, 399, 7);
  EXPECT_EQ(CountOf(tm.face, 7), 0);
  EXPECT_EQ(tm.face.FrameStamp(0), before);
  m.FillBox(0, 0, 0, 0, 7);
  EXPECT_NE(tm.face.FrameStamp(0), before);
}

// ---- Circles ----------------------------------------------------------------------------

TEST_F(GraphicsTest, CirclesAreRoundOnSquarePixels) {
  for (double radius : {81.0, 8.0, 53.6, 2.4}) {
    m.ClearGraphics();
    const int cx = 472, cy = 176;
    m.DrawCircle(cx, cy, radius, 6);
    const int r = static_cast<int>(std::floor(radius + 0.5));
    Points lit = PixelsOf(tm.face, 6);
    for (auto p : {std::pair{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}})
      EXPECT_TRUE(lit.count(p)) << "radius " << radius << " axis point " << p.first;
    EXPECT_FALSE(lit.count({cx + r + 1, cy}));
    EXPECT_FALSE(lit.count({cx, cy - r + 1}));
    for (auto [x, y] : lit) {
      EXPECT_NEAR(std::hypot(x - cx, y - cy), radius, 0.75) << "radius " << radius;
      // The same pixel in every octant.
      int dx = x - cx, dy = y - cy;
      EXPECT_TRUE(lit.count({cx + dy, cy + dx}) && lit.count({cx - dx, cy + dy}) &&
                  lit.count({cx + dx, cy - dy}));
    }
  }
}

TEST_F(GraphicsTest, CircleEdgeCases) {
  m.DrawCircle(100, 100, 0, 5);  // a single dot
  EXPECT_EQ(PixelsOf(tm.face, 5), (Points{{100, 100}}));

  m.ClearGraphics();
  m.DrawCircle(100, 100, -3, 5);  // nothing
  m.DrawCircle(100, 100, std::nan(""), 5);
  EXPECT_EQ(CountOf(tm.face, 5), 0);

  m.DrawCircle(0, 0, 10, 5);  // three quarters clipped away
  Points lit = PixelsOf(tm.face, 5);
  EXPECT_TRUE(lit.count({10, 0}) && lit.count({0, 10}));
  for (auto [x, y] : lit) EXPECT_TRUE(x >= 0 && y >= 0);
}

// ---- Flood fills ------------------------------------------------------------------------

TEST_F(GraphicsTest, PaintRegionFillsUpToTheBorderOnly) {
  m.FillBox(0, 0, 639, 399, 3);
  m.DrawBox(100, 100, 200, 150, 6);
  m.PaintRegion(150, 120, 2, 6);
  EXPECT_EQ(tm.face.Pixel(101, 101), 2);
  EXPECT_EQ(tm.face.Pixel(199, 149), 2);
  EXPECT_EQ(tm.face.Pixel(100, 100), 6);  // border kept
  EXPECT_EQ(tm.face.Pixel(99, 120), 3);   // outside kept
  EXPECT_EQ(CountOf(tm.face, 2), 99 * 49);
}

TEST_F(GraphicsTest, PaintRegionIsFourConnected) {
  // A diagonal line splits the box; the fill does not slip through its corners.
  m.DrawBox(10, 10, 60, 60, 6);
  m.DrawLine(10, 10, 60, 60, 6);
  m.PaintRegion(50, 20, 2, 6);
  EXPECT_EQ(tm.face.Pixel(50, 20), 2);
  EXPECT_EQ(tm.face.Pixel(20, 50), 0);
}

TEST_F(GraphicsTest, PaintRegionInsideACircleStaysInside) {
  // The personal data chart: a shadow disk, then the disk filled up to its outline.
  m.DrawCircle(476, 180, 81, 1);
  m.PaintRegion(472, 176, 4, 1);
  m.DrawCircle(472, 176, 81, 6);
  m.PaintRegion(472, 176, 2, 6);
  EXPECT_EQ(tm.face.Pixel(472, 176), 2);
  EXPECT_EQ(tm.face.Pixel(532, 236), 4);  // the shadow shows at the lower right
  EXPECT_EQ(tm.face.Pixel(472 + 90, 176), 0);
  EXPECT_EQ(tm.face.Pixel(472, 176 - 90), 0);
  for (auto [x, y] : PixelsOf(tm.face, 2)) EXPECT_LT(std::hypot(x - 472, y - 176), 81.0);
}

TEST_F(GraphicsTest, PaintRegionMatchesAPlainSearchOnAMaze) {
  // Random walls: the scanline fill must reach exactly the pixels a breadth-first search
  // reaches, however the region winds.
  std::mt19937 random(12345);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (random() % 100 < 38) m.SetPixel(x, y, 6);
  m.SetPixel(320, 200, 0);
  std::vector<uint8_t> seen(kWidth * kHeight, 0);
  std::deque<std::pair<int, int>> queue{{320, 200}};
  seen[200 * kWidth + 320] = 1;
  size_t reached = 0;
  while (!queue.empty()) {
    auto [x, y] = queue.front();
    queue.pop_front();
    ++reached;
    for (auto [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
      if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
      if (seen[ny * kWidth + nx] || tm.face.Pixel(nx, ny) == 6) continue;
      seen[ny * kWidth + nx] = 1;
      queue.push_back({nx, ny});
    }
  }
  ASSERT_GT(reached, 1000u);  // the seed is not walled in
  m.PaintRegion(320, 200, 2, 6);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(tm.face.Pixel(x, y) == 2, seen[y * kWidth + x] == 1) << x << "," << y;
}

TEST_F(GraphicsTest, PaintRegionSeedsThatDoNothing) {
  m.DrawBox(10, 10, 20, 20, 6);
  uint64_t before = tm.face.FrameStamp(0);
  m.PaintRegion(10, 15, 2, 6);   // on the border
  m.PaintRegion(-1, 15, 2, 6);   // outside the plane
  m.PaintRegion(15, 400, 2, 6);
  EXPECT_EQ(CountOf(tm.face, 2), 0);
  EXPECT_EQ(tm.face.FrameStamp(0), before);
}

TEST_F(GraphicsTest, PaintRegionWithoutBorderFillsThePlane) {
  m.PaintRegion(0, 0, 5, 6);
  EXPECT_EQ(CountOf(tm.face, 5), kWidth * kHeight);
}

TEST_F(GraphicsTest, PaintAreaTilesAreAlignedToThePlane) {
  struct Case {
    std::array<uint8_t, 8> tile;
    uint8_t (*expected)(int x, int y);
  };
  const Case cases[] = {
      // panel tile: checkerboard of colour 1 and black
      {{0xAA, 0, 0, 0, 0x55, 0, 0, 0}, [](int x, int y) -> uint8_t { return (x + y) % 2 == 0; }},
      // frame tile: colour 7 on every second pixel of every second row
      {{0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0},
       [](int x, int y) -> uint8_t { return x % 2 == 0 && y % 2 == 0 ? 7 : 0; }},
      // chart tile: colour 1 on even pixels of even rows
      {{0xAA, 0, 0, 0, 0, 0, 0, 0},
       [](int x, int y) -> uint8_t { return x % 2 == 0 && y % 2 == 0 ? 1 : 0; }},
      // planes 2 and 4 of the leftmost pixels, odd rows: colour 6; the fourth plane ignored
      {{0, 0, 0, 0xFF, 0, 0x80, 0x80, 0xFF},
       [](int x, int y) -> uint8_t { return y % 2 == 1 && x % 8 == 0 ? 6 : 0; }},
  };
  for (const Case& c : cases) {
    m.ClearGraphics();
    m.DrawBox(13, 7, 61, 40, 4);  // odd corners: the tile follows the plane, not the box
    m.PaintArea(30, 20, c.tile, 4);
    for (int y = 8; y < 40; ++y)
      for (int x = 14; x < 61; ++x)
        ASSERT_EQ(tm.face.Pixel(x, y), c.expected(x, y)) << x << "," << y;
    EXPECT_EQ(tm.face.Pixel(12, 20), 0);  // outside the border
    EXPECT_EQ(tm.face.Pixel(13, 20), 4);
  }
}

TEST_F(GraphicsTest, PaintAreaWithTheSeedOrBorderColourInTheTileEnds) {
  // The frame as the digital display draws it: outline, tile containing the outline's
  // colour and the seed's, outline removed.
  m.DrawBox(159, -1, 480, 304, 7);
  m.PaintArea(160, 0, {0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0}, 7);
  m.DrawBox(159, -1, 480, 304, 0);
  EXPECT_EQ(tm.face.Pixel(160, 0), 7);
  EXPECT_EQ(tm.face.Pixel(161, 0), 0);
  EXPECT_EQ(tm.face.Pixel(160, 1), 0);
  EXPECT_EQ(tm.face.Pixel(478, 302), 7);
  EXPECT_EQ(tm.face.Pixel(159, 0), 0);
  EXPECT_EQ(CountOf(tm.face, 7), 160 * 152);

  // A tile of nothing but the seed colour, over the whole plane.
  m.ClearGraphics();
  m.PaintArea(5, 5, {0, 0, 0, 0, 0, 0, 0, 0}, 6);
  EXPECT_EQ(CountOf(tm.face, 0), kWidth * kHeight);
}

}  // namespace
