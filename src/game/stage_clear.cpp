// Stage clear with its colour band, the bonus count into the score, and the all-clear.
#include "game/stage_clear.h"

#include <string>

#include "console/panels.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "sound/music.h"
#include "stats/score_text.h"

namespace {

// The band's colours, fixed codes in reverse video: yellow, red, magenta, cyan, green.
constexpr int16_t clearColours[5] = {14, 12, 13, 11, 10};

}  // namespace

void DrawClearStripe(int16_t step) {
  for (int k = 0; k <= 15 - step; ++k) {
    SetTextColor(clearColours[(k + step % 5) % 5]);
    MoveCursor(6, static_cast<int16_t>(25 + k));
    PutText(" ");
    MoveCursor(6, static_cast<int16_t>(56 - k));
    PutText(" ");
  }
}

void ShowStageClear(int16_t stageResult, int32_t& score) {
  ClearUpperPanels();
  ClearLowerPanel();
  PlayTune(kTuneStageClear);
  // The band grows from both ends of row 6 to the middle ...
  for (int16_t step = 15; step >= 0; --step) DrawClearStripe(step);
  // ... and the text opens out from the middle in the colour the band's last blank set.
  const std::string& clearText = "ステージクリア"_sj;
  for (int16_t step = 0; step <= 7; ++step) {
    WaitSeconds(0.02f);
    DrawClearStripe(step);
    if (step % 2 == 0) {
      MoveCursor(6, static_cast<int16_t>(40 - step));
      PutText(clearText.substr(6 - step, 2 * step + 2));
    }
  }
  SetTextColor(colorWhite);
  WaitTuneEnd();
  if (stageResult == 8) {
    PrintSlowly(29, 7, static_cast<int16_t>(colorGreen + 8), "　パーフェクトボーナス　"_sj, 0);
    CountPointsIntoScore(score, 50, 10, 3);
  }
  WaitSeconds(2.5f);
}

void CountPointsIntoScore(int32_t& score, int16_t bonus, int16_t columnOffset, int16_t rowOffset) {
  int32_t remaining = bonus;
  const auto row = static_cast<int16_t>(6 + rowOffset);
  const auto column = static_cast<int16_t>(25 + columnOffset);
  MoveCursor(row, column);
  PutText(ToFullWidth(FormatScore(remaining, 5)));
  WaitSeconds(0.5f);
  if (soundEnabled) PlayMusic("MFT255O4L64");
  while (remaining != 0) {
    remaining -= 1;
    score = static_cast<int32_t>(static_cast<uint32_t>(score) + 1u);
    MoveCursor(row, column);
    PutText(ToFullWidth(FormatScore(remaining, 5)));
    MoveCursor(13, 7);
    PutText(ToFullWidth(FormatScore(score, 6)));
    if (soundEnabled) PlayMusic("A");
    WaitSeconds(0.025f);
  }
}

void ShowAllClear() {
  ClearUpperPanels();
  ClearLowerPanel();
  PlayTune(kTuneAllClear);
  const std::string blanks(32, ' ');
  int16_t c = 1;
  for (int i = 0; i < 100; ++i) {
    SetTextColor(static_cast<int16_t>(c + 8));
    MoveCursor(6, 25);
    PutText(blanks);
    MoveCursor(7, 25);
    PutText(" ★★ 全ステージクリア達成 ★★ "_sj);
    MoveCursor(8, 25);
    PutText("(^_^)おめでとうございます！(^_^)"_sj);
    MoveCursor(9, 25);
    PutText(blanks);
    c = static_cast<int16_t>(c + 1);
    if (c == 8) c = 1;
    WaitSeconds(0.1f);
  }
  WaitTuneEnd();
  SetTextColor(colorWhite);
  ClearScreen();
  WaitSeconds(2.0f);
}
