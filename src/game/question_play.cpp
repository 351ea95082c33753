// Question play: questions shown with shuffled choices, answered under the countdown,
// judged and scored; the stage gauge; the normal and the bonus stage.
#include "game/question_play.h"

#include <string>
#include <string_view>
#include <utility>

#include "console/panels.h"
#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "game/stage_clear.h"
#include "platform/cp932.h"
#include "stats/score_text.h"

namespace {

std::string QuestionTitle(int16_t k) {
  return "　　　第　"_sj + ToFullWidth(std::to_string(k)) + "　問　　　"_sj;
}

std::string FullWidthDigit(int value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  return ToFullWidth(digits.substr(digits.size() - 1));
}

std::string Squares(int n) {
  std::string squares;
  for (int i = 0; i < n; ++i) squares += "■"_sj;
  return squares;
}

// Integer part of RandomFraction() * n, plus 1: 1..n.
int16_t RandomPick(int16_t n) {
  auto r = static_cast<int16_t>(static_cast<int>(RandomFraction() * n) + 1);
  return r > n ? n : r;
}

}  // namespace

int16_t AnswerPoints(int16_t tenths, const ChanceEffects& chanceEffects) {
  if (chanceEffects.questionTimeLimit <= 0) return 0;
  auto seconds = static_cast<int16_t>(tenths / 10);
  // Single precision, as the points have always been computed.
  float part = static_cast<float>(seconds) / static_cast<float>(chanceEffects.questionTimeLimit) * 10.0f;
  auto points = static_cast<int16_t>(chanceEffects.pointMultiplier * (10 - static_cast<int>(part)));
  return points < 0 ? 0 : points;
}

int16_t ShowQuestion(int16_t k, const StageQuestion& question, int16_t choiceCount) {
  if (choiceCount < 1) choiceCount = 1;
  if (choiceCount > 5) choiceCount = 5;
  ClearUpperPanels();
  ClearLowerPanel();
  if (soundEnabled) PlayMusic("MBT150L16O4CO5C");
  PrintSlowly(30, 3, colorYellow, QuestionTitle(k), 0);
  WaitSeconds(1.0f);
  TypePanelText(std::string_view(question.questionText.data(), question.questionText.size()));

  // The wrong answers are mixed among positions 2-5 first, so which of them a shorter list
  // drops is random; then the shown positions are mixed with the correct one.
  std::array<int16_t, 6> choiceOrder{};  // 1..5
  for (int16_t i = 1; i <= 5; ++i) choiceOrder[i] = i;
  for (int16_t i = 2; i <= 5; ++i) std::swap(choiceOrder[i], choiceOrder[RandomPick(4) + 1]);
  for (int16_t i = 1; i <= choiceCount; ++i) std::swap(choiceOrder[i], choiceOrder[RandomPick(choiceCount)]);

  int16_t correctPosition = 0;
  for (int16_t i = 1; i <= choiceCount; ++i) {
    if (choiceOrder[i] == 1) correctPosition = i;
    MoveCursor(static_cast<int16_t>(i + 11), 29);
    PutLine(std::string_view(question.choiceTexts.data() + kChoiceBytes * (choiceOrder[i] - 1), kChoiceBytes));
  }
  return correctPosition;
}

void ShowJudgement(int16_t r, int16_t points, int16_t correct) {
  auto row = static_cast<int16_t>(r + 11);
  std::string mark, pointsText, tune;
  int16_t colour;
  if (correct) {
    mark = " ○ "_sj;
    colour = static_cast<int16_t>(colorGreen + 8);
    pointsText = RightAlign(NumberText(static_cast<int32_t>(points) * 100), 5);
    tune = "MBT150L16O4ECECECEC";
  } else {
    mark = " × "_sj;
    colour = static_cast<int16_t>(colorRed + 8);
    pointsText = std::string(5, ' ');
    tune = "MBT150L2O0C";
  }
  for (int i = 0; i < 6; ++i) {
    MoveCursor(row, 25);
    SetTextColor(colour);
    PutLine(mark);
    // The tune starts with the first mark, so that no frame shows the answered cursor.
    if (i == 0 && soundEnabled) PlayMusic(tune);
    WaitSeconds(0.25f);
    MoveCursor(row, 25);
    SetTextColor(colorWhite);
    PutLine(pointsText.substr(pointsText.size() - 4));
    WaitSeconds(0.25f);
  }
  SetTextColor(colorWhite);
}

