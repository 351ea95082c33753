// Bad inputs end in the program's message or its documented behaviour, never in a crash, a
// hang or a damaged file: quiz data files cut short or with wrong counts and record numbers,
// player data files cut short or with a byte flipped, texts that are not CP932, a directory
// the program may not write, a full disk, and broken korva-sim scripts.  The program runs
// whole, from its start, in-process on the virtual clock with a time limit.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/main_program.h"
#include "frontend/headless/script.h"
#include "kvq/kvq.h"
#include "players_fixture.h"
#include "quiz/quiz_format.h"
#include "quiz_test_files.h"

using namespace players_test;

namespace {

const std::string kDown("\0P", 2);
const std::vector<std::string> kRegister = {kDown, kDown, kDown, "\r"};
const std::vector<std::string> kRankings = {kDown, "\r"};
const std::vector<std::string> kPersonalData = {kDown, kDown, "\r"};
const std::vector<std::string> kQuit = {kDown, kDown, kDown, kDown, kDown, "\r"};

// ---- The program and its user ------------------------------------------------------------

// A user at the keyboard, as a korva-sim script plays one: steps that each wait until their
// text is on the screen and then type their keys 0.1 s apart, and standing rules that type
// theirs whenever their text newly appears.
class User {
 public:
  explicit User(TestMachine& tm) : tm_(tm) {
    tm.host.onService = [this](platform::FrontEndFace& m) { React(m); };
  }
  ~User() { tm_.host.onService = nullptr; }

  User& Then(const std::string& utf8, const std::vector<std::string>& keys) {
    steps_.push_back({utf8, keys});
    return *this;
  }
  User& Whenever(const std::string& utf8, const std::vector<std::string>& keys) {
    rules_.push_back({utf8, keys});
    return *this;
  }
  bool AllStepsDone() const { return next_ == steps_.size(); }
  size_t StepsDone() const { return next_; }
  // The screen as it was when step `i` (from 0) saw its text.
  const std::string& SeenAt(size_t i) const { return seen_[i]; }

 private:
  struct Rule {
    std::string text;
    std::vector<std::string> keys;
    bool shown = false;
  };
  void Type(const std::vector<std::string>& keys) {
    double t = tm_.host.now;
    for (const std::string& key : keys) tm_.TypeAt(t += 0.1, key);
  }
  void React(platform::FrontEndFace& m) {
    // The screen is looked at again only when something changed on it or keys were typed.
    bool typed = tm_.host.pending.empty() != idle_;
    idle_ = tm_.host.pending.empty();
    if (m.Generation() == generation_ && !typed) return;
    generation_ = m.Generation();
    for (Rule& rule : rules_) {
      bool shown = m.ScreenContains(rule.text);
      if (shown && !rule.shown) Type(rule.keys);
      rule.shown = shown;
    }
    if (next_ < steps_.size() && tm_.host.pending.empty() && m.ScreenContains(steps_[next_].text)) {
      seen_.push_back(m.ScreenText());
      Type(steps_[next_++].keys);
    }
  }

