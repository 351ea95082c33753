// The player data file: its records, the question when it is missing, and its safe saves.
#include "players/player_file.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "console/panels.h"
#include "foundation/console.h"
#include "foundation/fatal_error.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "platform/dosfs.h"
#include "platform/host_paths.h"
#include "platform/little_endian.h"
#include "platform/machine.h"
#include "platform/safe_file.h"

PlayerTable playerTable;
RankingTable rankingTable;

namespace {

// The player data lock: taken at the first OpenPlayerFile, held for the rest of the run.
enum class LockState { kNotTried, kHeld, kUnavailable };
LockState lockState = LockState::kNotTried;
platform::FileLock playerDataLock;
// Why the last CreatePlayerFile failed, for the save that needed the file.
int createError = 0;
// A save failed since the last one that worked: the tables hold changes the file lacks, in
// records that the next save alone would not write (a deletion moves every player after the
// one deleted; a game changes the rankings).  The next save then writes every record.
bool saveOwed = false;
// Set when CreatePlayerFile wrote a new file: one made while the tables are in memory holds
// none of their records yet, so the save that needed it writes every record.
bool fileCreated = false;

// ---- Little-endian fields ----------------------------------------------------------------

int16_t GetInt16(std::string_view image, size_t at) {
  return static_cast<int16_t>(platform::GetLe16(image.data() + at));
}
uint32_t GetUint32(std::string_view image, size_t at) { return platform::GetLe32(image.data() + at); }
void PutInt16(std::string& image, size_t at, int16_t value) {
  platform::PutLe16(image.data() + at, static_cast<uint16_t>(value));
}
void PutUint32(std::string& image, size_t at, uint32_t v) { platform::PutLe32(image.data() + at, v); }

template <size_t N, typename T>
void GetBytes(std::string_view image, size_t at, std::array<T, N>& field) {
  for (size_t i = 0; i < N; ++i) field[i] = static_cast<T>(image[at + i]);
}

template <size_t N, typename T>
void PutBytes(std::string& image, size_t at, const std::array<T, N>& field) {
  for (size_t i = 0; i < N; ++i) image[at + i] = static_cast<char>(field[i]);
}

size_t PlayerOffset(int16_t slot) { return static_cast<size_t>(slot - 1) * kRecordLength; }
size_t RankingOffset(int16_t entry) { return static_cast<size_t>(entry + kPlayerSlots - 1) * kRecordLength; }

std::array<char, 16> EmptyName() {
  std::array<char, 16> name;
  name.fill(' ');
  name[0] = '\0';
  return name;
}

RankingEntry EmptyRankingEntry() {
  RankingEntry entry;
  entry.name = EmptyName();
  return entry;
}

// ---- Genre slots ---------------------------------------------------------------------------

int16_t GetGenreSlot(const std::array<uint8_t, 32>& field, int16_t genre) {
  if (genre < 1 || genre > 8) return 0;
  size_t at = 4 * static_cast<size_t>(genre - 1);
  return static_cast<int16_t>(platform::GetLe16(field.data() + at));
}

void SetGenreSlot(std::array<uint8_t, 32>& field, int16_t genre, int32_t value) {
  if (genre < 1 || genre > 8) return;
  size_t at = 4 * static_cast<size_t>(genre - 1);
  platform::PutLe32(field.data() + at, static_cast<uint32_t>(value));
}

// ---- Messages ------------------------------------------------------------------------------

// One line, at most 16 full-width characters, so that it fits the message line.  The reason
// is told apart only for the failures a player can mend: a full disk, a file size limit, a
// protected disk.
std::string FileErrorText(int error, const char* verbUtf8) {
  const char* reason = "ファイルエラー";
  if (error == ENOSPC || error == EDQUOT) reason = "ディスクが一杯";
  else if (error == EFBIG) reason = "サイズ制限";
  else if (error == ELOOP) reason = "他人のリンク";  // refused in a shared directory
  else if (error == EROFS || error == EACCES || error == EPERM) reason = "書き込み禁止";
  return platform::Utf8ToCp932(std::string(reason) + "で" + verbUtf8);
}

std::string ReadErrorText() { return "ファイルエラーで保存できません。"_sj; }

std::string SaveResultText(const platform::ReplaceResult& result) {
  // The new content is in place but the directory's fsync failed: it may not survive a crash.
  if (result.replaced) return "保存を確認できませんでした。"_sj;
  return FileErrorText(result.error, "保存できません。");
}

// The last text row: for the screens without a message line.
void ShowOnLastRow(std::string_view text) {
  auto rows = static_cast<int16_t>(platform::TheMachine().textRows());
  MoveCursor(rows, 1);
  PutBlanks(80);
  auto width = static_cast<int16_t>(text.size() < 80 ? text.size() : 80);
  MoveCursor(rows, static_cast<int16_t>(1 + (80 - width) / 2));
  PutText(text);
}

// ---- Where the file is ---------------------------------------------------------------------

// The DOS name as the program holds it: up to its first byte 0, trailing blanks dropped.
std::string TrimmedDosPath() {
  std::string path = playerFilePath.substr(0, playerFilePath.find('\0'));
  while (!path.empty() && path.back() == ' ') path.pop_back();
  return path;
}

// Host path of the player data file: the existing entry, or where a new file goes.
std::optional<std::string> PlayerFileHostPath() { return platform::HostPathForNewFile(playerFilePath); }

// The lock file beside the data file: its name in capitals + ".LCK", so that copies given
// the name in different letter cases meet at the same lock.
std::string LockFileDosPath() {
  std::string path = TrimmedDosPath();
  for (size_t i = 0; i < path.size(); ++i) {
    auto b = static_cast<uint8_t>(path[i]);
    if (platform::IsLeadByte(b) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (b >= 'a' && b <= 'z') path[i] = static_cast<char>(b - 'a' + 'A');
  }
  return path + ".LCK";
}

std::string HostDirectoryOf(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Takes the player data lock once per run.  Another copy holding it ends this one.  When no
// lock can be had at all (the directory can be neither written nor opened), the run goes on
// without one: the data file cannot be replaced there either.
void HoldPlayerDataLock() {
  if (lockState != LockState::kNotTried) return;
  lockState = LockState::kUnavailable;
  std::optional<std::string> lockPath = platform::HostPathForNewFile(LockFileDosPath());
  if (!lockPath) return;
  int error = 0;
  platform::LockOutcome outcome = platform::AcquireLock(*lockPath, playerDataLock, error);
  // Another user's link in place of the lock file in a shared directory is not followed:
  // said, and the directory is locked instead, as every copy then does.
  if (outcome == platform::LockOutcome::kFailed && error == ELOOP)
    PutLine("ロックファイルが他人のリンクなので使いません。"_sj);
  if (outcome == platform::LockOutcome::kFailed)  // read-only directory: lock the directory
    outcome = platform::AcquireLock(HostDirectoryOf(*lockPath), playerDataLock, error);
  if (outcome == platform::LockOutcome::kBusy) {
    PutLine("プレーヤーデータファイルは使用中です。"_sj);
    Beep();
    EndProgram();
  }
  if (outcome == platform::LockOutcome::kLocked) lockState = LockState::kHeld;
}

// The file's current bytes as a full image.  0 or the errno value of the failed read.
int ReadPlayerFileImage(std::string& image) {
  image.clear();
  std::optional<std::string> path = PlayerFileHostPath();
  if (!path) return ENOENT;
  std::string bytes;
  int error = platform::ReadFileHead(*path, kPlayerFileBytes, bytes);
  if (error != 0) return error;
  image = PlayerFileImage(bytes);
  return 0;
}

// Reads the file, lets `change` write its records into the image and replaces the file.
// After a failed save every record of the tables goes in first.  Shows a failure with `show`.
template <typename Change, typename Show>
int16_t SaveRecords(Change change, Show show) {
  bool owed = saveOwed;
  saveOwed = true;  // until this save has worked
  fileCreated = false;
  if (!OpenPlayerFile()) {
    show(FileErrorText(createError, "保存できません。"));
    return 0;
  }
  if (fileCreated) owed = true;  // the file was removed meanwhile and made anew: it is empty
  std::string image;
  if (int error = ReadPlayerFileImage(image); error != 0) {
    show(error == ELOOP ? FileErrorText(error, "保存できません。") : ReadErrorText());
    return 0;
  }
  if (owed) {
    for (int16_t i = 1; i <= kPlayerSlots; ++i) EncodePlayerRecord(playerTable[i], i, image);
    for (int16_t i = 1; i <= kRankingEntries; ++i) EncodeRankingEntry(rankingTable[i], i, image);
  }
  change(image);
  std::optional<std::string> path = PlayerFileHostPath();
  platform::ReplaceResult result;
  if (path) {
    result = platform::ReplaceFile(*path, image, true);
  } else {
    result.error = ENOENT;
  }
  if (result.error != 0) {
    show(SaveResultText(result));
    return 0;
  }
  saveOwed = false;
  return -1;
}

}  // namespace

// ---- The file's bytes ------------------------------------------------------------------------

std::string EmptyPlayerFileImage() {
  std::string image(kPlayerFileBytes, '\0');
  PlayerRecord empty;
  ClearPlayerRecord(empty);
  for (int16_t i = 1; i <= kPlayerSlots; ++i) EncodePlayerRecord(empty, i, image);
  RankingEntry emptyEntry = EmptyRankingEntry();
  for (int16_t i = 1; i <= kRankingEntries; ++i) EncodeRankingEntry(emptyEntry, i, image);
  return image;
}

std::string PlayerFileImage(std::string_view fileBytes) {
  std::string image = EmptyPlayerFileImage();
  size_t n = fileBytes.size() < image.size() ? fileBytes.size() : image.size();
  std::memcpy(image.data(), fileBytes.data(), n);
  return image;
}

void DecodePlayers(std::string_view image, PlayerTable& players) {
  if (image.size() < static_cast<size_t>(kPlayerFileBytes)) return;
  for (int16_t i = 1; i <= kPlayerSlots; ++i) {
    size_t at = PlayerOffset(i);
    PlayerRecord& r = players[i];
    GetBytes(image, at + kPlayerNameAt, r.name);
    r.gamesPlayed = GetInt16(image, at + kPlayerGamesPlayedAt);
    r.totalScore = static_cast<int32_t>(GetUint32(image, at + kPlayerTotalScoreAt));
    r.bestScore = static_cast<int32_t>(GetUint32(image, at + kPlayerBestScoreAt));
    GetBytes(image, at + kPlayerAnsweredByGenreAt, r.answeredByGenre);
    GetBytes(image, at + kPlayerCorrectByGenreAt, r.correctByGenre);
    r.correctTimeTotal = static_cast<int32_t>(GetUint32(image, at + kPlayerCorrectTimeTotalAt));
    r.wrongTimeTotal = static_cast<int32_t>(GetUint32(image, at + kPlayerWrongTimeTotalAt));
  }
}

void DecodeRankings(std::string_view image, RankingTable& rankings) {
  if (image.size() < static_cast<size_t>(kPlayerFileBytes)) return;
  for (int16_t i = 1; i <= kRankingEntries; ++i) {
    size_t at = RankingOffset(i);
    RankingEntry& e = rankings[i];
    GetBytes(image, at + kRankingNameAt, e.name);
    e.score = static_cast<int32_t>(GetUint32(image, at + kRankingScoreAt));
    const uint32_t rateBits = GetUint32(image, at + kRankingCorrectRateAt);
    std::memcpy(&e.correctRate, &rateBits, sizeof rateBits);  // the float's bits as stored
    e.stageReached = GetInt16(image, at + kRankingStageReachedAt);
    GetBytes(image, at + kRankingDateTimeAt, e.dateTime);
  }
}

void EncodePlayerRecord(const PlayerRecord& r, int16_t slot, std::string& image) {
  if (slot < 1 || slot > kPlayerSlots || image.size() < static_cast<size_t>(kPlayerFileBytes)) return;
  size_t at = PlayerOffset(slot);
  PutBytes(image, at + kPlayerNameAt, r.name);
  PutInt16(image, at + kPlayerGamesPlayedAt, r.gamesPlayed);
  PutUint32(image, at + kPlayerTotalScoreAt, static_cast<uint32_t>(r.totalScore));
  PutUint32(image, at + kPlayerBestScoreAt, static_cast<uint32_t>(r.bestScore));
  PutBytes(image, at + kPlayerAnsweredByGenreAt, r.answeredByGenre);
  PutBytes(image, at + kPlayerCorrectByGenreAt, r.correctByGenre);
  PutUint32(image, at + kPlayerCorrectTimeTotalAt, static_cast<uint32_t>(r.correctTimeTotal));
  PutUint32(image, at + kPlayerWrongTimeTotalAt, static_cast<uint32_t>(r.wrongTimeTotal));
}

void EncodeRankingEntry(const RankingEntry& e, int16_t index, std::string& image) {
  if (index < 1 || index > kRankingEntries || image.size() < static_cast<size_t>(kPlayerFileBytes)) return;
  size_t at = RankingOffset(index);
  PutBytes(image, at + kRankingNameAt, e.name);
  PutUint32(image, at + kRankingScoreAt, static_cast<uint32_t>(e.score));
  uint32_t rateBits = 0;
  std::memcpy(&rateBits, &e.correctRate, sizeof rateBits);
  PutUint32(image, at + kRankingCorrectRateAt, rateBits);
  PutInt16(image, at + kRankingStageReachedAt, e.stageReached);
  PutBytes(image, at + kRankingDateTimeAt, e.dateTime);
}

// ---- Opening and creating ------------------------------------------------------------------

// When the user's data directory was refused for the player file (it then stays beside the
// quiz, where it cannot be made), the player is told why, with the directory's path.
static void ShowDataDirectoryRefusal() {
  const platform::DataDirectoryRefusal refusal = platform::LastDataDirectoryRefusal();
  if (refusal.problem == platform::DataDirectoryProblem::kNone) return;
  PutLine(refusal.problem == platform::DataDirectoryProblem::kOwnedByAnother
              ? "ユーザーデータのディレクトリが他のユーザーのものなので使いません。"_sj
              : "ユーザーデータのディレクトリに他のユーザーも書き込めるので使いません。"_sj);
  std::string path = platform::Cp932CanHold(refusal.directory) ? platform::Utf8ToCp932(refusal.directory)
                                                                : refusal.directory;
  PutLine(path.substr(0, 79));
}

int16_t OpenPlayerFile() {
  HoldPlayerDataLock();
  if (platform::ResolveDosPath(playerFilePath)) return -1;
  ShowDataDirectoryRefusal();
  PutLine("プレーヤーデータファイルがありません。"_sj);
  while (true) {
    std::string answer = InputLine("新しく作成しますか（y or n）"_sj);
    for (char& c : answer)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (answer == "N") FatalError(4);
    if (answer == "Y") return CreatePlayerFile();
  }
}

int16_t CreatePlayerFile() {
  std::optional<std::string> path = PlayerFileHostPath();
  // Only where no file is: when the look-up failed for a moment (a directory that could not
  // be read), the file that is there must not be replaced by an empty one.  It is used as
  // it is.
  if (path && platform::HostPathExists(*path)) {
    createError = 0;
    return -1;
  }
  platform::ReplaceResult result;
  if (path) {
    result = platform::ReplaceFile(*path, EmptyPlayerFileImage(), false);
  } else {
    result.error = ENOENT;
  }
  createError = result.error;
  if (result.replaced) fileCreated = true;
  if (result.error != 0) {
    PutLine(result.replaced ? "保存を確認できませんでした。"_sj : FileErrorText(result.error, "作成できません。"));
    return result.replaced ? -1 : 0;
  }
  PutLine("プレーヤーデータファイルを作成しました。"_sj);
  return -1;
}

// ---- Loading and saving --------------------------------------------------------------------

namespace {

// Start-up only: a file that is there but cannot be read must not be overwritten later by
// saves made from empty tables, so the run ends here.
std::string LoadImageOrEnd() {
  std::string image;
  if (int error = ReadPlayerFileImage(image); error != 0) {
    PutLine(error == ELOOP ? "プレーヤーデータファイルが他人のリンクなので読みません。"_sj
                           : "プレーヤーデータファイルが読めません。"_sj);
    Beep();
    EndProgram();
  }
  return image;
}

}  // namespace

void LoadPlayers(PlayerTable& players) {
  if (!OpenPlayerFile()) return;
  DecodePlayers(LoadImageOrEnd(), players);
}

void LoadRankings(RankingTable& rankings) {
  if (!OpenPlayerFile()) return;
  DecodeRankings(LoadImageOrEnd(), rankings);
}

int16_t SavePlayers(PlayerTable& players) {
  return SaveRecords(
      [&](std::string& image) {
        for (int16_t i = 1; i <= kPlayerSlots; ++i) EncodePlayerRecord(players[i], i, image);
      },
      [](const std::string& text) { ShowMessageLine(text); });
}

int16_t SaveGameResult(const PlayerRecord& player, int16_t slot, const RankingTable& rankings) {
  return SaveRecords(
      [&](std::string& image) {
        EncodePlayerRecord(player, slot, image);
        for (int16_t i = 1; i <= kRankingEntries; ++i) EncodeRankingEntry(rankings[i], i, image);
      },
      [](const std::string& text) {
        ShowOnLastRow(text);
        if (soundEnabled) Beep();
        WaitSeconds(2);
      });
}

// ---- Records -------------------------------------------------------------------------------

void ClearPlayerRecord(PlayerRecord& record) {
  record.name = EmptyName();
  record.gamesPlayed = 0;
  record.totalScore = 0;
  record.bestScore = 0;
  record.answeredByGenre.fill(0);
  record.correctByGenre.fill(0);
  record.correctTimeTotal = 0;
  record.wrongTimeTotal = 0;
}

int16_t GetGenreAnswered(const PlayerRecord& record, int16_t genre) { return GetGenreSlot(record.answeredByGenre, genre); }
int16_t GetGenreCorrect(const PlayerRecord& record, int16_t genre) { return GetGenreSlot(record.correctByGenre, genre); }
void SetGenreAnswered(PlayerRecord& record, int16_t genre, int32_t value) { SetGenreSlot(record.answeredByGenre, genre, value); }
void SetGenreCorrect(PlayerRecord& record, int16_t genre, int32_t value) { SetGenreSlot(record.correctByGenre, genre, value); }

void ResetPlayerFile() {
  platform::ReleaseLock(playerDataLock);
  lockState = LockState::kNotTried;
  saveOwed = false;
  fileCreated = false;
  for (PlayerRecord& record : playerTable) ClearPlayerRecord(record);
  for (RankingEntry& entry : rankingTable) entry = EmptyRankingEntry();
}
