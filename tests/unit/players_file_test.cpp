// The player data file: its layout, the question when it is missing, loading and saving.
#include <gtest/gtest.h>

#include <bit>

#include "players/player_file.h"
#include "players_fixture.h"

using namespace players_test;

namespace {

class PlayerFile : public ::testing::Test, public PlayerFileTest {};

// A file with every field of player 2 and ranking entry 16 set, and patterned bytes behind.
std::string SampleFile() {
  std::string file;
  for (int i = 1; i <= 10; ++i) {
    PlayerBytes p;
    p.behind = static_cast<char>(0xA0 + i);
    if (i <= 3) p.name = NameField("ｐｌ"_sj + std::to_string(i));
    if (i == 2) {
      p.games = -2;
      p.total = 123456789;
      p.best = -5;
      p.answered = {1, 0x0000FFFF, 0xFFFFFFFF, 0x7FFF, 0x00018000, 6, 7, 0x12345678};
      p.correct = {8, 7, 6, 5, 4, 3, 2, 1};
      p.correctTime = 4321;
      p.wrongTime = -1;
    }
    file += p.Slot();
  }
  for (int i = 1; i <= 30; ++i) {
    RankingBytes r;
    r.behind = static_cast<char>(0x50 + i);
    if (i == 16) {
      r.name = NameField("ｐｌ2"_sj);
      r.score = 987;
      r.rateBits = std::bit_cast<uint32_t>(0.75f);
      r.stage = 99;
      r.dateTime = "2026-01-0212:34:56  ";
    }
    file += r.Slot();
  }
  return file;
}

}  // namespace

TEST_F(PlayerFile, AnsweringYesCreatesFortyEmptyRecords) {
  TypeKeys(0.5, {"y", "\r"});
  EXPECT_EQ(tm.Run([] {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
  }), -1);
  EXPECT_EQ(FileBytes(), EmptyFileBytes());
  EXPECT_EQ(tm.Row(1), "プレーヤーデータファイルがありません。");
  EXPECT_EQ(tm.Row(2), "新しく作成しますか（y or n）? y");
  EXPECT_EQ(tm.Row(3), "プレーヤーデータファイルを作成しました。");
  EXPECT_EQ(tm.Row(4), "");  // LoadRankings found the new file: no second question
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(playerTable[i].name[0], '\0');
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(rankingTable[i].name[0], '\0');
    EXPECT_EQ(rankingTable[i].dateTime, (std::array<char, 20>{}));
  }
  // Only the data file and its lock are left in the directory, no temporary file.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"KORVA.PLD", "KORVA.PLD.LCK"}));
}

TEST_F(PlayerFile, AnsweringNoEndsWithErrorFour) {
  for (const char* answer : {"n", "N"}) {
    SCOPED_TRACE(answer);
    ResetPlayerFile();
    tm.host.pending.clear();
    ClearScreen();
    TypeKeys(tm.host.now + 0.5, {answer, "\r"});
    EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), 0);
    EXPECT_TRUE(tm.face.ScreenContains("プレーヤーデータファイルが見つかりません。"));
    EXPECT_FALSE(std::filesystem::exists(dataPath));
  }
}

TEST_F(PlayerFile, OtherAnswersAskAgainOnTheNextRow) {
  TypeKeys(0.5, {"y", "e", "s", "\r", "\r", "ｙ"_sj, "\r", " ", "y", "\r", "Y", "\r"});
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), -1);
  EXPECT_EQ(tm.Row(2), "新しく作成しますか（y or n）? yes");
  EXPECT_EQ(tm.Row(3), "新しく作成しますか（y or n）?");
  EXPECT_EQ(tm.Row(4), "新しく作成しますか（y or n）? ｙ");
  EXPECT_EQ(tm.Row(5), "新しく作成しますか（y or n）?  y");
  EXPECT_EQ(tm.Row(6), "新しく作成しますか（y or n）? Y");
  EXPECT_EQ(tm.Row(7), "プレーヤーデータファイルを作成しました。");
  EXPECT_EQ(FileBytes(), EmptyFileBytes());
}

