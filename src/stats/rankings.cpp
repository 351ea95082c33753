// The two ranking pages: scores (entries 1-15) and correct-answer rates (16-30).
#include "stats/rankings.h"

#include <string>

#include "console/panels.h"
#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "stats/personal_data.h"
#include "stats/score_text.h"

namespace {

std::string Field(const std::array<char, 16>& bytes) { return std::string(bytes.data(), bytes.size()); }

// The rate in percent with one decimal, five characters: 0.756 gives " 75.6", 1 "100.0".
std::string RankingRateText(float correctRate) {
  float x = static_cast<float>(RoundHalfEven(correctRate * 1000.0f)) / 10.0f;
  std::string t = RightAlign(NumberText(x), 12);
  if (t.find('.') == std::string::npos) t = RightAlign((t + ".0").substr(t.size() + 2 - 5), 12);
  return t.substr(t.size() - 5);
}

}  // namespace

void DrawRankingScreen() {
  ShowPalette(0);
  ClearScreen();
  SetTextRows(25);
  DrawFrame(0, 0, 639, 399);
  DrawPanel(33, 2, 16, 1, 25);
  DrawStripedPanel(7, 5, 68, 16);
  ShowPalette(1);
  for (int16_t n = 1; n <= 15; ++n) {
    MoveCursor(static_cast<int16_t>(n + 5), 7);
    PutFormatted("##", {static_cast<double>(n)});
  }
  MoveCursor(5, 7);
  SetTextColor(static_cast<int16_t>(colorGreen + 8));
  PutLine("　　プレーヤー名　　　　　　得　点　　　正答率　　ｽﾃｰｼﾞ 　日　付　　"_sj);
  SetTextColor(colorWhite);
}

void ShowRankingPage(RankingTable& table, int16_t base, int16_t highlightedRow) {
  DrawRankingScreen();
  MoveCursor(2, 33);
  SetTextColor(colorYellow);
  PutText(base == 0 ? " 得点ランキング "_sj : "正答率ランキング"_sj);
  SetTextColor(colorWhite);
  for (int16_t i = static_cast<int16_t>(base + 1); i <= base + 15; ++i) {
    int16_t r = static_cast<int16_t>(i - base);
    const RankingEntry& entry = table[i];
    MoveCursor(static_cast<int16_t>(r + 5), 11);
    SetTextColor(r == highlightedRow ? static_cast<int16_t>(colorWhite + 8) : colorWhite);
    if (entry.name[0] == 0) {
      PutBlanks(62);
      continue;
    }
    std::string rate = RankingRateText(entry.correctRate);
    std::string stage = RightAlign(NumberText(static_cast<int32_t>(entry.stageReached)), 4);
    PutFormattedText("&              &  &          &  &        &％ "_sj,
                     {Field(entry.name), ToFullWidth(FormatScore(entry.score, 6)), ToFullWidth(rate)});
    if (entry.stageReached < 99) {
      PutFormattedText(" &  & ", {ToFullWidth(stage.substr(stage.size() - 2))});
    } else {
      PutText("クリア"_sj);
    }
    PutFormatted(" &        &", {std::string(entry.dateTime.data(), 10)});
  }
  SetTextColor(colorWhite);
}

void ShowRankings(RankingTable& table) {
  int16_t base = 0;
  do {
    ShowRankingPage(table, base, 0);
    DrawPanel(61, 23, 12, 1, 25);
    MoveCursor(23, 61);
    SetTextColor(static_cast<int16_t>(colorWhite + 16));
    PutText(base == 0 ? "AnyKey：次へ"_sj : "AnyKey：戻る"_sj);
    SetTextColor(colorWhite);
    FlushKeyboard();
    while (!MouseClicked() && ReadKey().empty()) WaitForInput(mouseEnabled);
    base = static_cast<int16_t>(base + 15);
  } while (base != 30);
}
