// Sound and music: the beeper's macro language and queue, the rendered samples, the tunes
// fed note by note, and the sound test.  Asserted on the audio log and rendered samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/beeper.h"
#include "sound/music.h"
#include "test_machine.h"

using platform::Beeper;
using platform::SoundEvent;

namespace {

constexpr int kRate = 44100;
constexpr double kEps = 1e-9;

// The equal-tempered note a frequency stands for, with A3 at 440 Hz ("F+3"); "?" when it
// is no tempered pitch, "R" for a rest.
std::string NoteName(double hz) {
  if (hz == 0) return "R";
  double semitones = 12 * std::log2(hz / 440.0) + 9 + 36;  // above C in octave 0
  long n = std::lround(semitones);
  if (std::abs(semitones - n) > 0.01 || n < 0) return "?";
  static const char* names[] = {"C", "C+", "D", "D+", "E", "F", "F+", "G", "G+", "A", "A+", "B"};
  return names[n % 12] + std::to_string(n / 12);
}

std::vector<int16_t> Render(const Beeper& b, double from, double seconds, int rate = kRate) {
  std::vector<int16_t> out(static_cast<size_t>(std::lround(seconds * rate)));
  b.Render(from, out.data(), static_cast<int>(out.size()), rate);
  return out;
}

// Frequency from the upward zero crossings, first to last.
double MeasuredHz(const std::vector<int16_t>& s, int rate) {
  std::vector<size_t> ups;
  int last = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
    if (sign == 0) continue;
    if (last < 0 && sign > 0) ups.push_back(i);
    last = sign;
  }
  if (ups.size() < 3) return 0;
  return (ups.size() - 1) / (static_cast<double>(ups.back() - ups.front()) / rate);
}

int Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int{s[i]}));
  return peak;
}

// The longest run of samples quieter than half the peak: a gap in the sound.
int LongestQuietRun(const std::vector<int16_t>& s, size_t from, size_t to, int peak) {
  int run = 0, longest = 0;
  for (size_t i = from; i < to; ++i) {
    run = std::abs(int{s[i]}) < peak / 2 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A test machine whose busy wait is calibrated, so WaitSeconds passes virtual time.
struct SoundMachine : TestMachine {
  SoundMachine() {
    soundEnabled = -1;
    WaitSeconds(0);
  }
  const std::vector<SoundEvent>& Log() const { return face.SoundLog(); }
};

}  // namespace

// ---- The beeper: macro language, queue, beep -----------------------------------------

TEST(Beeper, MacroStringsGivePitchesAndLengths) {
  struct Heard {
    const char* note;
    double duration, length;
  };
  struct Case {
    const char* mml;
    std::vector<Heard> heard;
  } cases[] = {
      // Defaults: T120, L4, O4, a note sounding 7/8 of its length.
      {"A", {{"A4", 0.4375, 0.5}}},
      {"O3C O3A", {{"C3", 0.4375, 0.5}, {"A3", 0.4375, 0.5}}},
      {"O3A+B-C#", {{"A+3", 0.4375, 0.5}, {"A+3", 0.4375, 0.5}, {"C+3", 0.4375, 0.5}}},
      {"O3A<A>>A", {{"A3", 0.4375, 0.5}, {"A2", 0.4375, 0.5}, {"A4", 0.4375, 0.5}}},
      {"MLT180L64O3A", {{"A3", 60.0 / 180 / 16, 60.0 / 180 / 16}}},
      {"L8N0L64", {{"R", 0.25, 0.25}}},
      {"T150L16O4CO5C", {{"C4", 0.0875, 0.1}, {"C5", 0.0875, 0.1}}},
      {" o 3 a ", {{"A3", 0.4375, 0.5}}},
      {"MSL2O3C", {{"C3", 0.75, 1.0}}},
      {"O3C8.", {{"C3", 0.328125, 0.375}}},
      {"N46N0", {{"A3", 0.4375, 0.5}, {"R", 0.5, 0.5}}},
      {"T300L0O9A", {{"A4", 0.4375, 0.5}}},  // values out of range leave the settings alone
      {"O0C O6B", {{"C0", 0.4375, 0.5}, {"B6", 0.4375, 0.5}}},
  };
  for (const auto& c : cases) {
    Beeper b;
    b.PlayMusic(c.mml, 0);
    const auto& log = b.Log();
    ASSERT_EQ(log.size(), c.heard.size()) << c.mml;
    double at = 0;
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(NoteName(log[i].frequency), c.heard[i].note) << c.mml << " #" << i;
      EXPECT_NEAR(log[i].duration, c.heard[i].duration, kEps) << c.mml << " #" << i;
      EXPECT_NEAR(log[i].length, c.heard[i].length, kEps) << c.mml << " #" << i;
      EXPECT_NEAR(log[i].start, at, kEps) << c.mml << " #" << i;
      at += c.heard[i].length;
    }
  }
}

