// The list selector: cursor, countdown, keys and the mouse.
#include <gtest/gtest.h>

#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "test_machine.h"

namespace {
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);

struct Selection {
  int16_t result;
  int16_t timeUsed;
};

Selection Select(TestMachine& tm, int16_t items, int16_t limit) {
  WaitSeconds(0);
  Selection s{};
  int16_t column = 29, row = 13, count = items, time = limit;
  tm.Run([&] { s.result = SelectFromList(column, row, count, time); });
  s.timeUsed = time;
  return s;
}
}  // namespace

TEST(Selector, CountdownTicksAndTimesOut) {
  TestMachine tm;
  soundEnabled = -1;
  Selection s = Select(tm, 5, 10);
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.timeUsed, 100);
  EXPECT_NEAR(tm.host.now, 10.0, 1e-6);
  std::vector<double> pitches;
  for (const auto& e : tm.face.SoundLog()) pitches.push_back(e.frequency);
  EXPECT_EQ(pitches, (std::vector<double>{330, 330, 330, 330, 330, 345, 360, 375, 405, 435}));
  EXPECT_EQ(tm.face.SoundLog()[0].start, 0);  // the first in the first cycle
}

TEST(Selector, CursorShowsDigitAndColourByBand) {
  TestMachine tm;
  struct Probe {
    double at;
    char digit;
    uint8_t colour;
  };
  std::vector<Probe> probes = {{0.5, ' ', 3 + 8}, {1.5, '9', 3 + 8}, {4.5, '6', 6 + 8}, {7.5, '3', 4 + 8}};
  std::vector<Probe> seen;
  tm.host.onService = [&](platform::FrontEndFace& m) {
    if (seen.size() < probes.size() && m.Now() >= probes[seen.size()].at) {
      const auto& cell = m.Cell(12, 28);
      seen.push_back({m.Now(), static_cast<char>(cell.byte), cell.attr});
    }
  };
  Select(tm, 3, 10);
  ASSERT_EQ(seen.size(), probes.size());
  for (size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(seen[i].digit, probes[i].digit) << probes[i].at;
    EXPECT_EQ(seen[i].colour, probes[i].colour) << probes[i].at;
  }
}

TEST(Selector, ArrowRotatesEverySixCycles) {
  TestMachine tm;
  std::vector<std::string> shapes;
  tm.host.onService = [&](platform::FrontEndFace& m) {
    std::string s;
    for (int c = 29; c < 32; ++c) s += static_cast<char>(m.Cell(12, c).byte);
    if (s != "   " && (shapes.empty() || shapes.back() != s)) shapes.push_back(s);
  };
  tm.TypeAt(0.75, "\r");
  Select(tm, 3, 0);
  ASSERT_GE(shapes.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(shapes.begin(), shapes.begin() + 6),
            (std::vector<std::string>{"---", " --", "> -", "-> ", "-->", "---"}));
}

TEST(Selector, KeysChooseMoveAndWrap) {
  struct Case {
    std::vector<std::string> keys;
    int16_t limit;
    int16_t expected;
  } cases[] = {
      {{"\r"}, 0, 1},
      {{kUp, "\r"}, 0, 3},            // up from item 1 goes to the last item
      {{kDown, kDown, kDown, " "}, 0, 1},  // down from the last goes to item 1
      {{"5", "4"}, 0, 2},
      {{"8", "8", "\r"}, 0, 2},
      {{"\x1b", kDown, "\r"}, 0, 2},  // ESC ignored without a negative limit
      {{"\x1b", kDown, "\r"}, 10, 2},
      {{kDown, "\x1b"}, -1, -2},      // ESC accepted: minus the item under the cursor
  };
  for (const auto& c : cases) {
    TestMachine tm;
    double t = 0.1;
    for (const auto& k : c.keys) tm.TypeAt(t += 0.1, k);
    Selection s = Select(tm, 3, c.limit);
    EXPECT_EQ(s.result, c.expected);
    if (c.limit > 0) {
      EXPECT_NEAR(s.timeUsed, t * 10, 1);
    } else {
      EXPECT_EQ(s.timeUsed, 0);
    }
  }
}

