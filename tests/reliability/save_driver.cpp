// korva-save-driver: saves the player data file again and again through the program's own
// save procedures, so that a test can kill it at any moment of a save.
//
//   korva-save-driver DIR init             a new file holding state A (the kill trials' start)
//   korva-save-driver DIR KIND STATE       one save of STATE (a or b); KIND is
//                                          game     the end of a game: player 1 and the rankings
//                                          players  a registration: players 1-10
//   korva-save-driver DIR KIND loop [N]    saves b, a, b, a ... N times (0 or none: forever),
//                                          beginning with the state the file does not hold
//
// The data file is DIR/KORVA.PLD.  Starting from the file of `init`, the saves of one kind
// only ever toggle the file between two images, so after a kill at any moment the file must
// be byte for byte one of them.  A line on standard error says what happened (saved,
// save-failed, ended, waited), followed by the screen unless saved.  Exit status 0 when
// every save reported success; 1 otherwise; 2 for a bad command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "frame/main_program.h"
#include "frontend/headless/headless_host.h"
#include "platform/cp932.h"
#include "platform/frontend_face.h"
#include "players/player_file.h"

namespace {

void SetName(PlayerRecord& record, const char* utf8) {
  std::string name = platform::Utf8ToCp932(utf8);
  name.resize(16, ' ');
  for (size_t i = 0; i < 16; ++i) record.name[i] = name[i];
}

// Two distinguishable states of the players and the rankings.
struct State {
  PlayerTable players;
  RankingTable rankings;
};

State MakeState(bool b) {
  State s;
  for (PlayerRecord& r : s.players) ClearPlayerRecord(r);
  PlayerRecord& first = s.players[1];
  SetName(first, "ありす");
  first.gamesPlayed = b ? 8 : 7;
  first.totalScore = b ? 4321 : 3210;
  first.bestScore = b ? 901 : 900;
  for (int16_t g = 1; g <= 8; ++g) {
    SetGenreAnswered(first, g, (b ? 30 : 20) + g);
    SetGenreCorrect(first, g, (b ? 20 : 10) + g);
  }
  first.correctTimeTotal = b ? 6543 : 5432;
  first.wrongTimeTotal = b ? 2109 : 1098;
  PlayerRecord& second = s.players[2];
  SetName(second, "ぼぶ");
  second.gamesPlayed = 3;
  second.totalScore = 300;
  second.bestScore = 150;
  for (int16_t g = 1; g <= 8; ++g) {
    SetGenreAnswered(second, g, 4);
    SetGenreCorrect(second, g, 2);
  }
  if (b) SetName(s.players[3], "きゃろる");  // a registration: the players' save differs too

  for (int16_t i = 1; i <= 30; ++i) {
    RankingEntry& e = s.rankings[i];
    e = RankingEntry{};
    e.name.fill(' ');
    e.name[0] = '\0';
  }
  const int entries = b ? 15 : 9;  // b fills a whole score ranking
  for (int16_t i = 1; i <= entries; ++i) {
    RankingEntry& score = s.rankings[i];
    score.name = (i % 2 ? s.players[1] : s.players[2]).name;
    score.score = (b ? 2000 : 1000) - 10 * i;
    score.correctRate = 0.9f - 0.01f * static_cast<float>(i);
    score.stageReached = static_cast<int16_t>(b && i == 1 ? 99 : 1 + i % 16);
    std::string when = "2026-01-" + std::string(b ? "02" : "01") + "12:00:" + (i < 10 ? "0" : "") +
                       std::to_string(i) + "  ";
    for (size_t k = 0; k < 20; ++k) score.dateTime[k] = when[k];
    RankingEntry& rate = s.rankings[15 + i];
    rate = score;
    rate.correctRate = (b ? 1.0f : 0.95f) - 0.02f * static_cast<float>(i);
  }
  return s;
}

bool Save(const std::string& kind, bool b) {
  State s = MakeState(b);
  if (kind == "game") return SaveGameResult(s.players[1], 1, s.rankings) != 0;
  playerTable = s.players;
  return SavePlayers(playerTable) != 0;
}

// The screen, where a failed save says why (the last text row after a game, the message
// line of the player screens).
void ReportScreen() {
  std::string screen = platform::FrontEndFace(platform::TheMachine()).ScreenText();
  std::fprintf(stderr, "--- screen ---\n%s", screen.c_str());
}

int Usage() {
  std::fprintf(stderr,
               "usage: korva-save-driver DIR init\n"
               "       korva-save-driver DIR game|players a|b\n"
               "       korva-save-driver DIR game|players loop [COUNT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string dir = argv[1];
  const std::string kind = argv[2];
  if (kind != "init" && kind != "game" && kind != "players") return Usage();
  if (kind != "init" && argc < 4) return Usage();
  const std::string what = kind == "init" ? "" : argv[3];
  if (kind != "init" && what != "a" && what != "b" && what != "loop") return Usage();
  long count = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 0;

  headless::HeadlessHost host(platform::WallClock{}, false);
  host.maxTime = 600;  // virtual seconds: a wait for a key that never comes ends the run
  platform::Machine machine(host);
  platform::SetMachine(&machine);
  ResetProgram();
  loopRate = 1000000;
  // As the quiz data file stores the name: 12 bytes with trailing blanks.
  playerFilePath = dir + "/KORVA.PLD   ";

  // What happened, for the test to judge against the file: saved, save-failed (the save
  // reported a failure on the screen), ended (the program ended itself, as on a file it
  // cannot read), waited (it asked a question nobody answers here).
  const char* outcome = "saved";
  try {
    if (kind == "init") {
      // Never asks: a new file, then state A in it.
      ::unlink((dir + "/KORVA.PLD").c_str());
      if (!CreatePlayerFile() || !Save("players", false) || !Save("game", false)) outcome = "save-failed";
    } else {
      LoadPlayers(playerTable);  // takes the lock, as the program does at start-up
      if (what != "loop") {
        if (!Save(kind, what == "b")) outcome = "save-failed";
      } else {
        bool b = playerTable[1].gamesPlayed != 8;  // the file holds a: begin with b
        for (long i = 0; count <= 0 || i < count; ++i, b = !b) {
          if (!Save(kind, b)) {
            outcome = "save-failed";
            break;
          }
        }
      }
    }
  } catch (const platform::ProgramExit&) {
    outcome = "ended";
  } catch (const headless::Stop&) {
    outcome = "waited";
  }
  std::fprintf(stderr, "korva-save-driver: %s\n", outcome);
  int status = std::strcmp(outcome, "saved") == 0 ? 0 : 1;
  if (status != 0) ReportScreen();
  platform::SetMachine(nullptr);
  return status;
}