  TestMachine& tm_;
  std::vector<Rule> steps_, rules_;
  std::vector<std::string> seen_;
  size_t next_ = 0;
  uint64_t generation_ = 0;
  bool idle_ = true;
};

// Runs the program from its start for at most `limit` virtual seconds: the exit code (every
// way out is 0), or -2 when the limit was hit.
int RunKorva(TestMachine& tm, double limit = 2000) {
  tm.host.limit = tm.host.now + limit;
  int code = tm.Run([] { KorvaMain(""); });
  return code;
}

// A working directory for the program, in memory where the machine lets us write in /dev/shm
// (thousands of saves, each with its fsyncs), else in the temporary directory (containers and
// chroots may have no /dev/shm, or one that is read-only).
class WorkDirectory {
 public:
  WorkDirectory() {
    previous_ = std::filesystem::current_path();
    std::string pattern = "/dev/shm/korva-bad-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      pattern = (std::filesystem::temp_directory_path() / "korva-bad-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    }
    path = pattern;
    chmod(path.c_str(), 0755);
    std::filesystem::current_path(path);
  }
  ~WorkDirectory() {
    std::filesystem::current_path(previous_);
    chmod(path.c_str(), 0755);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return path + "/" + name; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string path;

 private:
  std::filesystem::path previous_;
};

// ---- Files ---------------------------------------------------------------------------------

// Genres of nine numbered questions each: a game lost in stage 1 finds its eight questions.
std::string QuizFile() { return NumberedQuizFile({9, 9, 9, 9, 9, 9, 9, 9}); }

// Three players with figures, rankings naming them, patterned bytes behind the used ones.
std::string PlayerFile() {
  const char* names[] = {"ＡＬＩＣＥ", "ＢＯＢ", "ｃａｒｏｌ"};
  std::string file;
  for (int i = 1; i <= 10; ++i) {
    PlayerBytes p;
    p.behind = static_cast<char>(0x40 + i);
    if (i <= 3) {
      p.name = NameField(platform::Utf8ToCp932(names[i - 1]));
      p.games = static_cast<int16_t>(3 * i);
      p.total = 250 * i;
      p.best = 120 * i;
      for (int g = 0; g < 8; ++g) {
        p.answered[g] = static_cast<uint32_t>(8 * i + g);
        p.correct[g] = static_cast<uint32_t>(4 * i + g / 2);
      }
      p.correctTime = 400 * i;
      p.wrongTime = 500 * i;
    }
    file += p.Slot();
  }
  for (int e = 1; e <= 30; ++e) {
    RankingBytes r;
    r.behind = static_cast<char>(0x60 + e);
    int rank = e <= 15 ? e : e - 15;
    if (rank <= 3) {
      r.name = NameField(platform::Utf8ToCp932(names[rank - 1]));
      r.score = 300 - 50 * rank;
      r.rateBits = 0x3F000000 + static_cast<uint32_t>(rank) * 0x100000;  // 0.53 .. 0.59
      r.stage = static_cast<int16_t>(rank == 1 ? 99 : 5 - rank);
      r.dateTime = "2026-01-0" + std::to_string(rank) + "12:34:56  ";
    }
    file += r.Slot();
  }
  return file;
}

// The first player slot whose name begins with byte 0 (1..10), or 0: where a registration goes.
int FirstFreeSlot(const std::string& image) {
  for (int i = 1; i <= 10; ++i)
    if (image[static_cast<size_t>(i - 1) * 128] == '\0') return i;
  return 0;
}

// The image with slot `slot` holding a new player named ｚ, as a registration writes it.
std::string WithNewPlayer(std::string image, int slot) {
  PlayerBytes z;
  z.name = NameField("ｚ"_sj);
  image.replace(static_cast<size_t>(slot - 1) * 128, 98, z.Slot().substr(0, 98));
  return image;
}

// ---- Quiz data files -----------------------------------------------------------------------

struct QuizOutcome {
  int code = 0;
  bool menu = false;       // the main menu was reached
  bool gameEnded = false;  // the game ended and the menu came back
  std::string screen;
};

// Starts the program on `quiz`, plays one game without answering, and leaves from the menu.
QuizOutcome PlayOnQuizFile(WorkDirectory& dir, const std::string& quiz) {
  WriteBytes(dir.File("QDATA.KVQ"), quiz);
  WriteBytes(dir.File("KORVAPLY.DAT"), PlayerFile());
  TestMachine tm;
  User user(tm);
  user.Then("終了する", {"\r"}).Then("あなたの名前を選んで下さい", {"\r"}).Then("終了する", kQuit);
  user.Whenever("なにかキーを押して下さい", {" "}).Whenever("AnyKey", {" "});
  QuizOutcome outcome;
  outcome.code = RunKorva(tm);
  outcome.menu = user.StepsDone() >= 1;
  outcome.gameEnded = user.AllStepsDone();
  outcome.screen = tm.Screen();
  ResetProgram();
  return outcome;
}

void ExpectQuizOutcome(const QuizOutcome& o, const std::string& what) {
  EXPECT_EQ(o.code, 0) << what << "\n" << o.screen;
  if (!o.menu) {
    EXPECT_NE(o.screen.find("指定のデータがクイズデータではありません。\nまたは、ファイルがクラッシュしています。"),
              std::string::npos) << what << "\n" << o.screen;
  } else if (!o.gameEnded) {
    EXPECT_EQ(o.screen.substr(0, o.screen.find('\n')), "クイズデータが尽きました。") << what << "\n" << o.screen;
  } else {
    EXPECT_EQ(o.screen.find_first_not_of('\n'), std::string::npos) << what << "\n" << o.screen;
  }
}

TEST(BadQuizFile, CutShortAtEveryLengthOfItsFirstRecords) {
  const std::string quiz = QuizFile();
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 520; ++n) lengths.push_back(n);
  for (size_t record = 2; record <= 10; ++record)
    for (size_t at : {0, 1, 18, 19, 20, 21, 22, 41, 42, 100, 255})
      lengths.push_back((record - 1) * 256 + at);
  for (size_t questions : {8, 9, 16, 40, 71, 72}) lengths.push_back((8 + questions) * 256 - 1);
  WorkDirectory dir;
  int menus = 0, games = 0;
  for (size_t length : lengths) {
    QuizOutcome o = PlayOnQuizFile(dir, quiz.substr(0, length));
    ExpectQuizOutcome(o, "cut at " + std::to_string(length));
    // Only the 42 bytes of the header decide whether the file is taken.
    EXPECT_EQ(o.menu, length >= 42) << "cut at " << length;
    menus += o.menu;
    games += o.gameEnded;
  }
  // With eight questions of the file left a game is played to its end.
  EXPECT_GT(games, 0);
  EXPECT_GT(menus, games);
}

