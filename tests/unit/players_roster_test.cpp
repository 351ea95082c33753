// The roster screens: registration and its name editor, the chooser, deletion.
#include <gtest/gtest.h>

#include "console/panels.h"
#include "players/roster.h"
#include "players_fixture.h"

using namespace players_test;

namespace {

// Drives the player registration, chooser and deletion screens from typed keys and checks what
// they leave on the screen, in the player table and in the data file. A test seeds a file and
// loads it, queues keys on the machine's virtual clock, then runs one roster function through
// tm.Run. Keys have to be queued before that call or from the onService hook during it, because
// Run comes back only once the function has finished. Player n occupies table element n, file
// record n and screen row n + 2, so player 3 is looked for in row 5.
const std::string kDown("\0P", 2);
// The length is passed because the first byte is zero: built from the literal alone, the string
// would be empty.
const std::string kUp("\0H", 2);

// TEST_F builds a new object for each test, so each test has its own temporary directory and
// machine. Cases looped inside one test share them, which is why loops that change the roster
// reset and seed again.
class Roster : public ::testing::Test, public PlayerFileTest {
 protected:
  // A file with `n` players named ＰＬＡＹＥＲ１ ... (full-width), player i having played i
  // games, and ranking entry 1 naming player 3; loaded into the tables.
  void SeedPlayers(int n) {
    std::string file;
    for (int i = 1; i <= 10; ++i) {
      PlayerBytes p;
      // Slots past n keep the default name, whose first byte is zero; that is what marks a slot as
      // free.
      if (i <= n) {
        p.name = NameField(PlayerName(i));
        p.games = static_cast<int16_t>(i);
        p.total = 1000 * i;
      }
      file += p.Slot();
    }
    for (int i = 1; i <= 30; ++i) {
      RankingBytes r;
      if (i == 1) {
        r.name = NameField(PlayerName(3));
        r.score = 300;
        r.stage = 5;
        // Date, time and two blanks make exactly 20 bytes. Slot() replaces 20 bytes with this
        // text, so another length would shift the record off its 128 bytes.
        r.dateTime = "2026-01-0112:00:00  ";
      }
      file += r.Slot();
    }
    WriteBytes(dataPath, file);
    ASSERT_EQ(tm.Run([] {
      LoadPlayers(playerTable);
      LoadRankings(rankingTable);
    }), -1);
  }
  // Player 10 becomes PLAYER0, so all ten names are seven full-width characters: 14 CP932 bytes,
  // which NameField pads with two blanks.
  static std::string PlayerName(int i) { return ToFullWidth("PLAYER" + std::to_string(i % 10)); }

  // Registers with the keys typed into the editor; returns the name record 1.. holds.
  int Register(std::initializer_list<std::string> keys) {
    TypeKeys(tm.host.now + 1.0, keys);
    // The value handed back is Run's, -1 when the screen returned normally; tests read the stored
    // name through Name().
    return tm.Run([] { RegisterPlayer(playerTable); });
  }
  // All 16 bytes, padding included, so comparisons also cover the blanks after the name.
  std::string Name(int slot) const { return std::string(playerTable[slot].name.data(), 16); }
  // Takes the 1-based rows and columns that Row() and the layout use; Cell counts from zero.
  uint8_t AttrAt(int row, int column) const { return tm.face.Cell(row - 1, column - 1).attr; }
};

}  // namespace

// ---- Registration and the name editor -------------------------------------------------------

