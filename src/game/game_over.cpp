// Game over with its closing comment and spiral; the recording of a game's result in the
// player's record and the two rankings.
#include "game/game_over.h"

#include <cstring>
#include <string>

#include "console/panels.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "sound/music.h"
#include "stats/rankings.h"

namespace {

// The comment for a game that ended in stage n; bonus stages cannot be failed.
constexpr const char* closingComments[17] = {
    "",
    "なさけなや・・・ステージ１すらクリアできないようでは話になりませんね。勉強して出直しなさい。",
    "はっきり言って、あなたの成績はたいへんお粗末です。もっと気合いを入れて再チャレンジしなさい。",
    "まだまだ修行が足りないようです。まあ、じっくりと取り組んで下さいな。",
    "",
    "少しはできるようですね。でも、まだまだ先は長いです。気をとりなおしてもう一回やりましょう。",
    "全ステージクリアの道はけわしい。というわけで、もう１回やってみます？",
    "このへんがあなたの限界かも知れませんね。まあ、納得するまでやってみてもいいですけど。",
    "",
    "世の中は無情なものです。残念ですがまた最初からやり直して下さい。",
    "ここまでできれば立派なものです。またチャレンジして下さいね。",
    "残念ながらここでおしまいです。まだ根性が残っているなら、もう一度やってみて下さい。",
    "",
    "全ステージクリアが見えてきましたね。あとは執念でがんばりましょう。",
    "やっとここまできたのにねえ。まあ、仕方がありません。さようなら。",
    "惜しい！もうちょっとで最終ステージでした。まあ、悔やんでも始まりません。再チャレンジを。",
    "やはり最終ステージはつらかったですか。この悔しさを胸にまた挑戦して下さいね。",
};

// One black square of the spiral, 41 x 41 pixels around its centre.
void SpiralSquare(int cx, int cy) {
  FillBox(static_cast<int16_t>(cx - 20), static_cast<int16_t>(cy - 20), static_cast<int16_t>(cx + 20),
          static_cast<int16_t>(cy + 20), 0);
}

// The pause before each side of the spiral that reaches the plane, and after the last: the
// 31 sides and the black plane are each shown, about a second in all, as the original
// machine showed them while it drew.
constexpr float kSpiralSidePause = 0.031f;

// One side of a ring: `count` squares from centre (cx, cy) on in steps of (dx, dy).
void SpiralSide(int cx, int cy, int dx, int dy, int count) {
  bool reachesPlane = false;
  for (int i = 0; i < count; ++i) {
    int x = cx + i * dx, y = cy + i * dy;
    reachesPlane = reachesPlane || (x + 20 >= 0 && x - 20 < 640 && y + 20 >= 0 && y - 20 < 400);
  }
  if (reachesPlane) WaitSeconds(kSpiralSidePause);
  for (int i = 0; i < count; ++i) SpiralSquare(cx + i * dx, cy + i * dy);
}

// Rings from the outside in, each drawn clockwise from its top left corner.
void DrawClosingSpiral() {
  for (int d = 320; d >= 0; d -= 40) {
    const int count = 2 * d / 40 + 1;
    SpiralSide(320 - d, 200 - d, 40, 0, count);   // top, left to right
    SpiralSide(320 + d, 200 - d, 0, 40, count);   // right, downwards
    SpiralSide(320 + d, 200 + d, -40, 0, count);  // bottom, right to left
    SpiralSide(320 - d, 200 + d, 0, -40, count);  // left, upwards
  }
  WaitSeconds(kSpiralSidePause);
}

int16_t Add16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
}

int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void ShowGameOver(int16_t stage) {
  ClearUpperPanels();
  ClearLowerPanel();
  if (stage >= 1 && stage <= 16) TypePanelText(platform::Utf8ToCp932(closingComments[stage]));
  WaitSeconds(3.0f);
  ClearUpperPanels();
  PlayTune(kTuneGameOver);
  PrintSlowly(33, 7, static_cast<int16_t>(colorMagenta + 8), " ゲームオーバー "_sj, 0);
  WaitSeconds(2.5f);
  WaitTuneEnd();
  ClearTextOnly();
  DrawClosingSpiral();
}

void InsertRankingEntry(RankingTable& rankings, int16_t base, const RankingEntry& entry,
                        int16_t position) {
  if (position < 1 || position >= 16) return;
  for (int k = base + 15; k >= base + position + 1; --k) rankings[k] = rankings[k - 1];
  rankings[base + position] = entry;
}

void RecordGameResult(PlayerTable& players, int16_t chosenPlayer, int32_t score,
                      int16_t stageNumber, const AnswerStats& answerStats, RankingTable& rankings) {
  // The player's record.
  PlayerRecord record = players[chosenPlayer];
  record.gamesPlayed = Add16(record.gamesPlayed, 1);
  record.totalScore = Add32(record.totalScore, score);
  if (score > record.bestScore) record.bestScore = score;
  for (int16_t g = 1; g <= 8; ++g) {
    SetGenreAnswered(record, g, Add16(GetGenreAnswered(record, g), answerStats[g].answered));
    SetGenreCorrect(record, g, Add16(GetGenreCorrect(record, g), answerStats[g].correct));
  }
  // The totals are summed in single precision, as they always were, then rounded to tenths.
  record.correctTimeTotal =
      RoundHalfEven(static_cast<float>(record.correctTimeTotal) + answerStats[0].correctTime);
  record.wrongTimeTotal = RoundHalfEven(static_cast<float>(record.wrongTimeTotal) + answerStats[0].wrongTime);
  players[chosenPlayer] = record;

  // The entry for both rankings, dated before any page is shown.
  RankingEntry entry;
  entry.name = record.name;
  entry.score = score;
  entry.correctRate = answerStats[0].answered != 0
                          ? static_cast<float>(answerStats[0].correct) / static_cast<float>(answerStats[0].answered)
                          : 0.0f;
  entry.stageReached = stageNumber;
  std::string dateTime = TodayDate() + TimeOfDay() + "  ";
  dateTime.resize(entry.dateTime.size(), ' ');
  std::memcpy(entry.dateTime.data(), dateTime.data(), entry.dateTime.size());

  // The score ranking: below every entry that is not strictly lower.
  int16_t position = 16;
  for (int16_t k = 15; k >= 1; --k)
    if (rankings[k].score < score) position = k;
  if (position < 16) {
    PlayTune(kTuneRanking);
    InsertRankingEntry(rankings, 0, entry, position);
    ShowRankingPage(rankings, 0, position);
    WaitSeconds(7.0f);
  }

  // The correct-rate ranking; the ranking tune goes on when it is still playing.
  position = 16;
  for (int16_t k = 15; k >= 1; --k)
    if (rankings[15 + k].correctRate < entry.correctRate) position = k;
  if (position < 16) {
    if (MusicQueueLength() == 0) PlayTune(kTuneRanking);
    InsertRankingEntry(rankings, 15, entry, position);
    ShowRankingPage(rankings, 15, position);
    WaitSeconds(7.0f);
  }

  // The player's record and all thirty entries reach the file together.
  SaveGameResult(players[chosenPlayer], chosenPlayer, rankings);
  WaitTuneEnd();
}