TEST_F(PlayerFile, FileIsFoundWhateverTheLetterCase) {
  std::string file = SampleFile();
  WriteBytes(dir + "/korva.pld", file);
  playerFilePath = dir + "/Korva.Pld   ";
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), -1);
  EXPECT_EQ(tm.Row(1), "");  // no question
  EXPECT_EQ(std::string(playerTable[1].name.data(), 16), NameField("ｐｌ1"_sj));
  // The save replaces that same file.
  playerTable[1].gamesPlayed = 3;
  EXPECT_EQ(tm.Run([] { SavePlayers(playerTable); }), -1);
  EXPECT_FALSE(std::filesystem::exists(dir + "/Korva.Pld"));
  EXPECT_EQ(static_cast<uint8_t>(ReadBytes(dir + "/korva.pld")[16]), 3);
}

TEST_F(PlayerFile, LoadReadsEveryFieldAtItsOffset) {
  WriteBytes(dataPath, SampleFile());
  EXPECT_EQ(tm.Run([] {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
  }), -1);
  const PlayerRecord& p = playerTable[2];
  EXPECT_EQ(std::string(p.name.data(), 16), NameField("ｐｌ2"_sj));
  EXPECT_EQ(p.gamesPlayed, -2);
  EXPECT_EQ(p.totalScore, 123456789);
  EXPECT_EQ(p.bestScore, -5);
  EXPECT_EQ(p.correctTimeTotal, 4321);
  EXPECT_EQ(p.wrongTimeTotal, -1);
  // Only the low 16 bits of a genre slot count, as a signed value.
  const int16_t answered[] = {1, -1, -1, 32767, -32768, 6, 7, 0x5678};
  for (int16_t g = 1; g <= 8; ++g) {
    EXPECT_EQ(GetGenreAnswered(p, g), answered[g - 1]) << "genre " << g;
    EXPECT_EQ(GetGenreCorrect(p, g), 9 - g) << "genre " << g;
  }
  EXPECT_EQ(playerTable[4].name[0], '\0');
  const RankingEntry& e = rankingTable[16];
  EXPECT_EQ(std::string(e.name.data(), 16), NameField("ｐｌ2"_sj));
  EXPECT_EQ(e.score, 987);
  EXPECT_EQ(e.correctRate, 0.75f);
  EXPECT_EQ(e.stageReached, 99);
  EXPECT_EQ(std::string(e.dateTime.data(), 20), "2026-01-0212:34:56  ");
  EXPECT_EQ(rankingTable[15].name[0], '\0');
}