TEST(Beeper, SettingsPersistFromOneStringToTheNext) {
  Beeper b;
  b.PlayMusic("MFT150L16O5", 0);
  EXPECT_TRUE(b.ForegroundMode());
  b.PlayMusic("C", 0);
  b.PlayMusic("MBML<D", 0);
  EXPECT_FALSE(b.ForegroundMode());
  ASSERT_EQ(b.Log().size(), 2u);
  EXPECT_EQ(NoteName(b.Log()[0].frequency), "C5");
  EXPECT_NEAR(b.Log()[0].length, 0.1, kEps);
  EXPECT_EQ(NoteName(b.Log()[1].frequency), "D4");
  EXPECT_NEAR(b.Log()[1].duration, 0.1, kEps);  // legato from "ML" on
  // Reset forgets them.
  b.Reset();
  b.PlayMusic("A", 0);
  EXPECT_EQ(NoteName(b.Log().back().frequency), "A4");
  EXPECT_NEAR(b.Log().back().length, 0.5, kEps);
}

TEST(Beeper, QueueCountsWaitingSoundsNotTheOneSounding) {
  Beeper b;
  b.PlayMusic("MBT120L4O3CDE", 0);  // 0-0.5, 0.5-1, 1-1.5
  struct Probe {
    double at;
    int waiting;
    double nextChange;
  } probes[] = {{0, 2, 0.5}, {0.25, 2, 0.5}, {0.5, 1, 1.0}, {0.99, 1, 1.0}, {1.0, 0, -1}, {2, 0, -1}};
  for (const auto& p : probes) {
    EXPECT_EQ(b.QueueLength(p.at), p.waiting) << p.at;
    EXPECT_DOUBLE_EQ(b.NextQueueChange(p.at), p.nextChange) << p.at;
  }
  EXPECT_DOUBLE_EQ(b.QueueEndTime(), 1.5);
  // An idle queue starts the next sound at once; a tone waits behind what is queued.
  b.PlayMusic("C", 5);
  b.PlayTone(1000, 1, 5.2);
  EXPECT_DOUBLE_EQ(b.Log()[3].start, 5);
  EXPECT_DOUBLE_EQ(b.Log()[4].start, 5.5);
  EXPECT_DOUBLE_EQ(b.Log()[4].duration, 1);
  EXPECT_EQ(b.QueueLength(5.2), 1);
}

TEST(Beeper, BeepSoundsAtOnceOverTheQueue) {
  Beeper b;
  b.PlayMusic("MBMLT120L2O3AA", 0);  // 0-1, 1-2
  b.Beep(0.3);
  const SoundEvent& beep = b.Log().back();
  EXPECT_TRUE(beep.beep);
  EXPECT_DOUBLE_EQ(beep.start, 0.3);
  EXPECT_DOUBLE_EQ(beep.duration, 0.1);
  EXPECT_EQ(beep.frequency, 2000);
  EXPECT_EQ(b.QueueLength(0.3), 1);       // the queue is untouched
  EXPECT_DOUBLE_EQ(b.QueueEndTime(), 2);  // and its timeline not delayed
  EXPECT_NEAR(MeasuredHz(Render(b, 0.31, 0.08), kRate), 2000, 20);
  EXPECT_NEAR(MeasuredHz(Render(b, 0.45, 0.4), kRate), 440, 4.4);
}

