// The ranking pages and the personal data screen.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "players/player_file.h"
#include "sound/music.h"
#include "quiz/quiz_data.h"
#include "stats/personal_data.h"
#include "stats/rankings.h"
#include "test_machine.h"

namespace {

// Pads a fixed-size field the way these tests need it: text shorter than N bytes is followed by
// blanks, longer text is cut at N bytes, and no terminating zero is added.
template <size_t N>
void SetText(std::array<char, N>& field, const std::string& cp932) {
  field.fill(' ');
  std::memcpy(field.data(), cp932.data(), std::min(N, cp932.size()));
}

// Builds one place of the table. The score is in units of 100 points and the rate is a fraction:
// 1234 and 0.756f come out as １２３４００ and ７５．６％. The name is converted to CP932; the date is copied
// byte for byte, so it has to be plain ASCII.
RankingEntry Entry(const char* name, int32_t score, float rate, int16_t stage, const char* date) {
  RankingEntry e;
  SetText(e.name, platform::Utf8ToCp932(name));
  e.score = score;
  e.correctRate = rate;
  e.stageReached = stage;
  SetText(e.dateTime, date);
  return e;
}

// The table is a global, so it is put into a known state before a test fills in places. A name
// that starts with a zero byte stands for a free place, which the page shows as its number alone.
void EmptyRankings(RankingTable& table) {
  for (auto& e : table) {
    e = RankingEntry{};
    SetText(e.name, std::string(1, '\0'));
  }
}

}  // namespace

// Pins the chart's geometry: centre (472, 176), 0.8 pixels per percent, spokes numbered clockwise
// from 22.5 degrees right of the top. For spoke 1 at 100, 80 × sin 22.5° = 30.6 and 80 × cos 22.5°
// = 73.9, giving (472 + 31, 176 - 74) = (503, 102). The labels use the same function at 150, that
// is 120 pixels out.
TEST(Stats, ChartPointsOfTheSpokesAndLabels) {
  const int16_t spoke[8][2] = {{503, 102}, {546, 145}, {546, 207}, {503, 250},
                               {441, 250}, {398, 207}, {398, 145}, {441, 102}};
  const int16_t label[8][2] = {{518, 65}, {583, 130}, {583, 222}, {518, 287},
                               {426, 287}, {361, 222}, {361, 130}, {426, 65}};
  for (int16_t k = 1; k <= 8; ++k) {
    int16_t x = 0, y = 0;
    ChartPoint(k, 100, x, y);
    EXPECT_EQ(x, spoke[k - 1][0]) << k;
    EXPECT_EQ(y, spoke[k - 1][1]) << k;
    ChartPoint(k, 150, x, y);
    EXPECT_EQ(x, label[k - 1][0]) << k;
    EXPECT_EQ(y, label[k - 1][1]) << k;
    ChartPoint(k, 0, x, y);
    EXPECT_EQ(x, 472);
    EXPECT_EQ(y, 176);
  }
}

TEST(Stats, FreshRankingsShowTwoPagesOfEmptyPlaces) {
  TestMachine tm;
  EmptyRankings(rankingTable);
  tm.host.limit = 100;
  std::vector<std::string> pages;
  // Runs whenever the host is serviced. Once the first page is stored, the prompt looked for
  // changes, so the same page is not stored twice while it waits; the size check stops it after
  // the second.
  tm.host.onService = [&](platform::FrontEndFace& m) {
    const char* prompt = pages.empty() ? "AnyKey：次へ" : "AnyKey：戻る";
    if (pages.size() < 2 && m.ScreenContains(prompt)) {
      pages.push_back(m.ScreenText());
      // Any key turns the page, ESC too; typed a little later, as by a person.
      tm.TypeAt(m.Now() + 0.5, pages.size() == 1 ? "\x1b" : "a");
    }
  };
  EXPECT_EQ(tm.Run([] { ShowRankings(rankingTable); }), -1);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find(" 得点ランキング"), std::string::npos);
  EXPECT_NE(pages[0].find("AnyKey：次へ"), std::string::npos);
  EXPECT_NE(pages[1].find("正答率ランキング"), std::string::npos);
  EXPECT_NE(pages[1].find("AnyKey：戻る"), std::string::npos);
  // Read after ShowRankings has returned, so these rows are the second page, still on the screen.
  // The 15 places fill rows 6 to 20.
  EXPECT_EQ(tm.Row(5), "      　　プレーヤー名　　　　　　得　点　　　正答率　　ｽﾃｰｼﾞ 　日　付　　");
  EXPECT_EQ(tm.Row(6), "       1");
  EXPECT_EQ(tm.Row(20), "      15");
}