TEST_F(PlayerFile, GenreSlotsAreWrittenSignExtended) {
  PlayerRecord r;
  ClearPlayerRecord(r);
  SetGenreAnswered(r, 1, -1);
  SetGenreAnswered(r, 8, 70000);
  SetGenreCorrect(r, 3, static_cast<int16_t>(GetGenreCorrect(r, 3) + 5));
  SetGenreAnswered(r, 0, 99);  // no such genre: nothing is written
  SetGenreAnswered(r, 9, 99);
  std::string image = EmptyPlayerFileImage();
  EncodePlayerRecord(r, 1, image);
  EXPECT_EQ(image.substr(26, 4), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(image.substr(26 + 28, 4), std::string("\x70\x11\x01\x00", 4));
  EXPECT_EQ(image.substr(58 + 8, 4), std::string("\x05\x00\x00\x00", 4));
  EXPECT_EQ(GetGenreAnswered(r, 8), 4464);  // 70000 - 65536
  EXPECT_EQ(GetGenreAnswered(r, 9), 0);
}

TEST_F(PlayerFile, SavePlayersLeavesRankingRecordsAndExtraBytesAlone) {
  std::string file = SampleFile() + "extra bytes after the forty records";
  WriteBytes(dataPath, file);
  EXPECT_EQ(tm.Run([] {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
  }), -1);
  rankingTable[16].score = 1;          // differs from the file: must not be written
  rankingTable[1].name[0] = 'X';
  playerTable[2].gamesPlayed = 7;
  SetGenreAnswered(playerTable[2], 2, 3);
  ClearPlayerRecord(playerTable[3]);
  EXPECT_EQ(tm.Run([] { EXPECT_EQ(SavePlayers(playerTable), -1); }), -1);

  // What writing the ten records in place would have left: only their 98 bytes change.
  std::string expected = file;
  PlayerBytes p2;
  p2.name = NameField("ｐｌ2"_sj);
  p2.games = 7;
  p2.total = 123456789;
  p2.best = -5;
  p2.answered = {1, 3, 0xFFFFFFFF, 0x7FFF, 0x00018000, 6, 7, 0x12345678};
  p2.correct = {8, 7, 6, 5, 4, 3, 2, 1};
  p2.correctTime = 4321;
  p2.wrongTime = -1;
  expected.replace(128, 98, p2.Slot().substr(0, 98));
  expected.replace(256, 98, PlayerBytes{}.Slot().substr(0, 98));
  EXPECT_EQ(FileBytes(), expected);
}

TEST_F(PlayerFile, SaveGameResultWritesOnePlayerAndAllRankings) {
  std::string file = SampleFile();
  WriteBytes(dataPath, file);
  EXPECT_EQ(tm.Run([] {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
  }), -1);
  playerTable[1].gamesPlayed = 11;  // changed in memory but not part of this save
  PlayerRecord player = playerTable[3];
  player.bestScore = 500;
  rankingTable[1].name = playerTable[3].name;
  rankingTable[1].score = 500;
  rankingTable[1].correctRate = 0.5f;
  rankingTable[1].stageReached = 4;
  std::string when = "2026-01-0112:00:00  ";
  std::copy(when.begin(), when.end(), rankingTable[1].dateTime.begin());
  EXPECT_EQ(tm.Run([&] { EXPECT_EQ(SaveGameResult(player, 3, rankingTable), -1); }), -1);

  std::string expected = file;
  PlayerBytes p3;
  p3.name = NameField("ｐｌ3"_sj);
  p3.best = 500;
  expected.replace(2 * 128, 98, p3.Slot().substr(0, 98));
  RankingBytes r1;
  r1.name = NameField("ｐｌ3"_sj);
  r1.score = 500;
  r1.rateBits = 0x3F000000;
  r1.stage = 4;
  r1.dateTime = when;
  expected.replace(10 * 128, 46, r1.Slot().substr(0, 46));
  EXPECT_EQ(FileBytes(), expected);
}

TEST_F(PlayerFile, ShortFileReadsMissingRecordsAsEmpty) {
  // Three whole records and the first 20 bytes of the fourth.
  std::string file = SampleFile().substr(0, 3 * 128 + 20);
  WriteBytes(dataPath, file);
  EXPECT_EQ(tm.Run([] {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
  }), -1);
  EXPECT_EQ(playerTable[2].totalScore, 123456789);
  EXPECT_EQ(playerTable[4].name[0], '\0');  // its name bytes were cut
  EXPECT_EQ(playerTable[4].wrongTimeTotal, 0);
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(rankingTable[i].name[0], '\0');

  EXPECT_EQ(tm.Run([] { SavePlayers(playerTable); }), -1);
  std::string saved = FileBytes();
  ASSERT_EQ(saved.size(), 5120u);
  EXPECT_EQ(saved.substr(0, 3 * 128 + 20), file);
  EXPECT_EQ(saved.substr(3 * 128 + 20), EmptyFileBytes().substr(3 * 128 + 20));
}

TEST_F(PlayerFile, AnyFileReadsWithoutFault) {
  // Lengths around the record boundaries and bytes of every value: the tables are filled
  // from what is there and the rest reads as empty (the sanitizer build checks the memory).
  for (size_t length : {0u, 1u, 97u, 127u, 128u, 5119u, 5120u, 5121u, 70000u}) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
    std::string image = PlayerFileImage(bytes);
    ASSERT_EQ(image.size(), 5120u);
    EXPECT_EQ(image.substr(0, std::min<size_t>(length, 5120)), bytes.substr(0, 5120));
    PlayerTable players;
    RankingTable rankings;
    DecodePlayers(image, players);
    DecodeRankings(image, rankings);
    std::string again = image;
    for (int16_t i = 1; i <= 10; ++i) EncodePlayerRecord(players[i], i, again);
    for (int16_t i = 1; i <= 30; ++i) EncodeRankingEntry(rankings[i], i, again);
    EXPECT_EQ(again, image) << "length " << length;
  }
}

