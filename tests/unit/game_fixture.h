// Shared by the game tests: a small quiz data file and a player data file in a fresh
// temporary directory, the program's start-up, and a player who answers from the screen.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "frame/locate.h"
#include "frame/main_program.h"
#include "frame/options.h"
#include "frontend/headless/answer_oracle.h"
#include "game/game.h"
#include "platform/cp932.h"
#include "players/player_file.h"
#include "players_fixture.h"
#include "quiz/deck.h"
#include "quiz/quiz_data.h"
#include "quiz/quiz_format.h"
#include "test_machine.h"

namespace game_test {

using players_test::PlayerBytes;
using players_test::RankingBytes;
using players_test::ReadBytes;
using players_test::Record;
using players_test::WriteBytes;

inline std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// Full-width digits of a number, UTF-8.
inline std::string WideNumber(int n) {
  std::string digits = std::to_string(n), out;
  for (char d : digits) platform::AppendUtf8(out, U'０' + (d - '0'));
  return out;
}

inline std::string Padded(std::string cp932, size_t width) {
  cp932.resize(width, ' ');
  return cp932;
}

// The fixture's texts (CP932).  Every question text is different; choice 1 is the right one.
inline std::string QuestionText(int g, int q) {
  return Sj("ジャンル" + WideNumber(g) + "の第" + WideNumber(q) + "問です。正しい答えを一つ選んで下さい。");
}
inline std::string ChoiceText(int g, int q, int c) {
  static const char* const kinds[] = {"", "正解", "誤答Ａ", "誤答Ｂ", "誤答Ｃ", "誤答Ｄ"};
  return Sj(std::string(kinds[c]) + "　" + WideNumber(g) + "の" + WideNumber(q));
}
inline std::string GenreName(int g) { return Sj("ジャンル" + WideNumber(g)); }

// A quiz data file with counts[g] questions in genre g (1..8), stored genre after genre.
inline std::string QuizFileBytes(const std::array<int, 9>& counts) {
  std::string file(8 * kQuizRecordSize, '\0');
  int base = 8;
  for (int g = 1; g <= 8; ++g) {
    GenreRecord genre;
    std::string name = Padded(GenreName(g), 16);
    std::copy(name.begin(), name.end(), genre.genreName.begin());
    genre.questionCount = static_cast<int16_t>(counts[g]);
    genre.baseRecord = static_cast<int16_t>(base);
    if (g == 1) {
      std::string player = Padded("KORVA.PLD", 12);
      std::copy(player.begin(), player.end(), genre.playerFileName.begin());
      std::copy(kFileMagic, kFileMagic + 8, genre.fileMagic.begin());
    }
    EncodeGenreRecord(genre, reinterpret_cast<uint8_t*>(&file[(g - 1) * kQuizRecordSize]));
    base += counts[g];
  }
  for (int g = 1; g <= 8; ++g) {
    for (int q = 1; q <= counts[g]; ++q) {
      std::string record = Padded(QuestionText(g, q), 116);
      for (int c = 1; c <= 5; ++c) record += Padded(ChoiceText(g, q, c), 28);
      file += UnscrambleText(record);
    }
  }
  return file;
}

inline std::array<int, 9> Counts(int each) {
  std::array<int, 9> counts{};
  for (int g = 1; g <= 8; ++g) counts[g] = each;
  return counts;
}

// A stage table of the given rows (element 0 unused).
inline std::vector<StageRow> Stages(std::initializer_list<StageRow> rows) {
  std::vector<StageRow> stages(1);
  stages.insert(stages.end(), rows);
  return stages;
}

inline std::string PlayerName() { return players_test::NameField(Sj("テスト")); }

// The player data file with the one registered player "テスト" in slot 1.
inline std::string PlayerFileBytes(const PlayerBytes& player, const std::vector<RankingBytes>& rankings = {}) {
  std::string s = player.Slot();
  for (int i = 2; i <= 10; ++i) s += PlayerBytes{}.Slot();
  for (int i = 1; i <= 30; ++i) s += i <= static_cast<int>(rankings.size()) ? rankings[i - 1].Slot() : RankingBytes{}.Slot();
  return s;
}

inline uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

inline int32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return static_cast<int32_t>(v);
}
inline int16_t Le16(const std::string& s, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// ---- The player at the keyboard --------------------------------------------------------

struct Answer {
  enum Kind { kRight, kWrong, kTimeOut } kind = kRight;
  double delay = 0.5;  // seconds from the first cycle of the countdown to Enter
};

inline Answer Right(double delay = 0.5) { return {Answer::kRight, delay}; }
inline Answer Wrong(double delay = 0.5) { return {Answer::kWrong, delay}; }
inline Answer TimeOut() { return {Answer::kTimeOut, 0}; }

// Bytes of `count` cells from (row, column), 1-based.
inline std::string Cells(const platform::FrontEndFace& m, int row, int column, int count) {
  std::string s;
  for (int c = column - 1; c < column - 1 + count; ++c) s += static_cast<char>(m.Cell(row - 1, c).byte);
  return s;
}

// The countdown's cursor in the cursor cells of a choice row: 0 when none shows.
inline int CursorRow(const platform::FrontEndFace& m) {
  for (int row = 12; row <= 16; ++row) {
    std::string c = Cells(m, row, 25, 4);
    if (!(m.Cell(row - 1, 24).attr & platform::kAttrReverse)) continue;
    bool ok = (c[0] == ' ' || (c[0] >= '1' && c[0] <= '9'));
    for (int i = 1; i < 4; ++i) ok = ok && (c[i] == '-' || c[i] == '>' || c[i] == ' ');
    if (ok && c.find_first_of("->") != std::string::npos) return row;
  }
  return 0;
}

// Reacts to the screen at every service step: answers questions as `answer` says, stops
// each roulette when the item before the wanted outcome is highlighted, chooses genres, and
// keeps what a person would have noticed.
class Player {
 public:
  std::function<Answer(int question)> answer = [](int) { return Right(); };
  std::vector<int> rouletteWanted;   // outcome item per roulette; -1 or missing: stop at once
  std::vector<int> genreChoices;     // item per genre selection (1..5); missing: 1
  std::vector<std::string> watched;  // UTF-8 texts whose screens are kept when they appear

  // Results.
  int questions = 0;                       // countdowns seen
  std::vector<std::string> judgements;     // per question: mark and points, "○1000" (UTF-8)
  std::vector<int> judgementRows;          // per question: the row of the mark
  std::vector<std::string> questionScreens;  // per question: the screen as its countdown starts
  int roulettes = 0;
  std::vector<std::vector<std::string>> rouletteFirstWindows;  // items after the first tick
  std::vector<std::vector<std::string>> rouletteLastWindows;   // items as the list stopped
  int genreSelections = 0;
  std::map<std::string, std::vector<std::string>> screens;  // watched text -> screens
  std::map<std::string, std::vector<double>> times;       // watched text -> when it appeared
  std::map<std::string, long> litPixels;   // watched text -> non-black pixels at first sight

  void Attach(TestMachine& tm) {
    host_ = &tm.host;
    tm.host.onService = [this](platform::FrontEndFace& m) { Service(m); };
  }

 private:
  enum class State { kIdle, kCountdown, kJudged };
  State state_ = State::kIdle;
  TestHost* host_ = nullptr;
  int judgementRow_ = 0;
  std::string mark_;
  bool rouletteStopped_ = false;
  bool inRoulette_ = false;
  bool genrePicked_ = false;
  bool playerChosen_ = false;
  std::map<std::string, bool> present_;

  std::string screen_;

  bool Shows(const std::string& utf8) const { return screen_.find(utf8) != std::string::npos; }

  void Service(platform::FrontEndFace& m) {
    double now = m.Now();
    screen_ = m.ScreenText();
    for (const std::string& text : watched) {
      bool shown = Shows(text);
      if (shown && !present_[text]) {
        screens[text].push_back(screen_);
        times[text].push_back(now);
        if (!litPixels.count(text)) {
          long lit = 0;
          for (int y = 0; y < platform::kHeight; ++y)
            for (int x = 0; x < platform::kWidth; ++x) lit += m.Pixel(x, y) != 0;
          litPixels[text] = lit;
        }
      }
      present_[text] = shown;
    }
    ChoosePlayer(m);
    if (m.textRows() != 20) return;
    Roulette(m);
    Genre(m);
    Question(m, now);
  }

  static std::vector<std::string> Window(const platform::FrontEndFace& m) {
    std::vector<std::string> items;
    for (int row = 12; row <= 16; ++row) items.push_back(Cells(m, row, 33, 16));
    return items;
  }

  void Roulette(platform::FrontEndFace& m) {
    bool chance = Shows("　　　チャンス　　　");
    if (chance && !inRoulette_) {
      inRoulette_ = true;
      rouletteStopped_ = false;
      ++roulettes;
      rouletteFirstWindows.emplace_back();
      rouletteLastWindows.emplace_back();
    }
    if (!chance) inRoulette_ = false;
    if (!inRoulette_ || !rouletteLoaded) return;
    bool ticking = false;
    for (int row = 12; row <= 16; ++row) ticking = ticking || m.Cell(row - 1, 32).attr == colorYellow + 8;
    if (!ticking) return;
    if (rouletteFirstWindows.back().empty()) rouletteFirstWindows.back() = Window(m);
    rouletteLastWindows.back() = Window(m);
    if (rouletteStopped_ || !Shows("なにかキーを押して下さい")) return;
    size_t index = static_cast<size_t>(roulettes - 1);
    int wanted = index < rouletteWanted.size() ? rouletteWanted[index] : -1;
    for (int row = 12; row <= 16; ++row) {
      if (m.Cell(row - 1, 32).attr != colorYellow + 8) continue;
      if (wanted < 0 || Cells(m, row, 33, 16) == rouletteItems[(wanted + 7) % 8]) {
        m.PushKey(" ");
        rouletteStopped_ = true;
      }
    }
  }

  // The player of slot 1, once the selector's cursor stands in front of the list.
  void ChoosePlayer(platform::FrontEndFace& m) {
    bool asked = m.textRows() == 25 && Shows("あなたの名前を選んで下さい。");
    if (!asked) {
      playerChosen_ = false;
      return;
    }
    if (playerChosen_ || !(m.Cell(2, 30).attr & platform::kAttrReverse)) return;
    m.PushKey("\r");
    playerChosen_ = true;
  }

  void Genre(platform::FrontEndFace& m) {
    bool asked = Shows("ジャンルを選んで下さい");
    if (!asked) {
      genrePicked_ = false;
      return;
    }
    if (genrePicked_ || CursorRow(m) != 12) return;
    size_t index = static_cast<size_t>(genreSelections++);
    int item = index < genreChoices.size() ? genreChoices[index] : 1;
    for (int i = 1; i < item; ++i) m.PushKey(std::string("\0P", 2));
    m.PushKey("\r");
    genrePicked_ = true;
  }

  void Question(platform::FrontEndFace& m, double now) {
    if (Shows("ジャンルを選んで下さい")) return;
    int cursor = CursorRow(m);
    if (state_ == State::kIdle && cursor) {
      Answer a = answer(questions + 1);
      std::vector<std::string> keys;
      if (a.kind != Answer::kTimeOut) keys = headless::AnswerKeys(m, a.kind == Answer::kRight);
      if (a.kind != Answer::kTimeOut && keys.empty()) return;  // not a question
      ++questions;
      questionScreens.push_back(screen_);
      state_ = State::kCountdown;
      for (size_t i = 0; i + 1 < keys.size(); ++i) m.PushKey(keys[i]);
      // The answer's Enter comes at its moment, as a person's key would, waking the wait.
      if (!keys.empty()) host_->pending.emplace(now + a.delay - 1e-9, "\r");
      mark_.clear();
    }
    if (state_ == State::kCountdown) {
      if (cursor) return;
      // The countdown ended: the judgement's mark stands in the cursor cells.
      for (int row = 12; row <= 16; ++row) {
        std::string cells = platform::Cp932ToUtf8(Cells(m, row, 25, 4));
        if (cells == " ○ " || cells == " × ") {
          judgementRow_ = row;
          mark_ = cells.substr(1, cells.size() - 2);
          state_ = State::kJudged;
        }
      }
      return;
    }
    if (state_ == State::kJudged) {
      std::string cells = platform::Cp932ToUtf8(Cells(m, judgementRow_, 25, 4));
      if (cells == " ○ " || cells == " × ") return;
      judgements.push_back(mark_ + cells);
      judgementRows.push_back(judgementRow_);
      state_ = State::kIdle;
    }
  }
};

// ---- The program -------------------------------------------------------------------------

class GameTest {
 public:
  explicit GameTest(const std::array<int, 9>& counts = Counts(17)) {
    char pattern[] = "/tmp/korva-game-XXXXXX";
    dir = mkdtemp(pattern);
    WriteBytes(dir + "/QDATA.KVQ", QuizFileBytes(counts));
    WriteBytes(dir + "/KORVA.PLD", PlayerFileBytes(PlayerBytes{PlayerName()}));
    player.Attach(tm);
  }
  ~GameTest() {
    ResetProgram();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // The start-up steps a game needs, in their order.
  void StartUp() {
    std::vector<std::string> arguments{dir + "/QDATA.KVQ"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    SetCommandTail(CommandTailFromArguments(arguments));
    InitGraphics();
    SetTextRows(25);
    ClearScreen();
    ReadOptions();
    LocateQuizFile();
    LoadPlayers(playerTable);
    LoadRankings(rankingTable);
    WaitSeconds(0);
    SeedRandom();
    LoadGenreTable();
    LoadStageTable();
  }

  // Starts the program and plays one game on `stages` (the program's table when empty).
  int Play(std::vector<StageRow> stages = {}) {
    return tm.Run([&] {
      StartUp();
      if (stages.empty()) stages = stageTable;
      PlayGame(stages, genreTable, playerTable, rankingTable);
    });
  }

  std::string FileBytes() const { return ReadBytes(dir + "/KORVA.PLD"); }
  std::string PlayerRecordBytes() const { return Record(FileBytes(), 1); }
  std::string RankingRecordBytes(int entry) const { return Record(FileBytes(), entry + 10); }
  std::vector<std::string> Frequencies() const {
    std::vector<std::string> out;
    for (const auto& e : tm.face.SoundLog()) out.push_back(std::to_string(static_cast<int>(e.frequency)));
    return out;
  }

  TestMachine tm;
  Player player;
  std::string dir;
  std::vector<std::string> options{"/S0"};
};

// A line of a kept screen (UTF-8), rows from 1.
inline std::string Line(const std::string& screen, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

}  // namespace game_test