int16_t PlayQuestion(int16_t k, const StageQuestion& question, const ChanceEffects& chanceEffects,
                     AnswerStats& answerStats, int32_t& score, int16_t correctCount) {
  int16_t choiceCount = chanceEffects.choiceCount;
  if (choiceCount < 1) choiceCount = 1;
  if (choiceCount > 5) choiceCount = 5;
  int16_t correctPosition = ShowQuestion(k, question, choiceCount);

  int16_t column = 25, firstRow = 12, time = chanceEffects.questionTimeLimit;
  int16_t answer = SelectFromList(column, firstRow, choiceCount, time);

  int16_t g = question.genreNumber;
  const bool genreKnown = g >= 1 && g <= 8;
  if (genreKnown) ++answerStats[g].answered;
  ++answerStats[0].answered;

  int16_t points = 0;
  int16_t correct = 0;
  if (answer == correctPosition) {
    if (genreKnown) ++answerStats[g].correct;
    ++answerStats[0].correct;
    answerStats[0].correctTime += time;
    points = AnswerPoints(time, chanceEffects);
    correctCount = static_cast<int16_t>(correctCount + 1);
    correct = -1;
  } else {
    answerStats[0].wrongTime += time;
  }

  score = static_cast<int32_t>(static_cast<uint32_t>(score) + static_cast<uint32_t>(points));
  ShowScoreAndRate(score, answerStats[0]);

  // The stage gauge: green from the left for correct answers, red from the right for wrong.
  int wrong = k - correctCount;
  if (wrong < 0) wrong = 0;
  MoveCursor(7, 5);
  SetTextColor(colorGreen);
  PutLine(Squares(correctCount));
  MoveCursor(7, static_cast<int16_t>(21 - 2 * wrong));
  SetTextColor(colorRed);
  PutLine(Squares(wrong));
  SetTextColor(colorWhite);

  ShowJudgement(static_cast<int16_t>(answer < 0 ? -answer : answer), points, correct);
  PrintSlowly(30, 3, colorYellow, QuestionTitle(k), -1);
  return correctCount;
}

int16_t PlayNormalStage(StageQuestions& stageQuestions, int32_t& score, AnswerStats& answerStats,
                        ChanceEffects& chanceEffects) {
  int16_t correctCount = 0;
  for (int16_t k = 1; k <= 8; ++k)
    correctCount = PlayQuestion(k, stageQuestions[k], chanceEffects, answerStats, score, correctCount);
  return correctCount;
}

int16_t PlayBonusStage(StageQuestions& stageQuestions, int32_t& score, AnswerStats& answerStats,
                       ChanceEffects& chanceEffects) {
  std::string streakLabel = "連続正解数　　　"_sj;
  int16_t bonusStreak = 0;
  for (int16_t k = 1; k <= 8; ++k) {
    int16_t result = PlayQuestion(k, stageQuestions[k], chanceEffects, answerStats, score, bonusStreak);
    if (result <= bonusStreak) break;
    bonusStreak = static_cast<int16_t>(bonusStreak + 1);
  }

  ClearUpperPanels();
  ClearLowerPanel();
  streakLabel.replace(14, 2, FullWidthDigit(bonusStreak));
  PrintSlowly(33, 6, colorYellow, streakLabel, 0);
  WaitSeconds(1.5f);
  PrintSlowly(31, 7, static_cast<int16_t>(colorGreen + 8), "　ボーナスポイント　"_sj, 0);
  MoveCursor(9, 44);
  SetTextColor(colorWhite);
  PutLine("０"_sj);
  WaitSeconds(0.5f);

  // Each step doubles what the one before added: 2^streak - 1 in all.
  int16_t bonus = 0;
  int16_t n = 0;
  for (int16_t k = 1; k <= bonusStreak; ++k) {
    if (soundEnabled) PlayTone(static_cast<int16_t>(220 + 50 * k), 2);
    MoveCursor(6, 47);
    SetTextColor(colorYellow);
    PutLine(FullWidthDigit(bonusStreak - k));
    bonus = static_cast<int16_t>(bonus + (1 << n));
    n = static_cast<int16_t>(n + 1);
    SetTextColor(colorWhite);
    MoveCursor(9, 36);
    PutLine(ToFullWidth(FormatScore(bonus, 5)));
    WaitSeconds(0.5f);
  }
  PrintSlowly(33, 6, colorYellow, streakLabel, -1);
  CountPointsIntoScore(score, bonus, 11, 3);
  WaitSeconds(2.0f);
  MoveCursor(9, 44);
  PutLine("　"_sj);
  PrintSlowly(31, 7, static_cast<int16_t>(colorGreen + 8), "　ボーナスポイント　"_sj, -1);
  return bonusStreak;
}