TEST_F(PlayerFile, UnreadableFileEndsTheProgramAtStartUp) {
  WriteBytes(dataPath, SampleFile());
  platform::SetFileFaultHook([](platform::FileCall call) { return call == platform::FileCall::kRead ? EIO : 0; });
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), 0);
  EXPECT_EQ(tm.Row(1), "プレーヤーデータファイルが読めません。");
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(FileBytes(), SampleFile());
}

TEST_F(PlayerFile, PipeInPlaceOfTheFileIsNotWaitedFor) {
  ASSERT_EQ(mkfifo(dataPath.c_str(), 0644), 0);
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), 0);
  EXPECT_EQ(tm.Row(1), "プレーヤーデータファイルが読めません。");
}

TEST_F(PlayerFile, WriteProtectedFileIsNotReplaced) {
  // The directory is writable, so only the file's own protection stands in the way.
  WriteBytes(dataPath, SampleFile());
  chmod(dataPath.c_str(), 0444);
  chmod(dir.c_str(), 0777);
  std::string report = AsUnprivileged([&] {
    int16_t saved = 1;
    int code = tm.Run([&] {
      LoadPlayers(playerTable);
      playerTable[1].gamesPlayed = 5;
      saved = SavePlayers(playerTable);
    });
    return std::to_string(code) + " " + std::to_string(saved) + "\n" + tm.Row(17);
  });
  EXPECT_EQ(report, "-1 0\n" + MessageRow("書き込み禁止で保存できません。"));
  EXPECT_EQ(FileBytes(), SampleFile());
}

TEST_F(PlayerFile, SecondCopyIsRefused) {
  WriteBytes(dataPath, SampleFile());
  // Another copy of the program holds the lock on the lock file beside the data file.
  platform::FileLock other;
  int error = 0;
  ASSERT_EQ(platform::AcquireLock(dir + "/KORVA.PLD.LCK", other, error), platform::LockOutcome::kLocked);
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), 0);
  EXPECT_EQ(tm.Row(1), "プレーヤーデータファイルは使用中です。");
  EXPECT_EQ(playerTable[1].name[0], '\0');  // nothing was read
  platform::ReleaseLock(other);
  EXPECT_EQ(FileBytes(), SampleFile());
}

TEST_F(PlayerFile, LockIsHeldForTheWholeRun) {
  WriteBytes(dataPath, SampleFile());
  EXPECT_EQ(tm.Run([] {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
    SavePlayers(playerTable);
  }), -1);
  // The data file was replaced; the lock is elsewhere and still held, also for a copy that
  // spells the name in small letters.
  platform::FileLock other;
  int error = 0;
  EXPECT_EQ(platform::AcquireLock(dir + "/KORVA.PLD.LCK", other, error), platform::LockOutcome::kBusy);
  ResetProgram();
  playerFilePath = dir + "/korva.pld";
  ASSERT_EQ(platform::AcquireLock(dir + "/KORVA.PLD.LCK", other, error), platform::LockOutcome::kLocked);
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), 0);
  EXPECT_EQ(tm.Row(1), "プレーヤーデータファイルは使用中です。");
  platform::ReleaseLock(other);
}

