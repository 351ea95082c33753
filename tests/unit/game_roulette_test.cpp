// The chance roulette: each outcome reached by the moment of the stop, its effect on the
// next stage only, and the item order kept across games.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace game_test {
namespace {

// The screen column (1-based) at which `text` starts in a line of a kept screen.
int ColumnOf(const std::string& line, const std::string& text) {
  size_t at = line.find(text);
  if (at == std::string::npos) return 0;
  int column = 1;
  for (size_t i = 0; i < at;) {
    auto b = static_cast<uint8_t>(line[i]);
    size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    column += b < 0x80 ? 1 : 2;
    i += length;
  }
  return column;
}

// How many choice rows (12-16) a question's screen shows.
int ChoiceRows(const std::string& screen) {
  int rows = 0;
  for (int row = 12; row <= 16; ++row)
    if (Line(screen, row).find("の") != std::string::npos) ++rows;
  return rows;
}

struct RouletteCase {
  int item;                           // the outcome the stop aims at
  const char* shown;                  // what the roulette says then
  std::function<Answer(int)> answer;  // questions 1-8 stage 1, 9-16 stage 2, 17-24 stage 3
  std::function<void(GameTest&)> check;
};

// Stage 1 cannot fail and is followed by the roulette; stages 2 and 3 need 4 of 8.
const std::vector<StageRow> kStages = Stages({{0, 0, 1}, {0, 4, 0}, {0, 4, 0}});

TEST(Roulette, EachOutcomeFollowsTheItemHighlightedAtTheStop) {
  const int32_t plain = 3 * (80 + 50);  // three perfect stages of 10-point answers
  const RouletteCase cases[] = {
      {0, "得点が倍になります",
       [](int q) { return q == 9 ? Right(9.4) : Right(); },
       [](GameTest& g) {
         EXPECT_EQ(g.player.judgements[8], "○ 200");    // 1 point, doubled
         EXPECT_EQ(g.player.judgements[9], "○2000");
         EXPECT_EQ(g.player.judgements[16], "○1000");  // stage 3 as usual
         EXPECT_EQ(Le32(g.PlayerRecordBytes(), kPlayerTotalScoreAt), 130 + (2 + 7 * 20 + 50) + 130);
       }},
      {1, "ボーダーラインが１つ下がります",
       [](int q) { return q >= 12 && q <= 16 ? Wrong() : Right(); },
       [](GameTest& g) {
         // The stage's own pass mark 4 lowered to 3; the stage after it back to 4.
         ASSERT_EQ(g.player.screens["３問正解で合格です"].size(), 1u);
         EXPECT_EQ(ColumnOf(Line(g.player.screens["３問正解で合格です"][0], 6), "▼"), 9);  // square 3
         ASSERT_EQ(g.player.screens["４問正解で合格です"].size(), 1u);
         EXPECT_EQ(ColumnOf(Line(g.player.screens["４問正解で合格です"][0], 6), "▼"), 11);
         EXPECT_EQ(Le16(g.RankingRecordBytes(1), kRankingStageReachedAt), 99);  // stage 2 passed with 3
       }},
      {2, "制限時間が倍になります",
       [](int q) { return q == 9 ? Right(3.9) : q == 10 || q == 17 ? TimeOut() : Right(); },
       [](GameTest& g) {
         EXPECT_EQ(g.player.judgements[8], "○ 900");  // 3.9 s of 20: 9 points
         std::string record = g.PlayerRecordBytes();
         EXPECT_EQ(Le32(record, kPlayerWrongTimeTotalAt), 200 + 100);       // 20 s, then 10 s again
         EXPECT_EQ(Le32(record, kPlayerCorrectTimeTotalAt), 8 * 5 + 39 + 6 * 5 + 7 * 5);
       }},
      {3, "ジャンルが選択できます", [](int) { return Right(); },
       [](GameTest& g) {
         ASSERT_EQ(g.player.screens["ジャンルを選んで下さい"].size(), 1u);
         EXPECT_EQ(g.player.genreSelections, 1);
         // Every question of stage 2 comes from the genre of its first one.
         const std::string& first = g.player.questionScreens[8];
         size_t at = first.find("ジャンル");
         ASSERT_NE(at, std::string::npos);
         std::string genre = first.substr(at, std::string("ジャンル１の第").size());
         for (int q = 10; q <= 16; ++q)
           EXPECT_NE(g.player.questionScreens[q - 1].find(genre), std::string::npos) << q;
       }},
      {4, "ボーナスポイント１００００点です", [](int) { return Right(); },
       [&](GameTest& g) { EXPECT_EQ(Le32(g.PlayerRecordBytes(), kPlayerTotalScoreAt), plain + 100); }},
      {5, "選択肢が４つになります", [](int) { return Right(); },
       [](GameTest& g) {
         EXPECT_EQ(ChoiceRows(g.player.questionScreens[8]), 4);
         EXPECT_EQ(ChoiceRows(g.player.questionScreens[16]), 5);
       }},
      {6, "はずれです・・・残念でしたね", [](int) { return Right(); },
       [&](GameTest& g) {
         EXPECT_EQ(ChoiceRows(g.player.questionScreens[8]), 5);
         EXPECT_EQ(Le32(g.PlayerRecordBytes(), kPlayerTotalScoreAt), plain);
       }},
      {7, "選択肢が３つになります", [](int) { return Right(); },
       [&](GameTest& g) {
         for (int q = 9; q <= 16; ++q) EXPECT_EQ(ChoiceRows(g.player.questionScreens[q - 1]), 3) << q;
         EXPECT_EQ(ChoiceRows(g.player.questionScreens[16]), 5);
         EXPECT_EQ(Le32(g.PlayerRecordBytes(), kPlayerTotalScoreAt), plain);  // the right one is always shown
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.item));
    GameTest game;
    game.player.answer = c.answer;
    game.player.rouletteWanted = {c.item};
    game.player.watched = {c.shown, "３問正解で合格です", "４問正解で合格です", "ジャンルを選んで下さい"};
    EXPECT_EQ(game.Play(kStages), -1);
    EXPECT_EQ(game.player.roulettes, 1);
    EXPECT_EQ(game.player.screens[c.shown].size(), 1u);
    EXPECT_EQ(game.player.questions, 24);
    c.check(game);
  }
}

TEST(Roulette, OrderContinuesAcrossGames) {
  GameTest game;
  game.player.rouletteWanted = {-1, -1};
  const auto stages = Stages({{0, 0, 1}});
  EXPECT_EQ(game.tm.Run([&] {
    game.StartUp();
    auto copy = stages;
    PlayGame(copy, genreTable, playerTable, rankingTable);
    PlayGame(copy, genreTable, playerTable, rankingTable);
  }), -1);

  ASSERT_EQ(game.player.roulettes, 2);
  // The first roulette of the run shows items 1 to 5 after its first tick.
  std::vector<std::string> first;
  for (int i = 1; i <= 5; ++i) first.push_back(rouletteItems[i]);
  EXPECT_EQ(game.player.rouletteFirstWindows[0], first);
  // The second, in a new game, moves on one item from where the first one stopped.
  std::vector<std::string> next;
  for (const std::string& item : game.player.rouletteLastWindows[0]) {
    int index = 0;
    while (index < 8 && rouletteItems[index] != item) ++index;
    ASSERT_LT(index, 8);
    next.push_back(rouletteItems[(index + 1) % 8]);
  }
  EXPECT_EQ(game.player.rouletteFirstWindows[1], next);
}

}  // namespace
}  // namespace game_test