TEST(Selector, TimeUsedAndLastCycleKey) {
  TestMachine tm;
  tm.TypeAt(2.49, "\r");
  Selection s = Select(tm, 5, 10);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.timeUsed, 25);

  TestMachine late;
  late.TypeAt(9.99, "\r");  // read in the cycle in which the countdown reaches 0
  s = Select(late, 5, 10);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.timeUsed, 100);
}

// A key ends the cycle's wait when it arrives (the arrow answers at once), and the waits
// that follow keep the 0.02 s grid: the countdown still lasts 10 s however keys fall.
TEST(Selector, KeyAnswersAtOnceAndTheCountdownKeepsTime) {
  TestMachine tm;
  std::vector<double> moved;
  tm.host.onService = [&](platform::FrontEndFace& m) {
    if (moved.size() < 2 && tm.Row(13 + static_cast<int>(moved.size())).find('-') != std::string::npos)
      moved.push_back(m.Now());
  };
  tm.TypeAt(0.305, kDown);
  for (int i = 0; i < 6; ++i) tm.TypeAt(5.0, kDown);  // a burst: one key per cycle at most
  Selection s = Select(tm, 8, 10);
  EXPECT_EQ(s.result, -8);
  EXPECT_EQ(s.timeUsed, 100);
  EXPECT_NEAR(tm.host.now, 10.0, 1e-6);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_NEAR(moved[1], 0.305, 1e-9);  // not at the end of its cycle (0.32)
}

TEST(Selector, LeavesTheChoiceMarked) {
  TestMachine tm;
  tm.TypeAt(0.2, kDown);
  tm.TypeAt(0.4, "\r");
  Select(tm, 3, 0);
  EXPECT_EQ(tm.Row(13), "");
  EXPECT_EQ(tm.Row(14), std::string(28, ' ') + " -->");
}

TEST(Selector, MouseChoosesOncePerPress) {
  TestMachine tm;
  mouseEnabled = -1;
  tm.host.onService = [&](platform::FrontEndFace& m) {
    static bool moved = false;
    if (!moved && m.Now() > 0.1) {
      m.MoveMouse(20);  // from band 0 into band 1
      m.SetMouseButton(true);
      moved = true;
    }
  };
  Selection s = Select(tm, 3, 0);
  EXPECT_EQ(s.result, 2);
  // Still held: the next selector call does not take the same press.
  tm.host.onService = [](platform::FrontEndFace& m) {
    if (m.Now() > 1.0) m.SetMouseButton(false);
  };
  tm.TypeAt(tm.host.now + 0.5, "\r");
  s = Select(tm, 3, 0);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(MouseClicked(), 0);
  mouseEnabled = 0;
}

// Cycles that would draw the same cursor again are slept through: the menu wakes when its
// arrow turns (every 0.12 s), the countdown when the arrow turns or a second passes, and
// both keep the cycle grid, as the tests above show for the keys and the time used.
TEST(Selector, SleepsOnlyWhenTheCursorChanges) {
  TestMachine menu;
  menu.TypeAt(10.0, "\r");
  Selection s = Select(menu, 6, 0);
  EXPECT_EQ(s.result, 1);
  EXPECT_LE(menu.host.sleeps.size(), 100u);  // 50 cycles a second before
  for (size_t i = 0; i + 1 < menu.host.sleeps.size() && i < 20; ++i)
    EXPECT_NEAR(menu.host.sleeps[i + 1] - menu.host.sleeps[i], 0.12, 1e-9) << i;

  TestMachine countdown;
  soundEnabled = 0;
  s = Select(countdown, 5, 10);
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.timeUsed, 100);
  EXPECT_NEAR(countdown.host.now, 10.0, 1e-6);
  EXPECT_LE(countdown.host.sleeps.size(), 100u);
}