TEST_F(PlayerFile, FailedSaveKeepsTheFileAndTheProgramGoesOn) {
  WriteBytes(dataPath, SampleFile());
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), -1);
  playerTable[1].gamesPlayed = 9;
  struct Case {
    platform::FileCall call;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {platform::FileCall::kWrite, ENOSPC, "ディスクが一杯で保存できません。"},
      {platform::FileCall::kSync, EIO, "ファイルエラーで保存できません。"},
      {platform::FileCall::kRename, EROFS, "書き込み禁止で保存できません。"},
      {platform::FileCall::kRead, EIO, "ファイルエラーで保存できません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    platform::SetFileFaultHook([&](platform::FileCall call) { return call == c.call ? c.error : 0; });
    int16_t result = 1;
    EXPECT_EQ(tm.Run([&] { result = SavePlayers(playerTable); }), -1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(tm.Row(17), MessageRow(c.message));
    EXPECT_EQ(FileBytes(), SampleFile());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"KORVA.PLD", "KORVA.PLD.LCK"}));
    EXPECT_EQ(playerTable[1].gamesPlayed, 9);
  }
  // The next save that works writes what the table holds.
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(tm.Run([] { EXPECT_EQ(SavePlayers(playerTable), -1); }), -1);
  EXPECT_EQ(static_cast<uint8_t>(FileBytes()[16]), 9);
}

TEST_F(PlayerFile, FailedGameResultIsShownOnTheLastRow) {
  WriteBytes(dataPath, SampleFile());
  EXPECT_EQ(tm.Run([] { LoadPlayers(playerTable); }), -1);
  SetTextRows(20);
  platform::SetFileFaultHook([](platform::FileCall call) { return call == platform::FileCall::kWrite ? ENOSPC : 0; });
  double before = tm.host.now;
  EXPECT_EQ(tm.Run([] { EXPECT_EQ(SaveGameResult(playerTable[1], 1, rankingTable), 0); }), -1);
  EXPECT_EQ(tm.Row(20), std::string(24, ' ') + "ディスクが一杯で保存できません。");
  EXPECT_GE(tm.host.now - before, 2.0);  // shown for two seconds
  EXPECT_EQ(FileBytes(), SampleFile());
}

