// Fuzz target: any bytes as the player data file.
//
// The bytes are decoded as an image and written back (the image is always the full 40
// records, starts with the file's bytes, and encoding the decoded tables gives it again).
// Then the program itself reads them from a file, shows both ranking pages, the player list
// and every registered player's personal figures, and saves the players: the saved file
// holds exactly the image, followed by any bytes the file had past its 40 records.
//
// Seed corpus (fuzz/corpus/player_file/): player data files the program wrote in korva-sim
// sessions; see docs/reliability.md.
// Run: player_file_fuzz -max_len=6000 fuzz/corpus/player_file
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "foundation/globals.h"
#include "frame/main_program.h"
#include "fuzz_support.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "players/player_file.h"
#include "players/roster.h"
#include "stats/personal_data.h"
#include "stats/rankings.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The images's own round trip, without files.
void CheckImage(std::string_view bytes, const std::string& image) {
  Require(image.size() == static_cast<size_t>(kPlayerFileBytes), "image size");
  size_t kept = std::min(bytes.size(), image.size());
  Require(image.compare(0, kept, bytes.substr(0, kept)) == 0, "image starts with the file");
  static PlayerTable players;
  static RankingTable rankings;
  DecodePlayers(image, players);
  DecodeRankings(image, rankings);
  std::string again = image;
  for (int16_t i = 1; i <= kPlayerSlots; ++i) {
    EncodePlayerRecord(players[i], i, again);
    for (int16_t g = 0; g <= 9; ++g) (void)GetGenreAnswered(players[i], g), (void)GetGenreCorrect(players[i], g);
  }
  for (int16_t i = 1; i <= kRankingEntries; ++i) EncodeRankingEntry(rankings[i], i, again);
  Require(again == image, "encoding the decoded tables gives the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host(0.1);  // Enter every tenth of a second
  static platform::Machine machine(host);
  static const ScratchDirectory directory;
  static const std::string path = directory.path + "/KORVA.PLD";

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string image = PlayerFileImage(bytes);
  CheckImage(bytes, image);

  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  platform::SetMachine(&machine);
  ResetProgram();
  playerFilePath = path;
  try {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
    ShowRankingPage(rankingTable, 0, 1);
    ShowRankingPage(rankingTable, 15, 15);
    int16_t registered = ListPlayers(playerTable);
    Require(registered >= 0 && registered <= kPlayerSlots, "players listed");
    for (int16_t k = 1; k <= kPlayerSlots; ++k)
      if (playerTable[k].name[0] != '\0') ShowPlayerFigures(playerTable[k]);
    Require(SavePlayers(playerTable) == -1, "the save works");
  } catch (const platform::ProgramExit&) {
    Require(false, "the program ended on a player data file that is there");
  }
  std::string saved = ReadAll(path);
  std::string expected = image;
  if (bytes.size() > expected.size()) expected.append(bytes.substr(expected.size()));
  Require(saved == expected, "the save writes back what was read");
  ResetPlayerFile();
  return 0;
}
