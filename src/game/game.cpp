// The game and its stage loop: player choice, stages of the stage table with their pass
// rule and chance effects, and the end of the game.
#include "game/game.h"

#include "console/panels.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "game/game_over.h"
#include "game/question_play.h"
#include "game/roulette.h"
#include "game/stage_clear.h"
#include "game/stage_screens.h"
#include "platform/cp932.h"
#include "players/roster.h"
#include "quiz/deck.h"
#include "sound/music.h"
#include "stats/score_text.h"

// Plays one game from the choice of player to the recorded result. PlayGame shuffles the decks
// once, then takes the stages in table order, drawing each stage's questions from those decks
// while score and answer statistics build up across stages. Chance effects won after one stage
// shape the next and are then reset. The roulette variables live outside PlayGame, so they last
// from game to game until ResetGame clears them.
int16_t rouletteLoaded = 0;
std::array<std::string, 8> rouletteItems{};
std::array<int16_t, 6> rouletteOrder{};

void ResetGame() {
  rouletteLoaded = 0;
  rouletteItems = {};
  rouletteOrder = {};
}

// The same values as the defaults in ChanceEffects; keep the two in step, since a new game and
// each later stage start from these.
void ResetChanceEffects(ChanceEffects& chanceEffects) {
  chanceEffects.pointMultiplier = 1;
  chanceEffects.questionTimeLimit = 10;
  chanceEffects.borderReduction = 0;
  chanceEffects.genreSelectGranted = 0;
  chanceEffects.choiceCount = 5;
}

void ShowScoreAndRate(int32_t score, const AnswerStat& totals) {
  MoveCursor(13, 7);
  PutText(ToFullWidth(FormatScore(score, 6)));
  MoveCursor(15, 9);
  PutText(ToFullWidth(FormatRate(totals.answered, totals.correct)));
}

void PlayGame(std::vector<StageRow>& stages, std::array<GenreRecord, 9>& genres,
              PlayerTable& players, RankingTable& rankings) {
  // The game's arrays and freshly shuffled decks.
  AnswerStats answerStats{};
  QuestionDeck questionDeck;
  RemainingQuestions remainingQuestions{};
  StageQuestions stageQuestions{};
  // Genre 0's count sizes all eight decks, a negative one counting as 0. The extra element makes
  // deckSize itself a valid index: 100 questions give indexes 0 to 100.
  int16_t deckSize = genres[0].questionCount > 0 ? genres[0].questionCount : 0;
  for (int g = 1; g <= 8; ++g) questionDeck.rows[g].assign(deckSize + 1, 0);
  ShuffleDecks(questionDeck, genres, remainingQuestions);

  // The player.
  DrawSubScreen();
  PlayTune(kTunePlayerChoice);
  ShowMessageLine("あなたの名前を選んで下さい。"_sj);
  int16_t chosenPlayer = ChoosePlayer(players);
  // Leaving here records nothing, so the player's games played stay as they were.
  if (chosenPlayer <= 0) {
    WaitTuneEnd();
    return;
  }

  // A fresh game.
  PlayerRecord player = players[chosenPlayer];
  PlayTune(kTuneGameStart);
  int16_t stageNumber = 0;
  int16_t gameFailed = 0;
  int32_t score = 0;
  for (auto& stat : answerStats) stat = AnswerStat{};
  ChanceEffects chanceEffects;
  ResetChanceEffects(chanceEffects);

  // The game screen and the start.
  DrawGameScreen();
  MoveCursor(10, 5);
  SetTextColor(colorYellow);
  PutText(std::string_view(player.name.data(), player.name.size()));
  SetTextColor(colorWhite);
  ShowScoreAndRate(score, answerStats[0]);
  PrintSlowly(34, 7, colorYellow, "ゲームスタート"_sj, 1.5f);
  WaitSeconds(1.5f);
  WaitTuneEnd();

  // The stages, up to the table's upper bound.
  const auto lastStage = static_cast<int16_t>(stages.empty() ? 0 : stages.size() - 1);
  while (stageNumber < lastStage) {
    stageNumber = static_cast<int16_t>(stageNumber + 1);
    const StageRow row = stages[stageNumber];
    auto border = static_cast<int16_t>(row.borderLine - chanceEffects.borderReduction);
    ShowStageIndicator(stageNumber, border);

    // Stays 0 when no genre selection is offered.
    int16_t stageGenre = 0;
    if (row.stageKind == 1 || chanceEffects.genreSelectGranted != 0)
      stageGenre = ChooseGenre(genres, remainingQuestions, 4);
    AnnounceStage(stages, stageNumber, chanceEffects);
    DrawStageQuestions(stageQuestions, questionDeck, genres, remainingQuestions, stageGenre);

    // A bonus stage has no pass check, so it cannot end the game.
    if (row.stageKind == 2) {
      PlayBonusStage(stageQuestions, score, answerStats, chanceEffects);
    } else {
      int16_t stageResult = PlayNormalStage(stageQuestions, score, answerStats, chanceEffects);
      // Reaching the border exactly is a pass: with a border line of 7 and a reduction of 2, a
      // result of 5 passes and 4 fails. The break keeps stageNumber at the failed stage, which
      // picks the closing comment and goes into the record.
      if (row.borderLine - chanceEffects.borderReduction > stageResult) {
        gameFailed = -1;
        break;
      }
      ShowStageClear(stageResult, score);
    }

    // The reset must come before the roulette, or it would wipe out what the roulette has just
    // granted for the next stage.
    ResetChanceEffects(chanceEffects);
    if (row.rouletteAfter != 0) RunChanceRoulette(chanceEffects, score);
  }

  // The end and its record.
  if (gameFailed) {
    ShowGameOver(stageNumber);
  } else {
    // Recorded as the stage reached, which sets a full clear apart from a game lost in the last
    // stage.
    stageNumber = 99;
    ShowAllClear();
  }
  RecordGameResult(players, chosenPlayer, score, stageNumber, answerStats, rankings);
}
