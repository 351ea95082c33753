// The main routine: start-up in its order, then the main menu loop.
#include "frame/main_program.h"

#include "console/panels.h"
#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "frame/locate.h"
#include "frame/options.h"
#include "frame/title.h"
#include "game/game.h"
#include "platform/cp932.h"
#include "platform/machine.h"
#include "players/player_file.h"
#include "players/roster.h"
#include "quiz/deck.h"
#include "quiz/quiz_data.h"
#include "sound/music.h"
#include "stats/personal_data.h"
#include "stats/rankings.h"

namespace {

// The stage table as program data: the count, then per stage kind, border line and
// whether the roulette follows.
constexpr int16_t kStageData[] = {
    16,                                                  //
    0, 4, 1, 0, 4, 0, 1, 4, 0, 2, 0, 1, 0, 5, 1, 0, 5, 0, 1, 5, 0, 2, 0, 1,  //
    0, 6, 1, 0, 6, 0, 1, 6, 0, 2, 0, 1, 0, 7, 1, 0, 7, 0, 1, 7, 0, 0, 8, 0,
};

}  // namespace

void LoadStageTable() {
  const int16_t* data = kStageData;
  stageCount = *data++;
  stageTable.assign(stageCount + 1, StageRow{});
  for (int16_t i = 1; i <= stageCount; ++i) {
    stageTable[i].stageKind = *data++;
    stageTable[i].borderLine = *data++;
    stageTable[i].rouletteAfter = *data++;
  }
}

void ResetProgram() {
  ResetGlobals();
  ResetConsole();
  ResetSelector();
  ResetOptions();
  ResetMusic();
  ResetQuizData();
  ResetPlayerFile();
  ResetGame();
}

void KorvaMain(const std::string& commandTail) {
  SetCommandTail(commandTail);

  // The global tables exist from here on (they are statics).  The screen first.
  InitGraphics();
  SetTextRows(25);
  ClearScreen();
  SetCursorVisible(-1);

  // The banner stays while the start-up steps run.
  MoveCursor(1, 1);
  PutText("KORVA version ");
  PutText("1.12");
  PutLine(" by Ｍ堂"_sj);
  PutLine("Now working...");

  ReadOptions();
  LocateQuizFile();             // the quiz data file, and so the player data file's path
  LoadPlayers(playerTable);
  LoadRankings(rankingTable);
  WaitSeconds(0);               // calibrates the waits
  SeedRandom();                 // from the time of day
  LoadGenreTable();
  LoadStageTable();
  SetCursorVisible(0);
  PlayTune(kTuneOpening);

  while (true) {                // the main menu
    ShowTitleScreen();
    int16_t choice = SelectFromList(29, 13, 6);
    switch (choice) {
      case 1:
        PlayGame(stageTable, genreTable, playerTable, rankingTable);
        break;
      case 2:
        ShowRankings(rankingTable);
        break;
      case 3:
        ShowPersonalData(playerTable, genreTable);
        break;
      case 4:
        RegisterPlayer(playerTable);
        break;
      case 5:
        DeletePlayer(playerTable);
        break;
      case 6:
        ClearScreen();
        EndProgram();
      default:
        break;
    }
  }
}