TEST(BadQuizFile, CountsAndRecordNumbersOutOfRange) {
  const std::string quiz = QuizFile();
  const int16_t records = static_cast<int16_t>(quiz.size() / 256);  // 80
  WorkDirectory dir;
  for (int genre = 1; genre <= 8; ++genre) {
    const size_t at = static_cast<size_t>(genre - 1) * 256;
    const int16_t base = static_cast<int16_t>(8 + 9 * (genre - 1));
    struct Case {
      const char* field;
      size_t offset;
      int16_t value;
    } cases[] = {
        {"count", kGenreQuestionCountAt, 0},
        {"count", kGenreQuestionCountAt, -1},
        {"count", kGenreQuestionCountAt, 32767},
        {"count", kGenreQuestionCountAt, -32768},
        {"count", kGenreQuestionCountAt, static_cast<int16_t>(records - base + 1)},  // one past the last record
        {"base", kGenreBaseRecordAt, 0},
        {"base", kGenreBaseRecordAt, -1},
        {"base", kGenreBaseRecordAt, 32767},
        {"base", kGenreBaseRecordAt, -32768},
        {"base", kGenreBaseRecordAt, records},  // the first question past the end
        {"base", kGenreBaseRecordAt, static_cast<int16_t>(records - 1)},  // a genre of 9 with 1 record left
    };
    for (const Case& c : cases) {
      std::string bad = quiz;
      PutLe16(bad, at + c.offset, c.value);
      ExpectQuizOutcome(PlayOnQuizFile(dir, bad),
                        "genre " + std::to_string(genre) + " " + c.field + " " + std::to_string(c.value));
    }
  }
  // Every genre empty, or every genre pointing past the end: the first stage cannot be drawn.
  for (size_t offset : {kGenreQuestionCountAt, kGenreBaseRecordAt}) {
    std::string bad = quiz;
    for (int genre = 0; genre < 8; ++genre)
      PutLe16(bad, genre * kQuizRecordSize + offset, offset == kGenreQuestionCountAt ? 0 : 32767);
    QuizOutcome o = PlayOnQuizFile(dir, bad);
    EXPECT_TRUE(o.menu);
    EXPECT_FALSE(o.gameEnded);
    ExpectQuizOutcome(o, "all genres broken at offset " + std::to_string(offset));
  }
}

// ---- Player data files ---------------------------------------------------------------------

struct PlayerOutcome {
  int code = 0;
  size_t stepsDone = 0, steps = 0;
  std::string screen;
};