// ---- The synthesiser ---------------------------------------------------------------

TEST(Synth, RenderedPitchWithinOnePercent) {
  struct Case {
    const char* mml;
    double hz;
    int rate;
  } cases[] = {
      {"MBMLT60L4O3A", 440, 44100},
      {"MBMLT60L4O3A", 440, 48000},
      {"MBMLT60L4O0C", 32.703, 44100},
      {"MBMLT60L4O5C", 1046.50, 22050},
      {"MBMLT60L4O6B", 3951.07, 44100},
  };
  for (const auto& c : cases) {
    Beeper b;
    b.PlayMusic(c.mml, 0);
    EXPECT_NEAR(MeasuredHz(Render(b, 0.1, 0.8, c.rate), c.rate), c.hz, c.hz * 0.01) << c.mml << " " << c.rate;
  }
  Beeper tone;
  tone.PlayTone(1234, 0.5, 0);
  EXPECT_NEAR(MeasuredHz(Render(tone, 0.05, 0.4), kRate), 1234, 12.34);
}

TEST(Synth, NotesFadeAtSilenceAndJoinWithoutGaps) {
  Beeper b;
  // Two legato notes, then two normal ones with their articulation gap between them.
  b.PlayMusic("MBMLT120L4O3AC", 0);  // 0-0.5, 0.5-1
  b.PlayMusic("MNEG", 0);            // E sounds 1-1.4375, G 1.5-1.9375
  auto s = Render(b, 0, 2.2);
  int peak = Peak(s);
  ASSERT_GT(peak, 1000);
  auto at = [](double t) { return static_cast<size_t>(t * kRate); };
  EXPECT_LT(std::abs(int{s[0]}), peak / 20);                 // starts from silence
  EXPECT_LT(Peak(s, 0, at(0.001)), peak / 2);                // rising, not a step
  EXPECT_EQ(Peak(s, at(0.004), at(0.006)), peak);            // full within a few ms
  EXPECT_LE(LongestQuietRun(s, at(0.004), at(1.4375) - 200, peak), 1);  // across the joins
  EXPECT_LT(Peak(s, at(1.4375) - 40, at(1.4375)), peak / 2);  // fades into the gap
  EXPECT_EQ(Peak(s, at(1.44), at(1.4999)), 0);               // the articulation gap
  EXPECT_LT(Peak(s, at(1.5), at(1.5) + 40), peak / 2);        // fades in again
  EXPECT_EQ(Peak(s, at(1.94), s.size()), 0);                 // silence after the end
  // Rendering is deterministic and can start anywhere.
  auto part = Render(b, 0.75, 0.1);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), s.begin() + at(0.75)));
}