TEST_F(Roster, RegisteringStoresFullWidthFormsAndSaves) {
  SeedPlayers(2);
  std::string before = FileBytes();
  EXPECT_EQ(Register({"a", "b", "1", "\r"}), -1);
  std::string name = "ａｂ１"_sj + std::string(10, ' ');
  EXPECT_EQ(Name(3), name);
  std::string file = FileBytes();
  // Only the 98 bytes of player fields are compared; what a save puts in bytes 98-127 is left open
  // here.
  EXPECT_EQ(Record(file, 3).substr(0, 98), PlayerBytes{name}.Slot().substr(0, 98));
  // The first 256 bytes are records 1 and 2, and offset 1280 starts the 30 ranking records:
  // registering must alter neither.
  EXPECT_EQ(file.substr(0, 256), before.substr(0, 256));
  EXPECT_EQ(file.substr(10 * 128), before.substr(10 * 128));
  EXPECT_EQ(tm.Row(17), MessageRow("あなたの名前を登録しました。"));
  EXPECT_EQ(tm.Row(5), std::string(31, ' ') + "-->ａｂ１");
  EXPECT_EQ(AttrAt(5, 32), colorCyan);
}

TEST_F(Roster, EditorKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::string name;   // UTF-8, before padding
    std::string shown;  // the editor's field as last drawn
  };
  // In the last case the final blank is drawn as a full-width one but saved as two ordinary
  // blanks, the same as padding, so name and shown differ.
  const std::vector<Case> cases = {
      {"a ninth character is ignored", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\r"}, "１２３４５６７８", "１２３４５６７８"},
      {"back space on an empty field", {"\b", "\b", "x", "\r"}, "ｘ", "ｘ"},
      {"back space blanks the last character", {"a", "b", "c", "\b", "d", "\r"}, "ａｂｄ", "ａｂｄ"},
      {"back space frees the eighth place", {"1", "2", "3", "4", "5", "6", "7", "8", "\b", "9", "\r"}, "１２３４５６７９", "１２３４５６７９"},
      {"backquote, DEL, control and cursor keys ignored", {"`", "\x7f", "\x01", kUp, "\xe0", "A", "\r"}, "Ａ", "Ａ"},
      {"a 2-byte character as it is", {"漢"_sj, "ｶ"_sj, "\r"}, "漢カ", "漢カ"},
      {"blanks inside the name stay", {"a", " ", "b", " ", "\r"}, "ａ　ｂ", "ａ　ｂ　"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetPlayerFile();
    SeedPlayers(0);
    double t = tm.host.now + 1.0;
    // TypeKeys takes an initializer_list, which a vector cannot supply, so the keys are spaced by
    // hand.
    for (const std::string& k : c.keys) tm.TypeAt(t += 0.1, k);
    EXPECT_EQ(tm.Run([] { RegisterPlayer(playerTable); }), -1);
    std::string expected = platform::Utf8ToCp932(c.name);
    expected.resize(16, ' ');
    EXPECT_EQ(Name(1), expected);
    EXPECT_EQ(Record(FileBytes(), 1).substr(0, 16), expected);
    EXPECT_EQ(tm.Row(3), std::string(31, ' ') + "-->" + c.shown);
  }
}

TEST_F(Roster, EmptyOrCancelledNamesAreNotRegistered) {
  const std::vector<std::vector<std::string>> cases = {
      {"\r"}, {" ", " ", "\r"}, {"　"_sj, " ", "　"_sj, "\r"}, {"a", "b", "\x1b"}};
  SeedPlayers(2);
  std::string before = FileBytes();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    double t = tm.host.now + 1.0;
    for (const std::string& k : cases[i]) tm.TypeAt(t += 0.1, k);
    EXPECT_EQ(tm.Run([] { RegisterPlayer(playerTable); }), -1);
    // Slot 3 is the next free one after two players, where a wrongly accepted name would land.
    EXPECT_EQ(playerTable[3].name[0], '\0');
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(tm.Row(17), MessageRow("あなたの名前を入力して下さい。"));
  }
}