// Starts the program with `players` as its player data file, registers ｚ, shows what the
// file's bytes reach (the rankings when `rankings`, the personal data of player `figures`
// when it is not 0) and leaves from the menu.
PlayerOutcome RunOnPlayerFile(WorkDirectory& dir, const std::string& players, bool rankings, int figures) {
  WriteBytes(dir.File("KORVAPLY.DAT"), players);
  TestMachine tm;
  User user(tm);
  user.Then("終了する", kRegister).Then("入力して下さい", {"ｚ"_sj, "\r"});
  if (rankings) user.Then("終了する", kRankings).Then("AnyKey：次へ", {" "}).Then("AnyKey：戻る", {" "});
  if (figures > 0) {
    std::vector<std::string> choose(static_cast<size_t>(figures - 1), kDown);
    choose.push_back("\r");
    user.Then("終了する", kPersonalData).Then("誰のデータを見ますか", choose).Then("AnyKey：戻る", {" "});
    user.Then("誰のデータを見ますか", {"\x1b"});
  }
  user.Then("終了する", kQuit);
  PlayerOutcome o;
  o.code = RunKorva(tm);
  o.steps = 3 + (rankings ? 3 : 0) + (figures > 0 ? 4 : 0);
  o.stepsDone = user.StepsDone();
  o.screen = tm.Screen();
  ResetProgram();
  return o;
}

// The program ran to the end of the session and left the file as the registration wrote it.
void ExpectSavedOver(const PlayerOutcome& o, const std::string& before, const std::string& file,
                     const std::string& what) {
  EXPECT_EQ(o.code, 0) << what;
  EXPECT_EQ(o.stepsDone, o.steps) << what << "\n" << o.screen;
  EXPECT_EQ(o.screen.find_first_not_of('\n'), std::string::npos) << what << "\n" << o.screen;
  ASSERT_GE(file.size(), 5120u) << what;
  std::string image = before.substr(0, std::min<size_t>(before.size(), 5120));
  image += EmptyFileBytes().substr(image.size());
  std::string expected = WithNewPlayer(image, FirstFreeSlot(image));
  if (before.size() > 5120) expected += before.substr(5120);
  EXPECT_EQ(file, expected) << what;
}

TEST(BadPlayerFile, CutShortAtManyLengths) {
  const std::string players = PlayerFile();
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 5120; n += 32) lengths.push_back(n);
  for (size_t n : {1, 15, 16, 17, 97, 98, 99, 127, 129, 383, 385, 1279, 1281, 1295, 1305, 1325, 1326, 1327, 5119})
    lengths.push_back(n);
  WorkDirectory dir;
  WriteBytes(dir.File("QDATA.KVQ"), QuizFile());
  for (size_t length : lengths) {
    const std::string before = players.substr(0, length);
    PlayerOutcome o = RunOnPlayerFile(dir, before, length > 1280, 1);
    ExpectSavedOver(o, before, ReadBytes(dir.File("KORVAPLY.DAT")), "cut at " + std::to_string(length));
  }
  // Bytes past the forty records are kept by the save.
  const std::string longer = players + "tail";
  PlayerOutcome o = RunOnPlayerFile(dir, longer, true, 2);
  ExpectSavedOver(o, longer, ReadBytes(dir.File("KORVAPLY.DAT")), "a longer file");
}

TEST(BadPlayerFile, NumbersAtTheEndsOfTheirRanges) {
  // A game count of 1 with the largest total, per-genre counts at their 16-bit ends, the
  // largest times, and rates that are not numbers: the screens show them and go on.
  std::string players = PlayerFile();
  PutLe(players, kPlayerGamesPlayedAt, 1, 2);
  PutLe(players, kPlayerTotalScoreAt, 0x7FFFFFFF, 4);
  PutLe(players, kPlayerBestScoreAt, 0x80000000, 4);
  PutLe(players, kPlayerAnsweredByGenreAt, 0x7FFF, 4);
  PutLe(players, kPlayerCorrectByGenreAt, 0xFFFF8000, 4);
  PutLe(players, kPlayerCorrectTimeTotalAt, 0x80000000, 4);
  PutLe(players, kPlayerWrongTimeTotalAt, 0x7FFFFFFF, 4);
  PutLe(players, 10 * kRecordLength + kRankingScoreAt, 0x7FFFFFFF, 4);
  PutLe(players, 10 * kRecordLength + kRankingCorrectRateAt, 0x7FC00000, 4);  // NaN
  PutLe(players, 11 * kRecordLength + kRankingCorrectRateAt, 0x7F800000, 4);  // infinity
  PutLe(players, 25 * kRecordLength + kRankingCorrectRateAt, 0xFF800000, 4);  // minus infinity
  PutLe(players, 25 * kRecordLength + kRankingStageReachedAt, 0x8000, 2);
  WorkDirectory dir;
  WriteBytes(dir.File("QDATA.KVQ"), QuizFile());
  PlayerOutcome o = RunOnPlayerFile(dir, players, true, 1);
  ExpectSavedOver(o, players, ReadBytes(dir.File("KORVAPLY.DAT")), "numbers at their ends");
}

