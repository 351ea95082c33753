// Whole games on the fixture quiz: a failed first stage, the all-clear, and a quiz that runs
// out of questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace game_test {
namespace {

bool AllBlank(const std::string& screen) {
  return screen.find_first_not_of(" \n") == std::string::npos;
}

int16_t Slot16(const std::string& record, int at) { return Le16(record, at); }

TEST(Game, FailedFirstStageShowsTheClosingCommentAndRecordsTheGame) {
  GameTest game;
  game.options = {};  // sound on
  game.player.answer = [](int) { return Wrong(0.5); };
  game.player.watched = {"んね。勉強して出直しなさい。", "ゲームオーバー", "ゲームスタート", "４問正解で合格です"};
  const std::string rankingsBefore = game.FileBytes().substr(10 * 128);

  EXPECT_EQ(game.Play(), -1);

  // The game screen with the player's name, the border line and the eight wrong answers.
  ASSERT_EQ(game.player.screens["ゲームスタート"].size(), 1u);
  EXPECT_NE(game.player.screens["ゲームスタート"][0].find("テスト"), std::string::npos);
  EXPECT_EQ(game.player.screens["４問正解で合格です"].size(), 1u);
  EXPECT_EQ(game.player.questions, 8);
  EXPECT_EQ(game.player.judgements, std::vector<std::string>(8, "×    "));

  // The comment of stage 1 typed into the message panel, then "ゲームオーバー".
  ASSERT_EQ(game.player.screens["んね。勉強して出直しなさい。"].size(), 1u);
  const std::string& comment = game.player.screens["んね。勉強して出直しなさい。"][0];
  EXPECT_NE(comment.find("なさけなや・・・ステージ１すらク"), std::string::npos);
  EXPECT_NE(comment.find("リアできないようでは話になりませ"), std::string::npos);
  ASSERT_EQ(game.player.screens["ゲームオーバー"].size(), 1u);
  EXPECT_EQ(game.player.screens["ゲームオーバー"][0].find("なさけなや"), std::string::npos);
  EXPECT_GT(game.player.litPixels["ゲームオーバー"], 0);

  // No ranking page: the text is gone and the spiral left the graphics plane black.
  EXPECT_TRUE(AllBlank(game.tm.Screen()));
  long lit = 0;
  for (int y = 0; y < platform::kHeight; ++y)
    for (int x = 0; x < platform::kWidth; ++x) lit += game.tm.face.Pixel(x, y) != 0;
  EXPECT_EQ(lit, 0);

  // The border marker walked to square 4, sounding two tones per step.
  std::vector<std::string> tones = game.Frequencies(), marker;
  for (int c = 1; c <= 6; ++c) {
    marker.push_back(std::to_string(110 + 40 * c));
    marker.push_back(std::to_string(220 + 40 * c));
  }
  EXPECT_NE(std::search(tones.begin(), tones.end(), marker.begin(), marker.end()), tones.end());

  // The record: one game, 8 answered, none correct, 8 x 0.5 s wrong; the rankings as they were.
  std::string record = game.PlayerRecordBytes();
  EXPECT_EQ(record.substr(0, 16), PlayerName());
  EXPECT_EQ(Slot16(record, 16), 1);
  EXPECT_EQ(Le32(record, kPlayerTotalScoreAt), 0);
  EXPECT_EQ(Le32(record, kPlayerBestScoreAt), 0);
  int answered = 0;
  for (int g = 0; g < 8; ++g) {
    answered += Le32(record, kPlayerAnsweredByGenreAt + 4 * g);
    EXPECT_EQ(Le32(record, kPlayerCorrectByGenreAt + 4 * g), 0);
  }
  EXPECT_EQ(answered, 8);
  EXPECT_EQ(Le32(record, kPlayerCorrectTimeTotalAt), 0);
  EXPECT_EQ(Le32(record, kPlayerWrongTimeTotalAt), 40);
  EXPECT_EQ(game.FileBytes().substr(10 * 128), rankingsBefore);
}

TEST(Game, AllClearRecordsStage99AndTheWholeGame) {
  GameTest game;
  game.player.answer = [](int) { return Right(0.5); };
  game.player.rouletteWanted = std::vector<int>(7, 6);  // every roulette a miss
  game.player.watched = {"全ステージクリア達成", "８問正解で合格です", "ジャンル選択", "得点ランキング",
                         "正答率ランキング"};

  EXPECT_EQ(game.Play(), -1);

  EXPECT_EQ(game.player.questions, 128);
  EXPECT_EQ(game.player.roulettes, 7);
  EXPECT_EQ(game.player.screens["全ステージクリア達成"].size(), 1u);
  ASSERT_EQ(game.player.screens["８問正解で合格です"].size(), 1u);
  EXPECT_NE(game.player.screens["８問正解で合格です"][0].find("＜ラストステージ！＞"), std::string::npos);
  EXPECT_GE(game.player.screens["ジャンル選択"].size(), 3u);  // stages 3, 7, 11 at least

  // Both ranking pages, 7 s each, show the game as "クリア".
  for (const char* page : {"得点ランキング", "正答率ランキング"}) {
    ASSERT_EQ(game.player.screens[page].size(), 1u) << page;
    const std::string& screen = game.player.screens[page][0];
    EXPECT_NE(screen.find("テスト"), std::string::npos);
    EXPECT_NE(screen.find("クリア"), std::string::npos);
  }
  EXPECT_NEAR(game.player.times["正答率ランキング"][0] - game.player.times["得点ランキング"][0], 7.0, 0.01);
  EXPECT_NEAR(game.tm.host.now - game.player.times["正答率ランキング"][0], 7.0, 0.01);

  // 128 answers of 10 points, 13 perfect stages of 50, three bonus stages of 255.
  const int32_t score = 128 * 10 + 13 * 50 + 3 * 255;
  std::string record = game.PlayerRecordBytes();
  EXPECT_EQ(Slot16(record, 16), 1);
  EXPECT_EQ(Le32(record, kPlayerTotalScoreAt), score);
  EXPECT_EQ(Le32(record, kPlayerBestScoreAt), score);
  int answered = 0, correct = 0;
  for (int g = 0; g < 8; ++g) {
    answered += Le32(record, kPlayerAnsweredByGenreAt + 4 * g);
    correct += Le32(record, kPlayerCorrectByGenreAt + 4 * g);
  }
  EXPECT_EQ(answered, 128);
  EXPECT_EQ(correct, 128);
  EXPECT_EQ(Le32(record, kPlayerCorrectTimeTotalAt), 128 * 5);
  EXPECT_EQ(Le32(record, kPlayerWrongTimeTotalAt), 0);

  // The same entry heads both rankings.
  for (int entry : {1, 16}) {
    std::string ranking = game.RankingRecordBytes(entry);
    EXPECT_EQ(ranking.substr(0, 16), PlayerName());
    EXPECT_EQ(Le32(ranking, kRankingScoreAt), score);
    EXPECT_EQ(static_cast<uint32_t>(Le32(ranking, kRankingCorrectRateAt)), FloatBits(1.0f));
    EXPECT_EQ(Le16(ranking, kRankingStageReachedAt), 99);
    EXPECT_EQ(ranking.substr(26, 10), "2026-01-01");
    EXPECT_EQ(ranking[38], ':');
    EXPECT_EQ(ranking[41], ':');
    EXPECT_EQ(ranking.substr(44, 2), "  ");
  }
  EXPECT_EQ(game.RankingRecordBytes(2).substr(0, 46), RankingBytes{}.Slot().substr(0, 46));
}

TEST(Game, QuestionsRunningOutEndTheProgramBeforeTheStagesFirstQuestion) {
  std::array<int, 9> counts{};
  counts[1] = 12;  // one stage and a half
  GameTest game(counts);
  const std::string fileBefore = game.FileBytes();

  EXPECT_EQ(game.Play(Stages({{0, 4, 0}, {0, 4, 0}})), 0);

  EXPECT_EQ(game.player.questions, 8);
  EXPECT_NE(game.tm.Screen().find("クイズデータが尽きました。"), std::string::npos);
  EXPECT_EQ(game.FileBytes(), fileBefore);  // nothing recorded
}

}  // namespace
}  // namespace game_test
