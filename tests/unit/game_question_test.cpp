// Question play: answer times and points, the time-out, and the bonus stage's streak bonus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace game_test {
namespace {

TEST(Question, TimeOutCountsAsWrongAndLateAnswersEarnLittle) {
  GameTest game;
  game.player.answer = [](int q) {
    if (q == 1) return TimeOut();
    if (q == 2) return Right(9.4);
    return Wrong(0.5);
  };
  EXPECT_EQ(game.Play(Stages({{0, 0, 0}})), -1);

  ASSERT_EQ(game.player.judgements.size(), 8u);
  EXPECT_EQ(game.player.judgements[0], "×    ");   // where the cursor stood: item 1
  EXPECT_EQ(game.player.judgementRows[0], 12);
  EXPECT_EQ(game.player.judgements[1], "○ 100");   // 9.4 s of 10: 1 point
  // The score and the rate as the third question starts: 100 points, 1 of 2.
  const std::string& third = game.player.questionScreens[2];
  EXPECT_NE(Line(third, 13).find("１００点"), std::string::npos) << Line(third, 13);
  EXPECT_NE(Line(third, 15).find("５０．０％"), std::string::npos) << Line(third, 15);

  std::string record = game.PlayerRecordBytes();
  EXPECT_EQ(Le32(record, kPlayerTotalScoreAt), 1);
  EXPECT_EQ(Le32(record, kPlayerCorrectTimeTotalAt), 94);           // the right answer's time
  EXPECT_EQ(Le32(record, kPlayerWrongTimeTotalAt), 100 + 6 * 5);  // the whole limit for the time-out
  std::string entry = game.RankingRecordBytes(1);
  EXPECT_EQ(Le32(entry, kRankingScoreAt), 1);
  EXPECT_EQ(static_cast<uint32_t>(Le32(entry, kRankingCorrectRateAt)), FloatBits(0.125f));
}

TEST(Question, PointsFallBySecondTaken) {
  GameTest game;
  const double delays[8] = {0.5, 1.0, 1.9, 2.0, 4.5, 6.96, 8.98, 9.94};
  game.player.answer = [&](int q) { return Right(delays[q - 1]); };
  EXPECT_EQ(game.Play(Stages({{0, 0, 0}})), -1);
  // Tenths 5, 10, 19, 20, 45, 70, 90, 99: points 10, 9, 9, 8, 6, 3, 1, 1.
  EXPECT_EQ(game.player.judgements,
            (std::vector<std::string>{"○1000", "○ 900", "○ 900", "○ 800", "○ 600", "○ 300", "○ 100",
                                      "○ 100"}));
  EXPECT_EQ(Le32(game.PlayerRecordBytes(), kPlayerTotalScoreAt), 47 + 50);  // and the perfect bonus
}

// The last moment of the countdown: the answer is counted as correct, earns nothing, and
// is shown as the correct answer it is.
TEST(Question, CorrectAnswerInTheLastCyclesShowsTheCorrectMark) {
  GameTest game;
  game.player.answer = [](int q) { return q == 1 ? Right(9.98) : Wrong(0.5); };
  EXPECT_EQ(game.Play(Stages({{0, 0, 0}})), -1);
  EXPECT_EQ(game.player.judgements[0], "○   0");
  std::string record = game.PlayerRecordBytes();
  EXPECT_EQ(Le32(record, kPlayerTotalScoreAt), 0);
  EXPECT_EQ(Le32(record, kPlayerCorrectTimeTotalAt), 100);
  int correct = 0;
  for (int g = 0; g < 8; ++g) correct += Le32(record, kPlayerCorrectByGenreAt + 4 * g);
  EXPECT_EQ(correct, 1);
}

TEST(BonusStage, EightRightPay255) {
  GameTest game;
  game.options = {};  // sound on: the tally's tones
  game.player.watched = {"連続正解数　　８", "２５５００"};
  EXPECT_EQ(game.Play(Stages({{2, 0, 0}})), -1);

  EXPECT_EQ(game.player.questions, 8);
  EXPECT_EQ(game.player.screens["連続正解数　　８"].size(), 1u);
  ASSERT_GE(game.player.screens["２５５００"].size(), 1u);  // the tally, later the score
  EXPECT_NE(Line(game.player.screens["２５５００"][0], 9).find("２５５００"), std::string::npos);
  std::vector<std::string> tones = game.Frequencies(), tally;
  for (int k = 1; k <= 8; ++k) tally.push_back(std::to_string(220 + 50 * k));
  EXPECT_NE(std::search(tones.begin(), tones.end(), tally.begin(), tally.end()), tones.end());

  // 8 x 10 points for the answers, 255 for the streak.
  EXPECT_EQ(Le32(game.PlayerRecordBytes(), kPlayerTotalScoreAt), 80 + 255);
  EXPECT_EQ(Le32(game.RankingRecordBytes(1), kRankingScoreAt), 80 + 255);
}

TEST(BonusStage, FirstAnswerWrongPaysNothing) {
  GameTest game;
  game.player.answer = [](int) { return Wrong(0.5); };
  game.player.watched = {"連続正解数　　０", "ボーナスポイント"};
  const std::string rankingsBefore = game.FileBytes().substr(10 * 128);
  EXPECT_EQ(game.Play(Stages({{2, 0, 0}})), -1);

  EXPECT_EQ(game.player.questions, 1);
  EXPECT_EQ(game.player.screens["連続正解数　　０"].size(), 1u);
  ASSERT_EQ(game.player.screens["ボーナスポイント"].size(), 1u);
  std::string record = game.PlayerRecordBytes();
  EXPECT_EQ(Le32(record, kPlayerTotalScoreAt), 0);
  int answered = 0;
  for (int g = 0; g < 8; ++g) answered += Le32(record, kPlayerAnsweredByGenreAt + 4 * g);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(game.FileBytes().substr(10 * 128), rankingsBefore);  // a score of 0 never enters
}

}  // namespace
}  // namespace game_test