TEST(BadPlayerFile, EveryByteFlipped) {
  const std::string players = PlayerFile();
  WorkDirectory dir;
  WriteBytes(dir.File("QDATA.KVQ"), QuizFile());
  for (size_t at = 0; at < players.size(); ++at) {
    std::string flipped = players;
    flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
    // The screens that show the flipped byte: the player's figures, or the rankings.
    size_t record = at / 128 + 1, offset = at % 128;
    int listed = FirstFreeSlot(flipped) - 1;
    int figures = record <= static_cast<size_t>(listed) && offset < 98 ? static_cast<int>(record) : 0;
    bool rankings = record > 10 && offset < 46;
    PlayerOutcome o = RunOnPlayerFile(dir, flipped, rankings, figures);
    ExpectSavedOver(o, flipped, ReadBytes(dir.File("KORVAPLY.DAT")), "byte " + std::to_string(at) + " flipped");
    if (::testing::Test::HasFailure()) break;  // one byte's report is enough
  }
}

}  // namespace

namespace {

// ---- Texts that are not CP932 --------------------------------------------------------------

// One text row (1-based) of a screen as ScreenText gives it.
std::string RowOf(const std::string& screen, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

TEST(BadTexts, NamesShowAsQuestionMarksOrBlanks) {
  // Bytes CP932 does not use, control bytes, a lead byte cut off at the field's end, a lead
  // byte before a blank and an unassigned double-byte code: each character shows as "?" or
  // a blank, and what follows the name stays in its columns.
  struct Name {
    std::string bytes;
    std::string shown;   // the 16 columns of the name field written alone
    std::string ranked;  // those and the blank after them in a ranking row
  } names[] = {
      {std::string("\x80\xA0\xFD\xFE\xFF", 5), "?????" + std::string(11, ' '), "?????" + std::string(12, ' ')},
      {std::string("\x07\x0D\x0A\x1B" "AB", 6), "    AB" + std::string(10, ' '), "    AB" + std::string(11, ' ')},
      // the cut lead byte alone is one narrow box; in a ranking row it pairs with the blank
      // after it: one wide box, "?" for each of its two columns
      {"ＡＢ"_sj + std::string(11, ' ') + "\x81", "ＡＢ" + std::string(11, ' ') + "?", "ＡＢ" + std::string(11, ' ') + "??"},
      {std::string("\x81 x\xEB\x40y", 6), "??x??y" + std::string(10, ' '), "??x??y" + std::string(11, ' ')},
  };
  std::string players;
  for (int i = 1; i <= 10; ++i) {
    PlayerBytes p;
    if (i <= 4) {
      p.name = NameField(names[i - 1].bytes);
      p.games = 1;
    }
    players += p.Slot();
  }
  for (int e = 1; e <= 30; ++e) {
    RankingBytes r;
    int rank = e <= 15 ? e : e - 15;
    if (rank <= 4) {
      r.name = NameField(names[rank - 1].bytes);
      r.score = 10;
      r.stage = 1;
      r.dateTime = "2026-01-0112:00:00  ";
    }
    players += r.Slot();
  }
  std::string quiz = QuizFile();
  quiz.replace(0, 16, NameField(std::string("\xFF\xFE" "ab\x07\x81 \xEB\x40", 9)));

  WorkDirectory dir;
  WriteBytes(dir.File("QDATA.KVQ"), quiz);
  WriteBytes(dir.File("KORVAPLY.DAT"), players);
  TestMachine tm;
  User user(tm);
  user.Then("終了する", kRegister).Then("入力して下さい", {"\x1b"});
  user.Then("終了する", kRankings).Then("AnyKey：次へ", {" "}).Then("AnyKey：戻る", {" "});
  user.Then("終了する", kPersonalData).Then("誰のデータを見ますか", {"\r"}).Then("AnyKey：戻る", {" "});
  user.Then("誰のデータを見ますか", {"\x1b"}).Then("終了する", kQuit);
  EXPECT_EQ(RunKorva(tm), 0);
  ASSERT_TRUE(user.AllStepsDone()) << tm.Screen();
  ResetProgram();
  EXPECT_EQ(ReadBytes(dir.File("KORVAPLY.DAT")), players);  // the registration was left

  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    // The roster, and both ranking pages: rank, name, then the same score, rate, stage, date.
    EXPECT_EQ(RowOf(user.SeenAt(1), i + 3), std::string(34, ' ') + trimmed(names[i].shown));
    for (size_t page : {3, 4}) {
      const std::string first = RowOf(user.SeenAt(page), 6);
      const std::string rest = first.substr(10 + names[0].ranked.size());
      EXPECT_EQ(RowOf(user.SeenAt(page), i + 6), "       " + std::to_string(i + 1) + "  " + names[i].ranked + rest);
    }
  }
  // The personal data screen: the player's name, and the genre name in full and as a label.
  const std::string& figures = user.SeenAt(7);
  EXPECT_EQ(RowOf(figures, 2), std::string(14, ' ') + "?????");
  const std::string genre2 = RowOf(figures, 12);
  EXPECT_EQ(RowOf(figures, 11), "    ??ab ????" + std::string(7, ' ') + genre2.substr(4 + std::string("ジャンル2").size() + 7));
  EXPECT_NE(figures.find("??ab\n"), std::string::npos) << figures;
}

}  // namespace

