// Result recording: where a game enters the two rankings, as the player data file keeps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.h"

namespace game_test {
namespace {

RankingBytes Entry(const char* name, int32_t score, float rate) {
  RankingBytes e;
  e.name = players_test::NameField(Sj(name));
  e.score = score;
  e.rateBits = FloatBits(rate);
  e.stage = 5;
  e.dateTime = "2025-12-3110:00:00  ";
  return e;
}

struct RankingCase {
  const char* what;
  std::vector<int32_t> scores;  // the score ranking before the game, best first
  std::vector<float> rates;     // the correct-rate ranking before the game
  int scorePlace;               // where the game enters, 0: not at all
  int ratePlace;
};

// The game scores 130 (8 right answers of 10 points and the perfect bonus) with a rate of 1.
TEST(Ranking, GamesEnterBelowEqualEntriesAtTheFirstStrictlyLowerOne) {
  const RankingCase cases[] = {
      {"empty rankings", {}, {}, 1, 1},
      {"below equal entries", {200, 130, 130, 50}, {1.0f, 1.0f, 0.5f}, 4, 3},
      {"equal entries down to place 15", std::vector<int32_t>(15, 130), std::vector<float>(15, 1.0f), 0, 0},
      {"below a full ranking", std::vector<int32_t>(15, 131), std::vector<float>(15, 1.0f), 0, 0},
      {"above the last of a full ranking", {300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 129},
       {}, 15, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameTest game;
    std::vector<RankingBytes> before(30);
    for (size_t i = 0; i < c.scores.size(); ++i) before[i] = Entry("まえ", c.scores[i], 0.25f);
    for (size_t i = 0; i < c.rates.size(); ++i) before[15 + i] = Entry("まえ", 7, c.rates[i]);
    WriteBytes(game.dir + "/KORVA.PLD", PlayerFileBytes(PlayerBytes{PlayerName()}, before));
    game.player.watched = {"得点ランキング", "正答率ランキング"};

    EXPECT_EQ(game.Play(Stages({{0, 0, 0}})), -1);

    std::string file = game.FileBytes();
    for (int base : {0, 15}) {
      int place = base == 0 ? c.scorePlace : c.ratePlace;
      std::vector<std::string> expected;
      for (int i = 0; i < 15; ++i) expected.push_back(before[base + i].Slot().substr(0, 46));
      if (place > 0) {
        expected.insert(expected.begin() + (place - 1), std::string());
        expected.pop_back();
      }
      for (int k = 1; k <= 15; ++k) {
        std::string entry = Record(file, 10 + base + k).substr(0, 46);
        if (k == place) {
          EXPECT_EQ(entry.substr(0, 16), PlayerName()) << base << " " << k;
          EXPECT_EQ(Le32(entry, kRankingScoreAt), 130);
          EXPECT_EQ(static_cast<uint32_t>(Le32(entry, kRankingCorrectRateAt)), FloatBits(1.0f));
        } else {
          EXPECT_EQ(entry, expected[k - 1]) << base << " " << k;
        }
      }
    }
    // A page for each ranking entered, in order.
    EXPECT_EQ(game.player.screens["得点ランキング"].size(), c.scorePlace ? 1u : 0u);
    EXPECT_EQ(game.player.screens["正答率ランキング"].size(), c.ratePlace ? 1u : 0u);
  }
}

}  // namespace
}  // namespace game_test