// The three entries cover the widths and special cases of the columns: a six-digit and a zero
// score, a rate of 100 %, and stages of one digit, two digits and 99, which is shown as クリア.
TEST(Stats, RankingRowsShowScoreRateStageAndDate) {
  TestMachine tm;
  EmptyRankings(rankingTable);
  rankingTable[1] = Entry("ＫＯＲＶＡ", 1234, 0.756f, 5, "2026-12-20");
  rankingTable[2] = Entry("たろう", 5, 1.0f, 99, "2026-12-21");
  rankingTable[3] = Entry("はなこ", 0, 0.5f, 16, "2026-12-22");
  tm.Run([] { ShowRankingPage(rankingTable, 0, 2); });
  EXPECT_EQ(tm.Row(6), "       1  ＫＯＲＶＡ        １２３４００  　７５．６％  　５  2026-12-20");
  EXPECT_EQ(tm.Row(7), "       2  たろう            　　　５００  １００．０％ クリア 2026-12-21");
  EXPECT_EQ(tm.Row(8), "       3  はなこ            　　　　　０  　５０．０％  １６  2026-12-22");
  // Cell counts rows from 0 and Row from 1, so Cell(6, ...) is the line read by Row(7): place 2,
  // as asked for by the last argument of ShowRankingPage.
  EXPECT_EQ(tm.face.Cell(6, 10).attr, 7 + 8);  // the highlighted row in reverse video
  EXPECT_EQ(tm.face.Cell(5, 10).attr, 7);
}

// With nothing answered there is nothing to divide by: averages, percentages and times must appear
// as dashes, while plain counts and the best score appear as 0.
TEST(Stats, PlayerWhoNeverPlayed) {
  TestMachine tm;
  tm.host.limit = 100;
  for (int k = 1; k <= 8; ++k) SetText(genreTable[k].genreName, platform::Utf8ToCp932("歴史　　　　　　"));
  PlayerRecord p;
  SetText(p.name, platform::Utf8ToCp932("たろう"));
  // ShowPlayerFigures waits for a key; without this one the run would go on to the limit of 100
  // virtual seconds.
  tm.TypeAt(1, "\x1b");
  tm.Run([&] {
    DrawPersonalDataScreen(genreTable);
    ShowPlayerFigures(p);
  });
  EXPECT_EQ(tm.Row(2), std::string(14, ' ') + "たろう");
  EXPECT_NE(tm.Row(5).find("ゲーム回数　　　　　　　　　　０回"), std::string::npos);
  EXPECT_NE(tm.Row(7).find("平均得点　　　　　　　　－－－　点"), std::string::npos);
  EXPECT_NE(tm.Row(8).find("最高得点　　　　　　　　　　　０点"), std::string::npos);
  EXPECT_NE(tm.Row(11).find("歴史　　　　　　         0   --- %"), std::string::npos);
  EXPECT_NE(tm.Row(19).find("　　総　　合　　　       0   --- %"), std::string::npos);
  EXPECT_NE(tm.Row(21).find("正答時　 -- 秒"), std::string::npos);
  EXPECT_NE(tm.Row(22).find("誤答時　 -- 秒"), std::string::npos);
  EXPECT_NE(tm.Row(23).find("総合　　 -- 秒"), std::string::npos);
  // The octagon collapses into the centre.
  EXPECT_EQ(tm.face.Pixel(472, 176), 5);
}