namespace {

TEST(BadTexts, QuestionTextsShowBrokenBytesAsBlanks) {
  std::string question = "問題"_sj + "\x01\xFF\x80" + "です"_sj;
  question.resize(116, ' ');
  std::string choices[5] = {"正解"_sj + "\x07\xFD", "誤一"_sj + "\x81", "誤二"_sj, "誤三"_sj, "\xEB\x40" + "誤四"_sj};
  for (std::string& c : choices) c.resize(28, ' ');
  choices[2][27] = '\x82';  // a lead byte whose trail byte would open the next choice
  std::string record = question + choices[0] + choices[1] + choices[2] + choices[3] + choices[4];
  for (char& c : record) c = static_cast<char>(c ^ 0xA7);
  std::string quiz = QuizFile().substr(0, 8 * 256);
  for (int q = 0; q < 72; ++q) quiz += record;

  WorkDirectory dir;
  WriteBytes(dir.File("QDATA.KVQ"), quiz);
  WriteBytes(dir.File("KORVAPLY.DAT"), PlayerFile());
  TestMachine tm;
  User user(tm);
  user.Then("終了する", {"\r"}).Then("あなたの名前を選んで下さい", {"\r"}).Then("誤四", {}).Then("終了する", kQuit);
  EXPECT_EQ(RunKorva(tm), 0);
  ASSERT_TRUE(user.AllStepsDone()) << tm.Screen();
  ResetProgram();

  // The question shows its two-byte characters only; each choice keeps its 28 columns, the
  // broken bytes blank, and the unassigned code is the one wide box of the screen, "?" in
  // each of its two columns.
  const std::string screen = user.SeenAt(2);
  std::vector<std::string> rows;
  for (size_t start = 0; start < screen.size();) {
    size_t end = screen.find('\n', start);
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '?'), 2) << screen;
  EXPECT_NE(screen.find("問題です　"), std::string::npos) << screen;
  for (const char* choice : {"正解", "誤一", "誤二", "誤三", "??誤四"}) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
      return r.size() >= std::strlen(choice) && r.compare(r.size() - std::strlen(choice), std::string::npos, choice) == 0;
    });
    ASSERT_NE(row, rows.end()) << choice << "\n" << screen;
    // from column 21 on (the score panel takes the columns before)
    const std::string shown = std::string(4, ' ') + "　　" + choice;
    EXPECT_EQ(row->substr(row->size() - std::min(row->size(), shown.size())), shown) << screen;
  }
}

}  // namespace