TEST_F(Roster, CursorMarkBlinksAndStopsUnderTheEighthCharacter) {
  SeedPlayers(0);
  // Nine characters typed at once, then watched: the mark blinks at column 35 + 14.
  double t = tm.host.now + 1.0;
  for (const char* k : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) tm.TypeAt(t += 0.01, k);
  tm.TypeAt(t + 3.0, "\x1b");
  std::vector<std::string> marks;
  tm.host.onService = [&](platform::FrontEndFace& m) {
    if (tm.host.now < t + 1.0 || tm.host.now > t + 2.0) return;
    // Cell is zero-based, so this is row 4, columns 49 and 50: below the field in row 3, where the
    // eighth character starts at 35 + 7 * 2 = 49.
    std::string cell = platform::Cp932ToUtf8(std::string{static_cast<char>(m.Cell(3, 48).byte),
                                                         static_cast<char>(m.Cell(3, 49).byte)});
    // Only changes are kept, so the list's length counts how often the mark switched, not how
    // often the hook ran.
    if (marks.empty() || marks.back() != cell) marks.push_back(cell);
  };
  EXPECT_EQ(tm.Run([] { RegisterPlayer(playerTable); }), -1);
  // The hook refers to locals of this test and must not outlive them.
  tm.host.onService = nullptr;
  // Shown and hidden in turn, half a second per cycle: about two cycles in that second.
  ASSERT_GE(marks.size(), 3u);
  for (const std::string& m : marks) EXPECT_TRUE(m == "￣" || m == "　") << m;
  EXPECT_EQ(playerTable[1].name[0], '\0');  // ESC: nothing registered
}

TEST_F(Roster, FullRosterIsRefusedAtOnce) {
  SeedPlayers(10);
  std::string before = FileBytes();
  double start = tm.host.now;
  // The keys fall due half a second in, within the two seconds the message stays up, so an editor
  // opened by mistake would have taken them.
  TypeKeys(start + 0.5, {"a", "\r"});
  EXPECT_EQ(tm.Run([] { RegisterPlayer(playerTable); }), -1);
  EXPECT_EQ(tm.Row(17), MessageRow("登録枠がいっぱいです。"));
  EXPECT_EQ(tm.Row(12), std::string(34, ' ') + platform::Cp932ToUtf8(PlayerName(10)));
  EXPECT_FALSE(tm.face.ScreenContains("-->"));
  EXPECT_FALSE(tm.face.ScreenContains("￣"));
  EXPECT_GE(tm.host.now - start, 2.0);
  EXPECT_TRUE(tm.face.KeyPending() || !tm.host.pending.empty());  // the keys were not read
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(Roster, FileRemovedWhileRunningIsAskedForAgain) {
  SeedPlayers(2);
  const std::string before = FileBytes();
  std::filesystem::remove(dataPath);
  // The first two keys enter the name; the other two are for the questions about the missing file.
  TypeKeys(tm.host.now + 1.0, {"z", "\r", "y", "\r"});
  EXPECT_EQ(tm.Run([] { RegisterPlayer(playerTable); }), -1);
  EXPECT_TRUE(tm.face.ScreenContains("プレーヤーデータファイルがありません。"));
  EXPECT_TRUE(tm.face.ScreenContains("プレーヤーデータファイルを作成しました。"));
  // Every record from memory, the rankings too: the new file would lose them otherwise.
  std::string file = FileBytes();
  // Starts from a newly created file and overlays only the fields: 46 bytes for a ranking (16 + 4
  // + 4 + 2 + 20) and 98 for a player. The bytes behind them stay as creation left them.
  std::string expected = EmptyFileBytes();
  for (int n = 11; n <= 40; ++n) expected.replace((n - 1) * 128, 46, Record(before, n).substr(0, 46));
  expected.replace(0, 98, PlayerBytes{NameField(PlayerName(1)), 1, 1000}.Slot().substr(0, 98));
  expected.replace(128, 98, PlayerBytes{NameField(PlayerName(2)), 2, 2000}.Slot().substr(0, 98));
  expected.replace(256, 98, PlayerBytes{NameField("ｚ"_sj)}.Slot().substr(0, 98));
  EXPECT_EQ(file, expected);
  EXPECT_EQ(tm.Row(17), MessageRow("あなたの名前を登録しました。"));
}

TEST_F(Roster, FailedSaveKeepsTheNameInMemory) {
  SeedPlayers(1);
  std::string before = FileBytes();
  // Only writes fail; zero lets the other file calls go ahead.
  platform::SetFileFaultHook([](platform::FileCall c) { return c == platform::FileCall::kWrite ? ENOSPC : 0; });
  EXPECT_EQ(Register({"q", "\r"}), -1);
  EXPECT_EQ(tm.Row(17), MessageRow("ディスクが一杯で保存できません。"));
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Name(2), NameField("ｑ"_sj));
  // Deleting the first player afterwards saves both changes.
  platform::SetFileFaultHook(nullptr);
  // Enter takes the first player and y confirms. The unsaved name then moves from slot 2 to slot
  // 1, so finding it in record 1 shows that both changes reached the disk.
  TypeKeys(tm.host.now + 1.0, {"\r", "y"});
  EXPECT_EQ(tm.Run([] { DeletePlayer(playerTable); }), -1);
  EXPECT_EQ(Record(FileBytes(), 1).substr(0, 16), NameField("ｑ"_sj));
}