TEST(Synth, DevicePullConsumesTheQueueBySampleCount) {
  Beeper b;
  b.PlayMusic("MBMLT120L4O3AB", 0);  // 0.5 s each
  std::vector<int16_t> pulled;
  auto pull = [&](int chunks) {
    for (int i = 0; i < chunks; ++i) {
      std::vector<int16_t> chunk(512);
      b.Pull(chunk.data(), 512, kRate);
      pulled.insert(pulled.end(), chunk.begin(), chunk.end());
    }
    return pulled.size() / static_cast<double>(kRate);
  };
  // The machine clock stands still at 0; only the device's samples move the queue on,
  // and the times the program sees are converted to its clock.
  double played = pull(21);
  EXPECT_EQ(b.QueueLength(0), 1);
  EXPECT_NEAR(b.NextQueueChange(0), 0.5 - played, 1e-9);
  EXPECT_NEAR(b.QueueEndTime(), 1.0 - played, 1e-9);
  played = pull(24);
  EXPECT_EQ(b.QueueLength(0), 0);  // B sounds now
  EXPECT_NEAR(MeasuredHz(std::vector<int16_t>(pulled.begin(), pulled.begin() + kRate / 2), kRate), 440, 4.4);
  EXPECT_NEAR(MeasuredHz(std::vector<int16_t>(pulled.begin() + kRate / 2 + 100, pulled.end()), kRate), 493.88, 4.9);
  // A device that stops pulling hands the queue back to the machine clock, so waiting
  // for the queue cannot hang.
  EXPECT_EQ(b.QueueLength(0.6), 0);
  EXPECT_NEAR(b.QueueEndTime(), 0.6 + 1.0 - played, 1e-9);
  b.PlayMusic("C", 0.7);
  EXPECT_EQ(b.QueueLength(0.7), 1);
  EXPECT_EQ(b.QueueLength(0.6 + 1.0 - played + 0.01), 0);
}

// A device closed in silence and opened again: the machine clock carries the queue on at
// once, and the next device starts with the next sound from its beginning.
TEST(Synth, DetachedDeviceHandsTheQueueToTheMachineClock) {
  Beeper b;
  b.PlayMusic("MBMLT120L4O3AB", 0);  // 0.5 s each
  std::vector<int16_t> chunk(kRate / 4);
  b.Pull(chunk.data(), kRate / 4, kRate);  // a quarter of a second heard at machine time 0
  b.Detach(3.0);
  EXPECT_EQ(b.QueueLength(3.0), 1);
  EXPECT_EQ(b.QueueLength(3.3), 0);  // B began at 3.25, not when a stall is noticed
  EXPECT_NEAR(b.QueueEndTime(), 3.75, 1e-9);
  EXPECT_NEAR(b.SoundEndTime(), 3.75, 1e-9);
  b.PlayMusic("C", 5.0);
  EXPECT_EQ(b.QueueLength(5.0), 0);  // C sounds now
  std::vector<int16_t> heard(kRate / 4);
  b.Pull(heard.data(), kRate / 4, kRate);  // a new device
  EXPECT_NEAR(MeasuredHz(heard, kRate), 261.63, 2.6);
  EXPECT_GT(Peak(heard, 0, 200), 0);  // from the start of the note
}

TEST(Synth, DeviceRefilledAtServicePointsPlaysATuneWithoutGaps) {
  SoundMachine tm;
  PlayTune(2);
  std::vector<int16_t> heard;
  for (int i = 0; i < 120; ++i) {  // about 1.4 s, in device buffers, serviced between them
    std::vector<int16_t> chunk(512);
    tm.face.PullAudio(chunk.data(), 512, kRate);
    heard.insert(heard.end(), chunk.begin(), chunk.end());
    tm.host.now += 512.0 / kRate;
    tm.machine.Service();
  }
  int peak = Peak(heard);
  ASSERT_GT(peak, 1000);
  EXPECT_LE(LongestQuietRun(heard, 200, kRate - 200, peak), 1);
  EXPECT_EQ(Peak(heard, kRate + 1, heard.size()), 0);
  EXPECT_EQ(tm.Log().size(), 48u);
}

// ---- Tunes ---------------------------------------------------------------------------