namespace {

// ---- A directory the program may not write, a full disk -------------------------------------

using players_test::InChildProcess;

// Starts the program, registers ｚ, waits for `message` and leaves: "exit CODE, seen" when
// every step came.  Answers "y" after each text of `startUp` and then of `save`.
std::string RegisterAndLeave(const std::string& message, const std::vector<std::string>& startUp = {},
                             const std::vector<std::string>& save = {}) {
  TestMachine tm;
  User user(tm);
  for (const std::string& text : startUp) user.Then(text, {"y", "\r"});
  user.Then("終了する", kRegister).Then("入力して下さい", {"ｚ"_sj, "\r"});
  for (const std::string& text : save) user.Then(text, {"y", "\r"});
  user.Then(message, {}).Then("終了する", kQuit);
  int code = RunKorva(tm);
  ResetProgram();
  return "exit " + std::to_string(code) + (user.AllStepsDone() ? ", seen" : ", not seen:\n" + tm.Screen());
}

TEST(BadDirectory, WithoutWritePermission) {
  WorkDirectory dir;
  WriteBytes(dir.File("QDATA.KVQ"), QuizFile());
  WriteBytes(dir.File("KORVAPLY.DAT"), PlayerFile());
  chmod(dir.path.c_str(), 0555);
  // Root writes anywhere: the program runs as an ordinary user when the tests run as root.
  EXPECT_EQ(AsUnprivileged([] { return RegisterAndLeave("書き込み禁止で保存できません。"); }), "exit 0, seen");
  EXPECT_EQ(ReadBytes(dir.File("KORVAPLY.DAT")), PlayerFile());
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVAPLY.DAT", "QDATA.KVQ"}));

  // Without a player data file: it cannot be created; the program asks for the players and
  // for the rankings, reaches the menu, and asks again at the save, which says why it fails.
  // (Only root removes a file from a directory without write permission: it is opened for
  // the removal.)
  // A missing player file beside a quiz in a read-only directory would go to the user's data
  // directory, as for an installed quiz: here there is none to be made.
  chmod(dir.path.c_str(), 0755);
  std::filesystem::remove(dir.File("KORVAPLY.DAT"));
  chmod(dir.path.c_str(), 0555);
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string previousDataHome = dataHome ? dataHome : "";
  setenv("XDG_DATA_HOME", dir.File("no-such").c_str(), 1);
  EXPECT_EQ(AsUnprivileged([] {
              return RegisterAndLeave("書き込み禁止で作成できません。", {"新しく作成しますか", "書き込み禁止で作成できません。"},
                                      {"新しく作成しますか"});
            }),
            "exit 0, seen");
  if (dataHome) setenv("XDG_DATA_HOME", previousDataHome.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"QDATA.KVQ"}));
}

TEST(BadDirectory, FullDisk) {
  // A small file system of its own, in a mount namespace of a child process; where the
  // machine does not allow one, the file layer fails the writes with ENOSPC instead.
  WorkDirectory dir;
  const std::string report = InChildProcess([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=64k") != 0 || chdir(dir.path.c_str()) != 0)
      return std::string("no mount");
    WriteBytes(dir.File("QDATA.KVQ"), QuizFile());
    WriteBytes(dir.File("KORVAPLY.DAT"), PlayerFile());
    {
      std::ofstream filler(dir.File("FILLER"), std::ios::binary);
      std::string block(1024, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
      }
    }
    std::string r = RegisterAndLeave("ディスクが一杯で保存できません。") + "\n";
    r += ReadBytes(dir.File("KORVAPLY.DAT")) == PlayerFile() ? "kept\n" : "changed\n";
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) r += e.path().filename().string() + " ";
    std::filesystem::remove(dir.File("FILLER"));
    r += "\n" + RegisterAndLeave("あなたの名前を登録しました。") + "\n";
    r += ReadBytes(dir.File("KORVAPLY.DAT")) == WithNewPlayer(PlayerFile(), 4) ? "saved" : "not saved";
    return r;
  });
  if (report != "no mount") {
    EXPECT_EQ(report.substr(0, report.find('\n', report.find('\n') + 1)), "exit 0, seen\nkept") << report;
    EXPECT_EQ(report.find(".tmp"), std::string::npos) << report;  // no temporary file left
    EXPECT_EQ(report.substr(report.rfind("exit")), "exit 0, seen\nsaved") << report;
    return;
  }
  std::fprintf(stderr, "no mount allowed: ENOSPC injected\n");
  WriteBytes(dir.File("QDATA.KVQ"), QuizFile());
  WriteBytes(dir.File("KORVAPLY.DAT"), PlayerFile());
  platform::SetFileFaultHook([](platform::FileCall call) { return call == platform::FileCall::kWrite ? ENOSPC : 0; });
  EXPECT_EQ(RegisterAndLeave("ディスクが一杯で保存できません。"), "exit 0, seen");
  platform::SetFileFaultHook(nullptr);
  EXPECT_EQ(ReadBytes(dir.File("KORVAPLY.DAT")), PlayerFile());
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"KORVAPLY.DAT", "KORVAPLY.DAT.LCK", "QDATA.KVQ"}));
  EXPECT_EQ(RegisterAndLeave("あなたの名前を登録しました。"), "exit 0, seen");
  EXPECT_EQ(ReadBytes(dir.File("KORVAPLY.DAT")), WithNewPlayer(PlayerFile(), 4));
}

}  // namespace