// After a failed save the file and the tables differ in more than the next save's own
// records: that save writes every record, so no player and no ranking entry is lost.
TEST_F(PlayerFile, SaveAfterAFailedOneWritesEveryRecord) {
  auto player = [](const char* utf8, int16_t games) {
    PlayerBytes p;
    p.name = NameField(platform::Utf8ToCp932(utf8));
    p.games = games;
    p.total = games * 100;
    return p;
  };
  auto file = [](const std::vector<PlayerBytes>& players, const std::vector<RankingBytes>& rankings) {
    std::string s;
    for (size_t i = 0; i < 10; ++i) s += i < players.size() ? players[i].Slot() : PlayerBytes{}.Slot();
    for (size_t i = 0; i < 30; ++i) s += i < rankings.size() ? rankings[i].Slot() : RankingBytes{}.Slot();
    return s;
  };
  const PlayerBytes abc = player("ａｂｃ", 5), p2 = player("ｐ２", 7), p3 = player("ｐ３", 9);
  RankingBytes entry;
  entry.name = p2.name;
  entry.score = 42;
  entry.stage = 3;
  entry.dateTime = "2026-01-0112:00:00  ";
  auto playOneGame = [](int16_t slot, int32_t score) {
    playerTable[slot].gamesPlayed = static_cast<int16_t>(playerTable[slot].gamesPlayed + 1);
    playerTable[slot].totalScore += score;
    rankingTable[1].name = playerTable[slot].name;
    rankingTable[1].score = score;
    rankingTable[1].stageReached = 3;
    const char* when = "2026-01-0112:00:00  ";
    std::copy(when, when + 20, rankingTable[1].dateTime.begin());
    return SaveGameResult(playerTable[slot], slot, rankingTable);
  };
  auto fullDisk = [] {
    platform::SetFileFaultHook([](platform::FileCall call) { return call == platform::FileCall::kWrite ? ENOSPC : 0; });
  };

  // A deletion that was not saved, then a game of the player behind the deleted one
  // (slot 2 in memory, slot 3 in the file), or of the one right behind it.
  for (int16_t slot : {2, 1}) {
    SCOPED_TRACE("the game's player in slot " + std::to_string(slot));
    WriteBytes(dataPath, file({abc, p2, p3}, {}));
    ResetPlayerFile();
    EXPECT_EQ(tm.Run([] {
      LoadPlayers(playerTable);
      LoadRankings(rankingTable);
    }), -1);
    for (int i = 1; i <= 9; ++i) playerTable[i] = playerTable[i + 1];  // ａｂｃ deleted
    ClearPlayerRecord(playerTable[10]);
    fullDisk();
    EXPECT_EQ(tm.Run([] { EXPECT_EQ(SavePlayers(playerTable), 0); }), -1);
    EXPECT_EQ(tm.Row(17), MessageRow("ディスクが一杯で保存できません。"));
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(tm.Run([&] { EXPECT_EQ(playOneGame(slot, 42), -1); }), -1);
    PlayerBytes played = slot == 1 ? p2 : p3;
    ++played.games;
    played.total += 42;
    RankingBytes ranked = entry;
    ranked.name = played.name;
    EXPECT_EQ(FileBytes(), slot == 1 ? file({played, p3}, {ranked}) : file({p2, played}, {ranked}));
  }

  // A game that was not saved, then a registration: the game's record and its ranking entry
  // reach the file with it.
  WriteBytes(dataPath, file({abc, p2}, {}));
  ResetPlayerFile();
  EXPECT_EQ(tm.Run([] {
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
  }), -1);
  SetTextRows(20);
  fullDisk();
  EXPECT_EQ(tm.Run([&] { EXPECT_EQ(playOneGame(2, 42), 0); }), -1);
  platform::SetFileFaultHook(nullptr);
  SetTextRows(25);
  const PlayerBytes p4 = player("ｐ４", 0);
  std::copy(p4.name.begin(), p4.name.end(), playerTable[3].name.begin());
  EXPECT_EQ(tm.Run([] { EXPECT_EQ(SavePlayers(playerTable), -1); }), -1);
  PlayerBytes played = p2;
  ++played.games;
  played.total += 42;
  EXPECT_EQ(FileBytes(), file({abc, played, p4}, {entry}));

  // Once the file holds the tables again, a registration writes records 1-10 only.
  rankingTable[1].score = 77;
  EXPECT_EQ(tm.Run([] { EXPECT_EQ(SavePlayers(playerTable), -1); }), -1);
  EXPECT_EQ(FileBytes(), file({abc, played, p4}, {entry}));
}

// A file removed while the program runs is made anew at the next save, which then writes
// every record of the tables: the players other than the save's own are not lost.
TEST_F(PlayerFile, FileMadeAnewWhileRunningReceivesEveryRecord) {
  const std::string sample = SampleFile();
  for (bool game : {true, false}) {
    SCOPED_TRACE(game ? "a game's result" : "a registration");
    WriteBytes(dataPath, sample);
    ResetPlayerFile();
    EXPECT_EQ(tm.Run([] {
      LoadPlayers(playerTable);
      LoadRankings(rankingTable);
    }), -1);
    std::filesystem::remove(dataPath);
    playerTable[3].gamesPlayed = 1;
    TypeKeys(tm.host.now + 0.5, {"y", "\r"});
    int16_t saved = 0;
    EXPECT_EQ(tm.Run([&] { saved = game ? SaveGameResult(playerTable[3], 3, rankingTable) : SavePlayers(playerTable); }),
              -1);
    EXPECT_EQ(saved, -1);
    // The tables as they are, in the bytes a new file has behind the used ones.
    std::string expected = EmptyFileBytes();
    for (int n = 1; n <= 40; ++n) {
      const size_t used = n <= 10 ? 98 : 46;
      expected.replace((n - 1) * 128, used, Record(sample, n).substr(0, used));
    }
    expected[2 * 128 + kPlayerGamesPlayedAt] = 1;
    expected[2 * 128 + kPlayerGamesPlayedAt + 1] = 0;
    EXPECT_EQ(FileBytes(), expected);
  }
}