// ---- The chooser ------------------------------------------------------------------------------

TEST_F(Roster, ChooserResults) {
  struct Case {
    std::vector<std::string> keys;
    // Enter gives the player's number, or -1 on the extra item. ESC gives the highlighted position
    // negated: with three players the extra item is fourth, hence -4. That case also shows that Up
    // from the first entry wraps to the last.
    int16_t result;
  };
  const std::vector<Case> cases = {
      {{"\r"}, 1},
      {{kDown, kDown, "\r"}, 3},
      {{kDown, kDown, kDown, "\r"}, -1},     // " メニューに戻る "
      {{kDown, "\x1b"}, -2},                 // ESC on a player
      {{kUp, "\x1b"}, -4},                   // ESC on the extra item
  };
  SeedPlayers(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    DrawSubScreen();
    double t = tm.host.now + 0.5;
    // The loop adds 0.1 before typing, so this is the moment the first key arrives.
    const double firstKey = t + 0.1;
    for (const std::string& k : c.keys) tm.TypeAt(t += 0.1, k);
    int16_t result = 0;
    bool seen = false;
    // What the screen shows as the first key comes, before the chooser has taken it.
    tm.host.onService = [&](platform::FrontEndFace&) {
      if (!seen && tm.host.now >= firstKey) {
        seen = true;
        EXPECT_EQ(tm.Row(6), std::string(35, ' ') + "メニューに戻る");
        // Columns 35 and 50 are the two ends of the 16-column item, blanks included, so the whole
        // bar must be highlighted.
        EXPECT_EQ(AttrAt(6, 35), colorGreen + 8);
        EXPECT_EQ(AttrAt(6, 50), colorGreen + 8);
      }
    };
    EXPECT_EQ(tm.Run([&] { result = ChoosePlayer(playerTable); }), -1);
    tm.host.onService = nullptr;
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(tm.face.ScreenContains("メニューに戻る"));  // gone again
  }
}