// The screens that wait for a key (or a click) sleep until it comes: no polling meanwhile.
TEST(Stats, WaitsForAKeyOrAClickSleepUntilItComes) {
  // One waiting screen with the input that ends it; the first number of each pair is the virtual
  // second at which the key or button change arrives.
  struct Case {
    const char* name;
    std::function<void()> body;
    std::vector<std::pair<double, std::string>> keys;
    std::vector<std::pair<double, bool>> buttons;
    bool mouse = false;
  } cases[] = {
      {"ranking pages", [] { ShowRankings(rankingTable); }, {{10, " "}, {20, "a"}}, {}},
      {"ranking pages by the mouse", [] { ShowRankings(rankingTable); }, {},
       {{10, true}, {10.1, false}, {20, true}, {20.1, false}}, true},
      {"personal data",
       [] {
         PlayerRecord p;
         SetText(p.name, platform::Utf8ToCp932("たろう"));
         DrawPersonalDataScreen(genreTable);
         ShowPlayerFigures(p);
       },
       {{20, "\r"}}, {}},
      {"a line of input", [] { InputLine("新しく作成しますか（y or n）"_sj); }, {{10, "y"}, {20, "\r"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    EmptyRankings(rankingTable);
    // The flag is an integer with -1 for on. It is set for both kinds of case, so the key cases
    // run with the mouse off.
    mouseEnabled = c.mouse ? -1 : 0;
    tm.host.limit = 100;
    for (const auto& [at, key] : c.keys) tm.TypeAt(at, key);
    for (const auto& [at, down] : c.buttons) tm.host.buttons.emplace(at, down);
    EXPECT_EQ(tm.Run(c.body), -1);
    // An exact comparison works because SleepUntil sets the clock to the time of the next input,
    // not to a rounded step. In the mouse case the press at 20 ends the wait, so the release at
    // 20.1 is not reached.
    EXPECT_DOUBLE_EQ(tm.host.now, 20.0) << "ended by the last key or press";
    // Each key or button change wakes it once; the seconds between them cost nothing.
    EXPECT_LE(tm.host.sleeps.size(), c.keys.size() + c.buttons.size() + 2);
  }
}

// ... and the music goes on meanwhile: the queue is refilled as its notes are used up.
TEST(Stats, MusicGoesOnWhileAPageWaits) {
  TestMachine tm;
  EmptyRankings(rankingTable);
  tm.host.limit = 100;
  tm.TypeAt(10, " ");
  tm.TypeAt(20, " ");
  EXPECT_EQ(tm.Run([] {
    PlayTune(3);  // a tune that starts again at its end
    ShowRankings(rankingTable);
  }), -1);
  const auto& log = tm.machine.beeper().Log();
  // An assertion, not an expectation, because back() below must not be called on an empty log.
  ASSERT_FALSE(log.empty());
  // The page closes at second 20, so a note starting this late shows that the queue was still
  // being refilled at the end.
  EXPECT_GT(log.back().start, 19.5);
  // The sleeps are the refills' and the keys', not a poll's.
  EXPECT_LE(tm.host.sleeps.size(), log.size() + 4);
}

// Genres 2 and 5 have 2 of 3 and 4 of 4 right, in all 6 of 7 = 85.7 %. Scores are in hundreds: 7 /
// 3 gives 233 points. Times are in tenths of a second: 123 / 6 is 2.05 s, shown as 2.1, and (123 +
// 100) / 7 is 3.2 s. Genre k stands on row 10 + k.
TEST(Stats, RatesAveragesAndTheChart) {
  TestMachine tm;
  tm.host.limit = 100;
  PlayerRecord p;
  p.gamesPlayed = 3;
  p.totalScore = 7;
  p.bestScore = 5;
  SetGenreAnswered(p, 2, 3);
  SetGenreCorrect(p, 2, 2);
  SetGenreAnswered(p, 5, 4);
  SetGenreCorrect(p, 5, 4);
  p.correctTimeTotal = 123;  // 6 correct answers, 12.3 s
  // Seven answers less six correct ones leave one wrong answer, so its average is the whole 10.0
  // s.
  p.wrongTimeTotal = 100;
  tm.TypeAt(1, " ");
  tm.Run([&] {
    DrawPersonalDataScreen(genreTable);
    ShowPlayerFigures(p);
  });
  EXPECT_NE(tm.Row(7).find("　　　２３３点"), std::string::npos);
  EXPECT_NE(tm.Row(8).find("　　　５００点"), std::string::npos);
  EXPECT_NE(tm.Row(12).find("         3   66.7%"), std::string::npos);
  EXPECT_NE(tm.Row(15).find("         4  100.0%"), std::string::npos);
  EXPECT_NE(tm.Row(19).find("       7   85.7%"), std::string::npos);
  EXPECT_NE(tm.Row(21).find("正答時　 2.1秒"), std::string::npos);
  EXPECT_NE(tm.Row(22).find("誤答時　10.0秒"), std::string::npos);
  EXPECT_NE(tm.Row(23).find("総合　　 3.2秒"), std::string::npos);
  int16_t x = 0, y = 0;
  ChartPoint(2, 67, x, y);  // 66.7 rounds to 67
  EXPECT_EQ(tm.face.Pixel(x, y), 5);
  ChartPoint(5, 100, x, y);  // 100 % on the spoke end
  EXPECT_EQ(tm.face.Pixel(x, y), 5);
  // The overall circle: radius 85.7 × 0.8 = 68.56.
  EXPECT_EQ(tm.face.Pixel(472 + 69, 176), 4);

  PlayerRecord q;
  q.gamesPlayed = 8;
  q.totalScore = 1;  // 12.5 points on average: halves go to the even neighbour
  // The clock runs on from the first Run, so the key's time is counted from now and not from 0.
  tm.TypeAt(tm.host.now + 1, " ");
  tm.Run([&] {
    DrawPersonalDataScreen(genreTable);
    ShowPlayerFigures(q);
  });
  EXPECT_NE(tm.Row(7).find("　　　　１２点"), std::string::npos);
}
