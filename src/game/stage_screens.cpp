// The game screen, the stage indicator, the genre selection and the stage announcement.
#include "game/stage_screens.h"

#include <string>
#include <utility>

#include "console/panels.h"
#include "console/selector.h"
#include "foundation/console.h"
#include "platform/cp932.h"
#include "sound/music.h"

namespace {

// The full-width digit of a one-digit number (its last digit otherwise).
std::string FullWidthDigit(int value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  return ToFullWidth(digits.substr(digits.size() - 1));
}

std::string FieldText(const std::array<char, 16>& field) {
  return std::string(field.data(), field.size());
}

}  // namespace

void DrawGameScreen() {
  ShowPalette(0);
  ClearScreen();
  SetTextRows(20);
  DrawFrame(0, 0, 639, 367);
  DrawPanel(25, 6, 32, 4, 20);   // question
  DrawPanel(25, 12, 32, 5, 20);  // choices
  DrawPanel(31, 3, 20, 1, 20);   // title
  DrawPanel(5, 3, 16, 5, 20);    // stage
  DrawPanel(5, 10, 16, 6, 20);   // player
  DrawPanel(61, 3, 16, 6, 20);   // title block
  ShowPalette(1);
  MoveCursor(3, 5);
  PutLine("ステージ　　　　"_sj);
  MoveCursor(5, 5);
  PutLine("ボーダーライン　"_sj);
  MoveCursor(12, 5);
  PutLine("得点　　　　　　"_sj);
  MoveCursor(13, 5);
  PutLine("　　　　　　　点"_sj);
  MoveCursor(14, 5);
  PutLine("正答率　　　　　"_sj);
  MoveCursor(15, 5);
  PutLine("　　　　　　　％"_sj);
  ShowTitleBlock(61, 3);
}

void ShowStageIndicator(int16_t stage, int16_t border) {
  std::string stageText = RightAlign(ToFullWidth(NumberText(static_cast<int32_t>(stage))), 6);
  ClearUpperPanels();
  ClearLowerPanel();

  MoveCursor(4, 5);
  PutBlanks(16);
  SetTextColor(colorRed);
  MoveCursor(6, 5);
  PutBlanks(16);
  SetTextColor(colorBlue);
  MoveCursor(7, 5);
  PutLine("■■■■■■■■"_sj);
  SetTextColor(colorCyan);

  // The stage number blinks four times and stays.
  for (int i = 0; i < 4; ++i) {
    MoveCursor(3, 15);
    PutBlanks(6);
    WaitSeconds(0.1f);
    MoveCursor(3, 15);
    PutText(stageText);
    if (soundEnabled) PlayMusic("MBT150L16O3A");
    WaitSeconds(0.1f);
  }

  // The marker walks half a character per step to the square of the border line.
  SetTextColor(colorYellow);
  for (int c = 1; c <= 2 * border - 2; ++c) {
    MoveCursor(6, static_cast<int16_t>(c + 4));
    PutText("  ");
    MoveCursor(6, static_cast<int16_t>(c + 5));
    if (soundEnabled) PlayTone(static_cast<int16_t>(110 + 40 * c), 1);
    PutText("▼"_sj);
    if (soundEnabled) PlayTone(static_cast<int16_t>(220 + 40 * c), 1);
    WaitSeconds(0.1f);
  }
  SetTextColor(colorWhite);
}

void BlinkText(int16_t column, int16_t row, std::string_view text, int16_t count) {
  int16_t code = 1;
  for (int i = 0; i < count; ++i) {
    SetTextColor(code);
    MoveCursor(row, column);
    PutText(text);
    WaitSeconds(0.1f);
    code = static_cast<int16_t>(code == 7 ? 1 : code + 1);
  }
  SetTextColor(colorWhite);
}

int16_t ChooseGenre(const std::array<GenreRecord, 9>& genres,
                    const RemainingQuestions& remainingQuestions, int16_t offer) {
  std::array<int16_t, 9> genreList{};  // 1..8
  int16_t n = 0;
  for (int16_t g = 1; g <= 8; ++g)
    if (remainingQuestions[g] > 8) genreList[++n] = g;

  int16_t result = 0;
  if (n < offer || offer < 1) {
    PrintSlowly(30, 7, colorWhite, "ジャンル選択できません"_sj, 3.0f);
  } else {
    for (int16_t d = 1; d <= n; ++d) {
      auto r = static_cast<int16_t>(static_cast<int>(RandomFraction() * n) + 1);
      if (r > n) r = n;
      std::swap(genreList[d], genreList[r]);
    }
    ClearUpperPanels();
    ClearLowerPanel();
    PlayTune(kTuneGenreSelection);
    MoveCursor(3, 31);
    SetTextColor(colorYellow);
    PrintSlowly(31, 3, colorYellow, "　　ジャンル選択　　"_sj, 0);
    SetTextColor(colorWhite);
    PrintSlowly(30, 7, colorWhite, "ジャンルを選んで下さい"_sj, 0);
    for (int16_t d = 1; d <= offer; ++d) {
      MoveCursor(static_cast<int16_t>(d + 11), 29);
      PutLine(FieldText(genres[genreList[d]].genreName));
    }
    MoveCursor(static_cast<int16_t>(offer + 12), 29);
    PutLine("なんでもアリ"_sj);

    int16_t column = 25, firstRow = 12, items = static_cast<int16_t>(offer + 1), limit = 0;
    int16_t choice = SelectFromList(column, firstRow, items, limit);
    if (choice < 0) choice = static_cast<int16_t>(-choice);  // no countdown: not expected
    if (choice > offer) {
      BlinkText(29, static_cast<int16_t>(choice + 11), "なんでもアリ"_sj, 20);
      result = 0;
    } else {
      BlinkText(29, static_cast<int16_t>(choice + 11), FieldText(genres[genreList[choice]].genreName),
                20);
      result = genreList[choice];
    }
  }
  WaitTuneEnd();
  return result;
}

void AnnounceStage(const std::vector<StageRow>& stages, int16_t stage,
                   const ChanceEffects& chanceEffects) {
  std::string passMessage = "　問正解で合格です"_sj;
  ClearUpperPanels();
  ClearLowerPanel();
  const bool lastStage = stage == static_cast<int16_t>(stages.size() - 1);
  if (lastStage)
    PrintSlowly(31, 6, static_cast<int16_t>(colorYellow + 8), "＜ラストステージ！＞"_sj, 0);

  const StageRow& row = stages[stage];
  if (row.stageKind == 2) {
    PlayTune(kTuneBonusStage);
    PrintSlowly(27, 7, colorYellow, "＊＊＊ボーナスステージ＊＊＊"_sj, 0);
    PrintSlowly(27, 8, colorGreen, "連続正解で高得点のチャンス！"_sj, 0);
    WaitSeconds(2.5f);
    PrintSlowly(27, 7, colorYellow, "＊＊＊ボーナスステージ＊＊＊"_sj, -1);
    PrintSlowly(27, 8, colorGreen, "連続正解で高得点のチャンス！"_sj, -1);
  } else {
    passMessage.replace(0, 2, FullWidthDigit(row.borderLine - chanceEffects.borderReduction));
    PrintSlowly(32, 7, colorWhite, passMessage, 1.5f);
  }

  if (lastStage)
    PrintSlowly(31, 6, static_cast<int16_t>(colorYellow + 8), "＜ラストステージ！＞"_sj, -1);
}