TEST(Music, Tune2IsHeardAsEightNoteOctaveFigures) {
  SoundMachine tm;
  double t0 = tm.host.now;
  PlayTune(2);
  WaitSeconds(3);
  const auto& log = tm.Log();
  const char* notes[] = {"E", "F", "F+", "G", "G", "G"};
  ASSERT_EQ(log.size(), 6u * 8);
  for (size_t k = 0; k < 6; ++k) {
    for (size_t j = 0; j < 8; ++j) {
      const SoundEvent& e = log[8 * k + j];
      std::string expected = std::string(notes[k]) + (j % 2 == 0 ? "3" : "2");
      EXPECT_EQ(NoteName(e.frequency), expected) << k << "," << j;
      EXPECT_NEAR(e.start, t0 + k / 6.0 + j / 48.0, kEps) << k << "," << j;
      EXPECT_NEAR(e.duration, 1 / 48.0, kEps);
    }
  }
  EXPECT_EQ(MusicQueueLength(), 0);
  // Nothing more comes: the handler was switched off at the end of the text.
  WaitSeconds(5);
  EXPECT_EQ(log.size(), 48u);
  // Heard without gaps from the first note to the last, then silence.
  auto s = Render(tm.face.beeper(), t0, 1.5);
  int peak = Peak(s);
  EXPECT_LE(LongestQuietRun(s, 200, kRate - 200, peak), 1);
  EXPECT_EQ(Peak(s, kRate + 1, s.size()), 0);
}

TEST(Music, RefillsKeepTheOpeningTuneContinuous) {
  SoundMachine tm;
  PlayTune(0);
  WaitSeconds(10);
  const auto& log = tm.Log();
  ASSERT_GT(log.size(), 100u);
  for (size_t i = 1; i < log.size(); ++i)
    ASSERT_NEAR(log[i].start, log[i - 1].start + log[i - 1].length, kEps) << "gap before sound " << i;
  std::vector<std::string> first;
  for (size_t i = 0; i < 7; ++i) first.push_back(NoteName(log[8 * i].frequency));
  EXPECT_EQ(first, (std::vector<std::string>{"G3", "F3", "G3", "E3", "G3", "C4", "E4"}));
  EXPECT_NEAR(tm.host.now, 10, kEps);  // the refills did not stretch the wait
  // The wait woke for the refills alone, not at every note: each refill queues one figure of
  // eight sounds.
  EXPECT_LE(tm.host.sleeps.size(), log.size() / 8 + 2);
}

TEST(Music, RepeatingTuneStopsAtWaitTuneEnd) {
  SoundMachine tm;
  double t0 = tm.host.now;
  PlayTune(3);
  WaitSeconds(15);
  const auto& log = tm.Log();
  // One pass holds 64 eighths; the second begins as the first did.
  auto second = std::find_if(log.begin(), log.end(),
                             [&](const SoundEvent& e) { return std::abs(e.start - (t0 + 64 / 6.0)) < kEps; });
  ASSERT_NE(second, log.end());
  EXPECT_EQ(NoteName(second->frequency), NoteName(log[0].frequency));
  EXPECT_GT(log.back().start, t0 + 14.5);

  double called = tm.host.now;
  size_t before = std::count_if(log.begin(), log.end(), [&](const SoundEvent& e) { return e.start < called; });
  WaitTuneEnd();
  EXPECT_EQ(MusicQueueLength(), 0);
  EXPECT_LT(tm.host.now - called, 0.5);
  EXPECT_LE(log.size() - before, 8u + 3 + 4);  // at most what was queued: a figure, rests, the rest
  size_t after = log.size();
  WaitSeconds(5);
  EXPECT_EQ(log.size(), after);
}

TEST(Music, WaitTuneEndHearsAPlainTuneToItsEnd) {
  SoundMachine tm;
  double t0 = tm.host.now;
  PlayTune(7);  // four notes
  WaitTuneEnd();
  EXPECT_EQ(tm.Log().size(), 4u * 8);
  EXPECT_NEAR(tm.host.now, t0 + 4 / 6.0 - 1 / 48.0, kEps);  // the last note has started
}

TEST(Music, TuneNumbersOutsideTheTablePlayNothing) {
  for (int16_t tune : {-1, 12, 23, 99}) {
    SoundMachine tm;
    PlayTune(tune);
    WaitSeconds(3);
    EXPECT_TRUE(tm.Log().empty()) << tune;
  }
}

