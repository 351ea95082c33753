// The pace of the roulette's ticks and of the bonus count: each step lasts its pause plus,
// with sound on, its foreground note; the notes' time is never taken from the next pause.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "game/game.h"
#include "game/game_over.h"
#include "game/roulette.h"
#include "game/stage_clear.h"
#include "test_machine.h"

namespace {

constexpr double kNote = 1.0 / 68;  // a 64th note at tempo 255

// The virtual times at which text row `row` (1-based) changed, seen at each service step.
struct Recorder {
  std::vector<double> times;
  uint64_t seen = 0;
  void Attach(TestMachine& tm, int row) {
    seen = tm.face.RowGeneration(row - 1);
    tm.host.onService = [this, row](platform::FrontEndFace& m) {
      if (m.RowGeneration(row - 1) == seen) return;
      seen = m.RowGeneration(row - 1);
      times.push_back(m.Now());
    };
  }
};

std::vector<double> Gaps(const std::vector<double>& times) {
  std::vector<double> gaps;
  for (size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

// Starts of the logged 64th notes at tempo 255 of the first such note's pitch (the steps'
// notes; tunes use other lengths, a bonus count after the roulette another pitch).
std::vector<double> NoteStarts(const TestMachine& tm) {
  std::vector<double> starts;
  double pitch = 0;
  for (const auto& e : tm.machine.beeper().Log()) {
    if (e.frequency <= 0 || std::abs(e.length - kNote) > 1e-9) continue;
    if (pitch == 0) pitch = e.frequency;
    if (e.frequency == pitch) starts.push_back(e.start);
  }
  return starts;
}

TEST(Pacing, RouletteTicksLastTheirPauseAndTheirNote) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound on" : "/S0");
    TestMachine tm;
    soundEnabled = sound ? -1 : 0;
    WaitSeconds(0);
    SetTextRows(20);
    Recorder ticks;  // row 12, the top of the window, changes at every tick
    ticks.Attach(tm, 12);
    tm.TypeAt(6.0, " ");
    ChanceEffects effects;
    int32_t score = 0;
    ASSERT_EQ(tm.Run([&] { RunChanceRoulette(effects, score); }), -1);

    const double note = sound ? kNote : 0;
    std::vector<double> gaps = Gaps(ticks.times);
    // The ticks before the stop, then 17 slowing ones; nothing after them moves row 12.
    ASSERT_GT(gaps.size(), 40u);
    size_t slowing = gaps.size() - 17;
    for (size_t i = 1; i < slowing; ++i) ASSERT_NEAR(gaps[i], 0.02001 + note, 1e-6) << "tick " << i;
    for (size_t k = 0; k < 17; ++k)
      EXPECT_NEAR(gaps[slowing + k], (1 << k) / 100000.0 + 0.02 + note, 1e-6) << "slowing tick " << k;
    if (sound) {
      // The audio log: one note a tick, as far apart as the ticks.
      std::vector<double> starts = NoteStarts(tm);
      ASSERT_GE(starts.size(), 40u);
      EXPECT_NEAR(starts[2] - starts[1], 0.02001 + kNote, 1e-6);
      EXPECT_NEAR(starts.back() - starts[starts.size() - 2], 0.65536 + 0.02 + kNote, 1e-6);
    }
  }
}

TEST(Pacing, BonusCountTakesItsPauseAndNotePerPoint) {
  for (int bonus : {50, 255}) {
    for (bool sound : {true, false}) {
      SCOPED_TRACE(std::to_string(bonus) + (sound ? " points, sound on" : " points, /S0"));
      TestMachine tm;
      soundEnabled = sound ? -1 : 0;
      WaitSeconds(0);
      SetTextRows(20);
      Recorder points;  // the score on row 13 changes at every point
      points.Attach(tm, 13);
      int32_t score = 0;
      ASSERT_EQ(tm.Run([&] { CountPointsIntoScore(score, static_cast<int16_t>(bonus), 11, 2); }), -1);
      EXPECT_EQ(score, bonus);

      const double step = 0.025 + (sound ? kNote : 0);
      ASSERT_EQ(points.times.size(), static_cast<size_t>(bonus));  // one change a point
      std::vector<double> gaps = Gaps(points.times);
      for (size_t i = 0; i < gaps.size(); ++i) ASSERT_NEAR(gaps[i], step, 1e-6) << "point " << i;
      EXPECT_NEAR(tm.host.now, 0.5 + bonus * step, 1e-6);
      if (sound) {
        std::vector<double> starts = NoteStarts(tm);
        ASSERT_EQ(starts.size(), static_cast<size_t>(bonus));
        EXPECT_NEAR(starts.back() - starts.front(), (bonus - 1) * step, 1e-6);
      }
    }
  }
}

// The closing spiral of a lost game is seen being drawn: the text vanishes first, then the
// rings go black from the outside in, and the black plane is shown before anything follows.
TEST(Pacing, ClosingSpiralIsSeenRingByRing) {
  TestMachine tm;
  soundEnabled = 0;
  WaitSeconds(0);
  SetTextRows(20);
  struct Frame {
    double at;
    bool textShown, cornerLit, outerRingLit, centreLit;
    long lit;
  };
  std::vector<Frame> frames;
  uint64_t seen = 0;
  tm.host.onService = [&](platform::FrontEndFace& m) {
    if (m.Generation() == seen) return;  // what a front end presents: each changed picture
    seen = m.Generation();
    long lit = 0;
    for (int y = 0; y < platform::kHeight; ++y)
      for (int x = 0; x < platform::kWidth; ++x) lit += m.Pixel(x, y) != 0;
    bool text = m.ScreenText().find_first_not_of(" \n") != std::string::npos;
    frames.push_back({m.Now(), text, m.Pixel(4, 4) != 0, m.Pixel(30, 200) != 0 || m.Pixel(610, 200) != 0,
                      m.Pixel(320, 200) != 0, lit});
  };
  // The game screen's graphics stand for whatever the plane showed: every pixel lit.
  FillBox(0, 0, 639, 399, 7);
  ASSERT_EQ(tm.Run([] { ShowGameOver(2); }), -1);
  ASSERT_FALSE(frames.empty());

  // From the frame in which the text vanished on.
  size_t first = 0;
  while (first < frames.size() && frames[first].textShown) ++first;
  ASSERT_LT(first, frames.size());
  std::vector<Frame> spiral(frames.begin() + static_cast<long>(first), frames.end());
  EXPECT_TRUE(spiral.front().cornerLit) << "the plane without its text, before the first square";
  EXPECT_TRUE(spiral.front().centreLit);
  bool partly = false;
  for (const Frame& f : spiral) partly = partly || (!f.cornerLit && !f.outerRingLit && f.centreLit);
  EXPECT_TRUE(partly) << "a frame with the outer ring black and the centre still drawn";
  for (size_t i = 1; i < spiral.size(); ++i) EXPECT_LE(spiral[i].lit, spiral[i - 1].lit);
  // The plane, then a frame for each side that blackens more of it (the squares of the
  // three outer rings' top and bottom sides lie beyond the plane, the last ring is one
  // square drawn four times).
  std::vector<long> darker;
  for (const Frame& f : spiral)
    if (darker.empty() || f.lit < darker.back()) darker.push_back(f.lit);
  EXPECT_EQ(darker.size(), 1u + 27u);
  EXPECT_EQ(spiral.back().lit, 0);       // the whole plane black ...
  EXPECT_LT(spiral.back().at, tm.host.now);  // ... shown before the call returns
  EXPECT_NEAR(tm.host.now - spiral.front().at, 1.0, 0.05);
}

}  // namespace