TEST_F(PlayerFile, ReadOnlyDirectoryShowsOneLineAndGoesOn) {
  WriteBytes(dataPath, SampleFile());
  chmod(dir.c_str(), 0555);
  std::string report = AsUnprivileged([&] {
    std::string r;
    int code = tm.Run([] {
      LoadPlayers(playerTable);
      LoadRankings(rankingTable);
    });
    r += "load " + std::to_string(code) + "\n";
    playerTable[4].name[0] = 'Z';
    int16_t saved = 1;
    code = tm.Run([&] { saved = SavePlayers(playerTable); });
    r += "save " + std::to_string(code) + " " + std::to_string(saved) + "\n";
    r += tm.Row(17) + "\n";
    return r;
  });
  EXPECT_EQ(report, "load -1\nsave -1 0\n" + MessageRow("書き込み禁止で保存できません。") + "\n");
  EXPECT_EQ(FileBytes(), SampleFile());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"KORVA.PLD"}));  // not even a lock file
}

TEST_F(PlayerFile, ReadOnlyDirectoryWithoutFileCannotCreateIt) {
  chmod(dir.c_str(), 0555);
  TypeKeys(0.5, {"y", "\r", "y", "\r"});
  std::string report = AsUnprivileged([&] {
    int code = tm.Run([] {
      LoadPlayers(playerTable);
      LoadRankings(rankingTable);
    });
    return std::to_string(code) + "\n" + tm.Row(3) + "\n" + tm.Row(6) + "\n";
  });
  // Both loads asked (the file is still missing at the second) and the run went on.
  EXPECT_EQ(report, "-1\n書き込み禁止で作成できません。\n書き込み禁止で作成できません。\n");
  EXPECT_TRUE(Entries().empty());
}

// ---- A shared directory ------------------------------------------------------------------
// The quiz in a directory that everyone may write, with the sticky bit (a class's shared
// folder).  Another user puts links there named like the player data file or its lock, to
// files of the player's own; the program (run as an ordinary user, nobody) follows none of
// them and says so, as the kernel would not follow them on opening.  Links of the player's
// own and of the directory's owner are followed.  Root is needed to give files to others.
class SharedDirectory : public PlayerFile {
 protected:
  static constexpr uid_t kPlayer = 65534, kOther = 4242;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the test hands files to other users";
    chmod(dir.c_str(), 01777);
    char pattern[] = "/tmp/korva-own-XXXXXX";
    own = mkdtemp(pattern);
    ASSERT_EQ(chown(own.c_str(), kPlayer, kPlayer), 0);
    chmod(own.c_str(), 0700);
    secret = own + "/secret";
    WriteBytes(secret, "the player's own file");
    ASSERT_EQ(chown(secret.c_str(), kPlayer, kPlayer), 0);
    chmod(secret.c_str(), 0600);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!own.empty()) std::filesystem::remove_all(own, ignored);
  }
  // A link at `name` in the shared directory to `target`, owned by `owner`.
  void Plant(const std::string& name, const std::string& target, uid_t owner) {
    std::filesystem::remove(dir + "/" + name);
    std::filesystem::create_symlink(target, dir + "/" + name);
    ASSERT_EQ(lchown((dir + "/" + name).c_str(), owner, owner), 0);
  }
  std::string OwnEntries() const {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(own)) names += e.path().filename().string() + " ";
    return names;
  }

  std::string own, secret;
};