TEST(Music, SoundOffIsSilent) {
  SoundMachine tm;
  soundEnabled = 0;
  double t0 = tm.host.now;
  PlayTune(0);
  WaitTuneEnd();
  EXPECT_EQ(tm.host.now, t0);
  WaitSeconds(5);
  EXPECT_TRUE(tm.Log().empty());
  EXPECT_EQ(MusicQueueLength(), 0);
}

TEST(Music, ForegroundNotesDelayTheProgram) {
  struct Case {
    std::vector<const char*> calls;
    double delay;
  } cases[] = {
      {{"MFT120L4O3A"}, 0.5},
      {{"MFT255O4L64", "A", "A", "A"}, 3 * 240.0 / (255 * 64)},
      {{"MBT120L4O3CDE", "MF"}, 0},     // a call without notes only changes the mode
      {{"MBT120L4O3CDE", "MF", "C"}, 2.0},  // a foreground note sounds after what is queued
      {{"MBT120L4O3CDE"}, 0},
  };
  for (const auto& c : cases) {
    SoundMachine tm;
    double t0 = tm.host.now;
    for (const char* mml : c.calls) PlayMusic(mml);
    EXPECT_NEAR(tm.host.now - t0, c.delay, kEps) << c.calls[0];
  }
  SoundMachine tm;
  PlayMusic("MF");
  double t0 = tm.host.now;
  PlayTone(1000, 9.1f);  // ticks of 1/18.2 s
  EXPECT_NEAR(tm.host.now - t0, 0.5, 1e-6);
  Beep();  // the beep does not wait
  EXPECT_NEAR(tm.host.now - t0, 0.5, 1e-6);
}

TEST(Music, ToneQueuesBehindBackgroundMusic) {
  SoundMachine tm;
  PlayMusic("MBT120L4O3A");
  PlayTone(1000, 9.1f);
  ASSERT_EQ(tm.Log().size(), 2u);
  EXPECT_NEAR(tm.Log()[1].start, 0.5, kEps);
  EXPECT_NEAR(tm.Log()[1].duration, 0.5, 1e-6);
  EXPECT_EQ(tm.Log()[1].frequency, 1000);
}

// ---- The sound test ------------------------------------------------------------------

TEST(SoundTest, FieldKeysAndTunes) {
  SoundMachine tm;
  std::vector<std::string> rows;  // every new state of row 3
  tm.host.onService = [&](platform::FrontEndFace&) {
    std::string row = tm.Row(3);
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  };
  // 23 (no such tune), then 1, back space, 5 (tune 5), then Enter on the empty field.
  std::vector<std::string> typed = {"1", "2", "a", "3", "\r", "1", "\b", std::string("\0H", 2), "5", "\r", "\r"};
  for (size_t i = 0; i < typed.size(); ++i) tm.TypeAt(1.0 + i, typed[i]);
  EXPECT_EQ(tm.Run([] { SoundTest(); }), -1);
  EXPECT_EQ(tm.Row(1), "KORVA SOUND TEST");
  EXPECT_EQ(rows, (std::vector<std::string>{"SOUND NUMBER:", "SOUND NUMBER: 1", "SOUND NUMBER:12",
                                            "SOUND NUMBER:23", "SOUND NUMBER:", "SOUND NUMBER: 1",
                                            "SOUND NUMBER:", "SOUND NUMBER: 5", "SOUND NUMBER:"}));
  EXPECT_NEAR(tm.host.now, 11, 0.1);  // ended by the last Enter
  // Tune 23 was silent; tune 5 began at its Enter (second 10) with E4 and its octave below.
  const auto& log = tm.Log();
  ASSERT_GE(log.size(), 8u);
  EXPECT_NEAR(log[0].start, 10, 0.1);
  EXPECT_EQ(NoteName(log[0].frequency), "E4");
  EXPECT_EQ(NoteName(log[1].frequency), "E3");
}
