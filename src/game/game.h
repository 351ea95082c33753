// One game, from the choice of player to the recorded result: the game state, the stage
// loop, and the program-run state of the chance roulette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "players/player_file.h"
#include "quiz/quiz_data.h"

// What the chance roulette granted for the coming stage.
struct ChanceEffects {
  int16_t pointMultiplier = 1;
  int16_t questionTimeLimit = 10;   // seconds per question
  int16_t borderReduction = 0;
  int16_t genreSelectGranted = 0;   // non-zero: the genre selection is offered
  int16_t choiceCount = 5;
};

// Answers of one game: element 0 all genres, element g (1..8) genre g.  The times (tenths
// of a second) are kept in element 0 only.
struct AnswerStat {
  int16_t answered = 0;
  int16_t correct = 0;
  float correctTime = 0;
  float wrongTime = 0;
};
using AnswerStats = std::array<AnswerStat, 9>;

void PlayGame(std::vector<StageRow>& stages, std::array<GenreRecord, 9>& genres,
              PlayerTable& players, RankingTable& rankings);
void ResetChanceEffects(ChanceEffects& chanceEffects);
// The score (x 100, row 13) and the correct rate (row 15) in the player panel.
void ShowScoreAndRate(int32_t score, const AnswerStat& totals);

// The roulette's state for the whole run: the item texts once loaded, and the six items
// of the window and the one entering next.
extern int16_t rouletteLoaded;
extern std::array<std::string, 8> rouletteItems;
extern std::array<int16_t, 6> rouletteOrder;

// Program-run state of the game (the roulette's order) back to its start.
void ResetGame();