namespace {

// ---- korva-sim scripts ---------------------------------------------------------------------

TEST(BadScript, RefusedWithLineAndColumn) {
  std::string nested;
  for (int level = 1; level <= 101; ++level) nested += "REPEAT 1 ";
  nested += "ENTER";
  for (int level = 1; level <= 101; ++level) nested += " END";
  const struct {
    std::string script, error;
  } cases[] = {
      {"WAIT nan", "1:6: a number is expected"},
      {"ENTER\n  WAIT -inf", "2:8: a number is expected"},
      {"UNTIL \"x\" inf", "1:11: unknown word \"inf\""},
      {"MOUSE 1e300", "1:1: MOUSE needs a motion of at most 2147483647 either way"},
      {"REPEAT 3e9 ENTER END", "1:1: REPEAT needs a count of at most 2147483647"},
      {"REPEAT NaN ENTER END", "1:8: a number is expected"},
      {nested, "1:901: WHEN and REPEAT nest at most 100 deep"},
      {"WHEN \"a\" " + nested + " END", "1:901: WHEN and REPEAT nest at most 100 deep"},
  };
  for (const auto& c : cases) {
    std::vector<headless::Step> steps;
    std::string error;
    EXPECT_FALSE(headless::ParseScript(c.script, steps, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script.substr(0, 40);
  }
  // A hundred levels are fine.
  std::vector<headless::Step> steps;
  std::string error;
  EXPECT_TRUE(headless::ParseScript(nested.substr(9, nested.size() - 13), steps, error)) << error;
}

}  // namespace

namespace {

// ---- kvq sources ---------------------------------------------------------------------------

TEST(BadKvqSource, GenreNamesEndingInBlanksBuildAgainFromTheirDump) {
  const std::string choices = "\t正解\t誤一\t誤二\t誤三\t誤四\n";
  const std::string source =
      "#genre:1:歴史 \n#genre:2:ab  \n#genre:3:科学　\n1\t問題一" + choices + "2\t問題二" + choices;
  kvq::QuizSource quiz;
  std::vector<kvq::Diagnostic> diagnostics;
  ASSERT_TRUE(kvq::ParseSources({{"blanks.tsv", source}}, quiz, diagnostics));
  const std::string file = kvq::BuildQuizFile(quiz);
  // The blanks at the end are padding like the rest of the field.
  EXPECT_EQ(file.substr(0, 16), "歴史"_sj + std::string("\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40", 12));
  EXPECT_EQ(file.substr(256, 16), "ab" + std::string("\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40", 14));
  std::string dumped;
  ASSERT_TRUE(kvq::DumpQuizFile(file, "blanks.kvq", dumped, diagnostics)) << dumped;
  kvq::QuizSource again;
  ASSERT_TRUE(kvq::ParseSources({{"dumped.tsv", dumped}}, again, diagnostics));
  EXPECT_EQ(kvq::BuildQuizFile(again), file);
}

}  // namespace