TEST_F(SharedDirectory, AnotherUsersLinksAreNotFollowed) {
  // In place of the player data file, to an existing file: start-up ends, saying why; a save
  // is refused.
  Plant("KORVA.PLD", secret, kOther);
  std::string report = AsUnprivileged([&] {
    int code = tm.Run([] { LoadPlayers(playerTable); });
    std::string r = std::to_string(code) + " " + tm.Row(1) + "\n";
    ResetPlayerFile();
    int16_t saved = 1;
    tm.Run([&] { saved = SavePlayers(playerTable); });
    return r + std::to_string(saved) + tm.Row(17) + "\n";
  });
  EXPECT_EQ(report, "0 プレーヤーデータファイルが他人のリンクなので読みません。\n0" +
                        MessageRow("他人のリンクで保存できません。") + "\n");
  EXPECT_EQ(ReadBytes(secret), "the player's own file");

  // To a file that is not there: it is not created, by the start-up nor by a save.
  Plant("KORVA.PLD", own + "/made", kOther);
  report = AsUnprivileged([&] {
    int code = tm.Run([] { LoadPlayers(playerTable); });
    std::string r = std::to_string(code) + " " + tm.Row(1) + "\n";
    ResetPlayerFile();
    tm.Run([] { SaveGameResult(playerTable[1], 1, rankingTable); });
    return r + tm.Row(25);
  });
  EXPECT_EQ(report, "0 プレーヤーデータファイルが他人のリンクなので読みません。\n" +
                        std::string(25, ' ') + "他人のリンクで保存できません。");

  // In place of the lock: not followed, said; the directory is locked instead and the run
  // goes on.
  std::filesystem::remove(dir + "/KORVA.PLD");
  WriteBytes(dataPath, SampleFile());
  Plant("KORVA.PLD.LCK", own + "/lock", kOther);
  report = AsUnprivileged([&] {
    int code = tm.Run([] {
      LoadPlayers(playerTable);
      LoadRankings(rankingTable);
    });
    return std::to_string(code) + " " + tm.Row(1) + " " + std::string(playerTable[1].name.data(), 16);
  });
  EXPECT_EQ(report, "-1 ロックファイルが他人のリンクなので使いません。 " + NameField("ｐｌ1"_sj));
  EXPECT_EQ(OwnEntries(), "secret ");
}

TEST_F(SharedDirectory, OwnLinksAreFollowedAndTemporaryNamesAreNotBlocked) {
  for (uid_t owner : {kPlayer, uid_t{0}}) {
    SCOPED_TRACE("a link of uid " + std::to_string(owner));
    const std::string target = own + "/data" + std::to_string(owner);
    WriteBytes(target, SampleFile());
    ASSERT_EQ(chown(target.c_str(), kPlayer, kPlayer), 0);
    Plant("KORVA.PLD", target, owner);
    // Another user's file by the name a temporary file once had.
    WriteBytes(dir + "/.KORVA.PLD.tmp", "another user's");
    ASSERT_EQ(chown((dir + "/.KORVA.PLD.tmp").c_str(), kOther, kOther), 0);
    ResetPlayerFile();
    std::string report = AsUnprivileged([&] {
      int code = tm.Run([] { LoadPlayers(playerTable); });
      playerTable[4] = playerTable[1];
      int16_t saved = 0;
      code += tm.Run([&] { saved = SavePlayers(playerTable); });
      return std::to_string(code) + " " + std::to_string(saved);
    });
    EXPECT_EQ(report, "-2 -1");
    std::string expected = SampleFile();
    expected.replace(3 * 128, 98, Record(expected, 1).substr(0, 98));
    EXPECT_EQ(ReadBytes(target), expected);
    EXPECT_TRUE(std::filesystem::is_symlink(dataPath));
  }
}
