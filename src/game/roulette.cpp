// The chance roulette: eight items scroll through a five-row window while the pointers
// move the other way; the stop and 17 slowing ticks decide the item granted.
#include "game/roulette.h"

#include <cmath>
#include <string>

#include "console/panels.h"
#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "game/stage_clear.h"
#include "platform/cp932.h"
#include "sound/music.h"

namespace {

// The items in the order of the cycle: the index is the outcome.
enum RouletteItem : int16_t {
  kDoublePoints = 0,    // the stage's points doubled
  kBorderLowered = 1,   // the border line one lower
  kDoubleTime = 2,      // the time limit doubled
  kGenreSelection = 3,  // the next genre chosen by the player
  kBonusPoints = 4,     // 10000 points at once
  kFourChoices = 5,
  kMiss = 6,
  kThreeChoices = 7,
  kRouletteItemCount = 8,
};

// The items' texts, 16 columns each.
constexpr const char* kRouletteItemTexts[kRouletteItemCount] = {
    "　ポイント２倍　",  // 0 double points
    "　ボーダー低下　",  // 1 border line lowered by one
    "　 タイム２倍 　",  // 2 double time
    "　ジャンル選択　",  // 3 genre selection
    "　 ボーナス点 　",  // 4 10000 points at once
    "　　 ４　択 　　",  // 5 four choices
    "　 は　ず　れ 　",  // 6 the miss
    "　　 ３　択 　　",  // 7 three choices
};

// The announcement of each item that sets an effect (30 bytes each).
constexpr const char* kOutcomeMessages[kRouletteItemCount] = {
    "　　　得点が倍になります　　　",
    "ボーダーラインが１つ下がります",
    "　　制限時間が倍になります　　",
    "　　ジャンルが選択できます　　",
    "",
    "　　選択肢が４つになります　　",
    "",
    "　　選択肢が３つになります　　",
};

constexpr int kTicksAfterStop = 16;  // the list runs on for 17 ticks after the stop

}  // namespace

void RunChanceRoulette(ChanceEffects& chanceEffects, int32_t& score) {
  // The items and their order, once per run.
  if (rouletteLoaded == 0) {
    for (int i = 0; i < kRouletteItemCount; ++i) rouletteItems[i] = platform::Utf8ToCp932(kRouletteItemTexts[i]);
    for (int16_t i = 0; i < 6; ++i) rouletteOrder[i] = i;
    rouletteLoaded = -1;
  }

  // The opening texts and the prompt.
  ClearUpperPanels();
  ClearLowerPanel();
  PlayTune(kTuneChance);
  PrintSlowly(31, 3, colorYellow, "　　　チャンス　　　"_sj, 0);
  PrintSlowly(25, 6, colorWhite, "ゲームを有利に進めるチャンスです"_sj, 0);
  MoveCursor(8, 25);
  SetTextColor(static_cast<int16_t>(colorGreen + 16));
  PutText(" ** なにかキーを押して下さい ** "_sj);
  SetTextColor(colorWhite);

  // The ticks until the stop and 17 more.
  int16_t pointerStep = 0;
  int16_t stopped = 0;
  int16_t ticksAfterStop = 0;
  if (soundEnabled) PlayMusic("MFT255O5L64");
  FlushKeyboard();
  do {
    WaitSeconds(std::pow(2.0f, static_cast<float>(ticksAfterStop)) / 100000.0f + 0.02f);
    if (soundEnabled) PlayMusic("C");
    if (!stopped) {
      auto row = static_cast<int16_t>(12 - pointerStep);
      MoveCursor(row, 25);
      PutBlanks(8);
      MoveCursor(row, 49);
      PutBlanks(8);
      pointerStep = static_cast<int16_t>((pointerStep - 1) % 5);
      row = static_cast<int16_t>(12 - pointerStep);
      SetTextColor(static_cast<int16_t>(colorCyan + 8));
      MoveCursor(row, 25);
      PutText(" (^_^)->");
      MoveCursor(row, 49);
      PutText("<-(^_^) ");
      SetTextColor(colorWhite);
    }
    for (int16_t w = 0; w <= 4; ++w) {
      rouletteOrder[w] = rouletteOrder[w + 1];
      MoveCursor(static_cast<int16_t>(12 + w), 33);
      SetTextColor(w == -pointerStep ? static_cast<int16_t>(colorYellow + 8) : colorWhite);
      PutText(rouletteItems[rouletteOrder[w]]);
      SetTextColor(colorWhite);
    }
    ticksAfterStop = static_cast<int16_t>(ticksAfterStop + stopped);
    rouletteOrder[5] = static_cast<int16_t>((rouletteOrder[5] + 1) % kRouletteItemCount);

    int16_t clicked = MouseClicked();
    std::string key = ReadKey();
    if (!key.empty() || clicked) {
      stopped = 1;
      MoveCursor(8, 25);
      PutText("　　　　　　　　　　　　　　　　"_sj);
    }
  } while (ticksAfterStop <= kTicksAfterStop);

  // The item on the pointers' row, and its effect.
  PrintSlowly(25, 6, colorWhite, "ゲームを有利に進めるチャンスです"_sj, -1);
  int16_t outcome = rouletteOrder[-pointerStep];
  switch (outcome) {
    case kDoublePoints: chanceEffects.pointMultiplier = 2; break;
    case kBorderLowered: chanceEffects.borderReduction = 1; break;
    case kDoubleTime: chanceEffects.questionTimeLimit = static_cast<int16_t>(chanceEffects.questionTimeLimit * 2); break;
    case kGenreSelection: chanceEffects.genreSelectGranted = 1; break;
    case kFourChoices: chanceEffects.choiceCount = 4; break;
    case kThreeChoices: chanceEffects.choiceCount = 3; break;
    default: break;
  }

  if (outcome == kBonusPoints) {
    // Bonus points, counted into the score at once.
    PlayTune(kTuneChanceWon);
    PrintSlowly(25, 6, colorWhite, "ボーナスポイント１００００点です"_sj, 0);
    WaitTuneEnd();
    CountPointsIntoScore(score, 100, 11, 2);
    MoveCursor(8, 36);
    PutText("　　　　　"_sj);
    PrintSlowly(25, 6, colorWhite, "ボーナスポイント１００００点です"_sj, -1);
  } else if (outcome == kMiss) {
    // The miss.
    PlayTune(kTuneChanceMissed);
    PrintSlowly(25, 6, colorWhite, "　はずれです・・・残念でしたね　"_sj, 3.0f);
  } else {
    // The announcement of the effect.
    std::string outcomeMessage = platform::Utf8ToCp932(kOutcomeMessages[outcome]);
    PlayTune(kTuneChanceWon);
    PrintSlowly(34, 6, colorWhite, "次のステージは"_sj, 0);
    PrintSlowly(26, 7, colorYellow, outcomeMessage, 0);
    WaitSeconds(3.0f);
    PrintSlowly(34, 6, colorWhite, "次のステージは"_sj, -1);
    PrintSlowly(26, 7, colorYellow, outcomeMessage, -1);
  }
}
