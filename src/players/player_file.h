// The player data file: ten player records and thirty ranking entries.
//
// Forty record slots of 128 bytes: records 1-10 hold one PlayerRecord each (bytes 0-97),
// records 11-40 one RankingEntry each (bytes 0-45).  Integers little-endian, correctRate an
// IEEE single.  The file is found by its DOS name (case-insensitive) at playerFilePath, and
// every write replaces it whole and atomically under the player data lock held for the run
// (docs/player-file.md).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct PlayerRecord {
  std::array<char, 16> name{};          // empty slot: 0x00 followed by 15 blanks
  int16_t gamesPlayed = 0;
  int32_t totalScore = 0;               // units of 100 points
  int32_t bestScore = 0;
  std::array<uint8_t, 32> answeredByGenre{};  // 8 little-endian 32-bit slots
  std::array<uint8_t, 32> correctByGenre{};
  int32_t correctTimeTotal = 0;         // tenths of a second
  int32_t wrongTimeTotal = 0;
};

struct RankingEntry {
  std::array<char, 16> name{};
  int32_t score = 0;
  float correctRate = 0;                // 0 .. 1
  int16_t stageReached = 0;             // 1..16, 99 after the all-clear
  std::array<char, 20> dateTime{};      // "YYYY-MM-DDHH:MM:SS  "; zero bytes when empty
};

using PlayerTable = std::array<PlayerRecord, 11>;   // 1..10; element 0 unused
using RankingTable = std::array<RankingEntry, 31>;  // 1..30; element 0 unused
extern PlayerTable playerTable;
extern RankingTable rankingTable;

// Where each field of a player record and of a ranking entry starts in its record slot.
enum PlayerRecordOffset : int {
  kPlayerNameAt = 0,
  kPlayerGamesPlayedAt = 16,
  kPlayerTotalScoreAt = 18,
  kPlayerBestScoreAt = 22,
  kPlayerAnsweredByGenreAt = 26,
  kPlayerCorrectByGenreAt = 58,
  kPlayerCorrectTimeTotalAt = 90,
  kPlayerWrongTimeTotalAt = 94,
};
enum RankingEntryOffset : int {
  kRankingNameAt = 0,
  kRankingScoreAt = 16,
  kRankingCorrectRateAt = 20,
  kRankingStageReachedAt = 24,
  kRankingDateTimeAt = 26,
};

constexpr int kRecordLength = 128;
constexpr int kPlayerRecordBytes = 98;
constexpr int kRankingEntryBytes = 46;
constexpr int kPlayerSlots = 10;
constexpr int kRankingEntries = 30;
constexpr int kPlayerFileRecords = kPlayerSlots + kRankingEntries;
constexpr int kPlayerFileBytes = kPlayerFileRecords * kRecordLength;  // 5120

// Makes sure the file exists: when it is missing, asks whether to create it ("N" ends the
// program with FatalError 4).  Asked again at every call, so a file removed while the
// program runs is noticed at the next save.  The first call takes the player data lock;
// when another copy of the program holds it, says so and ends the program.  Returns -1 when
// the file is there, 0 when it was missing and could not be created (the reason shown).
int16_t OpenPlayerFile();
// Writes a new file of 10 empty player records and 30 empty ranking entries.  -1 on
// success; 0 on failure, with the reason shown on the next line.  A file already at the
// path (one that a failed look-up took for missing) is kept as it is: -1.
int16_t CreatePlayerFile();

// Records 1-10 / 11-40 into the table.  A file that cannot be read ends the program (with
// its reason on one line) rather than letting later saves overwrite what it holds.
void LoadPlayers(PlayerTable& players);
void LoadRankings(RankingTable& rankings);
// Records 1-10 from the table; the ranking records stay as they are in the file.  -1 on
// success; 0 on failure, shown on the sub-screen's message line (the table is kept).
int16_t SavePlayers(PlayerTable& players);
// The end of a game: `player` as record `slot` (1-10) and all thirty ranking entries.  -1 on
// success; 0 on failure, shown on the screen's last row for 2 seconds.
int16_t SaveGameResult(const PlayerRecord& player, int16_t slot, const RankingTable& rankings);
// Once a save has failed, the next one of either kind also writes every other record of
// playerTable and rankingTable, so that the file holds the tables again.  So does a save
// that found the file gone and created it anew.

void ClearPlayerRecord(PlayerRecord& record);
// Per-genre slots 1-8: read as the low 16 bits, signed; written as the 32-bit value.
// A genre outside 1-8 reads 0 and writes nothing.
int16_t GetGenreAnswered(const PlayerRecord& record, int16_t genre);
int16_t GetGenreCorrect(const PlayerRecord& record, int16_t genre);
void SetGenreAnswered(PlayerRecord& record, int16_t genre, int32_t value);
void SetGenreCorrect(PlayerRecord& record, int16_t genre, int32_t value);

// ---- The file's bytes ------------------------------------------------------------------
// The 5120 bytes of a new file.
std::string EmptyPlayerFileImage();
// The file's bytes (any length) as the full image: missing records (or the missing end of a
// record) read as the new file's bytes; bytes past the 40 records are left out.
std::string PlayerFileImage(std::string_view fileBytes);
// Tables from an image of at least kPlayerFileBytes bytes.
void DecodePlayers(std::string_view image, PlayerTable& players);
void DecodeRankings(std::string_view image, RankingTable& rankings);
// Record `slot` (1-10) / entry `entry` (1-30) into the image; the bytes behind the used ones
// in the record slot are kept.
void EncodePlayerRecord(const PlayerRecord& record, int16_t slot, std::string& image);
void EncodeRankingEntry(const RankingEntry& entry, int16_t index, std::string& image);

// Releases the lock and empties the tables (program restarted in-process).
void ResetPlayerFile();