TEST_F(Roster, ChooserWithoutPlayers) {
  SeedPlayers(0);
  DrawSubScreen();
  double start = tm.host.now;
  // Starts at a value other than the expected 0, so the chooser has to set it.
  int16_t result = 1;
  EXPECT_EQ(tm.Run([&] { result = ChoosePlayer(playerTable); }), -1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(tm.Row(17), MessageRow("プレーヤーが登録されていません。"));
  EXPECT_GE(tm.host.now - start, 2.0);
}

// ---- Deletion ---------------------------------------------------------------------------------

TEST_F(Roster, DeletingPlayerThreeOfFiveMovesTheLaterOnesUp) {
  SeedPlayers(5);
  std::string before = FileBytes();
  TypeKeys(tm.host.now + 1.0, {kDown, kDown, "\r"});
  bool asked = false;
  tm.host.onService = [&](platform::FrontEndFace& m) {
    // Answers are typed only once the question is visible. The x must be passed over and the y
    // accepted; the flag keeps later calls from typing again.
    if (!asked && tm.Row(17) == MessageRow("よろしいですか？(Y or N)")) {
      asked = true;
      EXPECT_TRUE(m.cursorVisible());
      EXPECT_EQ(AttrAt(5, 35), colorYellow + 8);  // the chosen name highlighted in place
      EXPECT_EQ(AttrAt(5, 50), colorYellow + 8);
      tm.Type("x");
      tm.Type("y");
    }
  };
  EXPECT_EQ(tm.Run([] { DeletePlayer(playerTable); }), -1);
  tm.host.onService = nullptr;
  EXPECT_TRUE(asked);
  EXPECT_FALSE(tm.machine.cursorVisible());

  for (int row = 3; row <= 6; ++row) {
    // Rows 3 and 4 still show players 1 and 2; from row 5 on the list skips player 3, so row 5
    // shows player 4 and row 6 player 5.
    int player = row - 2 < 3 ? row - 2 : row - 1;
    EXPECT_EQ(tm.Row(row), std::string(34, ' ') + platform::Cp932ToUtf8(PlayerName(player)));
  }
  EXPECT_EQ(tm.Row(7), "");
  EXPECT_EQ(tm.Row(17), MessageRow("抹消しました。"));
  // Their statistics moved with them; slot 5 is empty; the rankings keep the name.
  EXPECT_EQ(playerTable[3].gamesPlayed, 4);
  EXPECT_EQ(playerTable[4].totalScore, 5000);
  EXPECT_EQ(playerTable[5].name[0], '\0');
  EXPECT_EQ(playerTable[5].gamesPlayed, 0);
  EXPECT_EQ(std::string(rankingTable[1].name.data(), 16), NameField(PlayerName(3)));
  std::string file = FileBytes();
  // Whole 128-byte records are compared: old record 4 is now third, old 5 fourth, and the fifth
  // equals a slot that was never used.
  EXPECT_EQ(Record(file, 3), Record(before, 4));
  EXPECT_EQ(Record(file, 4), Record(before, 5));
  EXPECT_EQ(Record(file, 5), Record(before, 6));  // an empty slot
  EXPECT_EQ(file.substr(0, 256), before.substr(0, 256));
  EXPECT_EQ(file.substr(10 * 128), before.substr(10 * 128));
}

TEST_F(Roster, DeletionAnswers) {
  struct Case {
    std::string answer;
    bool deletes;
  };
  const std::vector<Case> cases = {
      {"n", false}, {"N", false}, {"ｎ"_sj, false}, {"Ｎ"_sj, false},
      {"ｙ"_sj, true}, {"Ｙ"_sj, true}, {"Y", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Cp932ToUtf8(c.answer));
    ResetPlayerFile();
    SeedPlayers(2);
    std::string before = FileBytes();
    // The first Enter picks player 1. The second Enter, q, Down and ESC reach the Y/N question and
    // must not settle it; only the last key does.
    TypeKeys(tm.host.now + 1.0, {"\r", "\r", "q", kDown, "\x1b", c.answer});
    EXPECT_EQ(tm.Run([] { DeletePlayer(playerTable); }), -1);
    if (c.deletes) {
      EXPECT_EQ(Name(1), NameField(PlayerName(2)));
      EXPECT_EQ(Record(FileBytes(), 1), Record(before, 2));
    } else {
      EXPECT_EQ(Name(1), NameField(PlayerName(1)));
      EXPECT_EQ(FileBytes(), before);
    }
  }
}

TEST_F(Roster, DeletionLeftByTheChooser) {
  SeedPlayers(2);
  std::string before = FileBytes();
  TypeKeys(tm.host.now + 1.0, {kDown, "\x1b"});
  EXPECT_EQ(tm.Run([] { DeletePlayer(playerTable); }), -1);
  EXPECT_EQ(Name(2), NameField(PlayerName(2)));
  EXPECT_EQ(FileBytes(), before);
  // The chooser's own prompt is still in row 17, so ESC ended the deletion before any confirmation
  // was asked.
  EXPECT_EQ(tm.Row(17), MessageRow("誰を抹消しますか？"));
}
