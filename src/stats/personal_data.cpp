// The personal data screen: a player's lifetime figures and the radar chart of rates.
#include "stats/personal_data.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "console/panels.h"
#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "players/roster.h"
#include "stats/score_text.h"

namespace {

constexpr int16_t kChartX = 472;
constexpr int16_t kChartY = 176;

// The label rows of the statistics table: column offset, row offset, colour code, text;
// the list ends at the text ".".
struct LayoutRow {
  int16_t columnOffset;
  int16_t rowOffset;
  int16_t colour;
  const char* text;
};
constexpr LayoutRow personalDataLayout[] = {
    {0, 0, 3, "ゲーム回数　　　　　　　　　　　回"},
    {0, 2, 3, "平均得点　　　　　　　　　　　　点"},
    {0, 3, 3, "最高得点　　　　　　　　　　　　点"},
    {0, 5, 11, "ジャンル　　　　　解答回数　正答率"},
    {0, 14, 11, "　　総　　合　　　　　　　　　　　"},
    {0, 16, 3, "平均解答所要時間　　正答時　　　秒"},
    {0, 17, 3, "　　　　　　　　　　誤答時　　　秒"},
    {0, 18, 3, "　　　　　　　　　　総合　　　　秒"},
    {0, 0, 0, "."},
};

// The tile of the chart disk on the digital display.
constexpr std::array<uint8_t, 8> kDiskTile = {0xAA, 0, 0, 0, 0, 0, 0, 0};

// The numeric value of a rate text: leading blanks skipped, " --- " gives 0.
double RateValue(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

void LabelCell(int16_t k, int16_t& column, int16_t& row) {
  int16_t x = 0, y = 0;
  ChartPoint(k, 150, x, y);
  column = static_cast<int16_t>(RoundHalfEven((x - 16) / 8.0 + 1));
  row = static_cast<int16_t>(RoundHalfEven((y - 8) / 16.0 + 1));
}

void WaitForKeyOrClick() {
  FlushKeyboard();
  while (!MouseClicked() && ReadKey().empty()) WaitForInput(mouseEnabled);
}

}  // namespace

void ChartPoint(int16_t k, int16_t v, int16_t& x, int16_t& y) {
  int16_t degrees = static_cast<int16_t>(k * 45 - 45);
  float theta = (static_cast<float>(degrees) - 67.5f) * std::atan(1.0f) / 45.0f;
  float fx = std::cos(theta) * static_cast<float>(v);
  fx = fx * 80.0f;
  fx = fx / 100.0f;
  fx = fx + static_cast<float>(kChartX);
  float fy = std::sin(theta) * static_cast<float>(v);
  fy = fy * 80.0f;
  fy = fy / 100.0f;
  fy = fy + static_cast<float>(kChartY);
  x = static_cast<int16_t>(RoundHalfEven(fx));
  y = static_cast<int16_t>(RoundHalfEven(fy));
}

void DrawStripedPanel(int16_t column, int16_t row, int16_t width, int16_t height) {
  int16_t x0 = static_cast<int16_t>(8 * column - 8);
  int16_t y0 = static_cast<int16_t>(16 * row - 16);
  int16_t x1 = static_cast<int16_t>(x0 + 8 * width - 1);
  int16_t y1 = static_cast<int16_t>(y0 + 16 * height - 1);
  DrawPanel(column, row, width, height, 25);
  for (int y = y0 + 16; y <= y1; y += 32) {
    if (displayMode != 0) {
      FillBox(x0, static_cast<int16_t>(y), x1, static_cast<int16_t>(y + 15), 2);
    } else {
      for (int yy = y; yy <= y + 14; yy += 2)
        FillBox(x0, static_cast<int16_t>(yy), x1, static_cast<int16_t>(yy), 0);
    }
  }
}

void DrawPersonalDataScreen(std::array<GenreRecord, 9>& genres) {
  ShowPalette(0);
  ClearScreen();
  SetTextRows(25);
  DrawFrame(0, 0, 639, 399);

  // The chart disk, 4 pixels up and left of a black shadow disk.
  DrawCircle(476, 180, 81, 1);
  PaintRegion(kChartX, kChartY, 0, 1);
  DrawCircle(476, 180, 81, 0);
  DrawCircle(kChartX, kChartY, 81, 6);
  if (displayMode != 0) {
    PaintRegion(kChartX, kChartY, 2, 6);
  } else {
    PaintArea(kChartX, kChartY, kDiskTile, 6);
  }
  for (int16_t p = 10; p <= 90; p = static_cast<int16_t>(p + 10))
    DrawCircle(kChartX, kChartY, static_cast<float>(p * 80 / 100), 3);
  for (int16_t k = 1; k <= 8; ++k) {
    int16_t x = 0, y = 0;
    ChartPoint(k, 100, x, y);
    DrawLine(kChartX, kChartY, x, y, 3);
    int16_t column = 0, row = 0;
    LabelCell(k, column, row);
    DrawPanel(column, row, 4, 1, 25);
  }
  DrawStripedPanel(5, 5, 34, 19);
  DrawPanel(15, 2, 16, 1, 25);
  DrawPanel(61, 23, 12, 1, 25);
  ShowPalette(1);

  for (int16_t k = 1; k <= 8; ++k) {
    int16_t column = 0, row = 0;
    LabelCell(k, column, row);
    MoveCursor(row, column);
    PutLine(std::string(genres[k].genreName.data(), 4));
    MoveCursor(static_cast<int16_t>(k + 10), 5);
    PutLine(std::string(genres[k].genreName.data(), 16));
  }
  for (const LayoutRow* row = personalDataLayout; std::string_view(row->text) != "."; ++row) {
    MoveCursor(static_cast<int16_t>(row->rowOffset + 5), static_cast<int16_t>(row->columnOffset + 5));
    SetTextColor(row->colour);
    PutLine(platform::Utf8ToCp932(row->text));
  }
  SetTextColor(colorWhite);
}

void ShowPlayerFigures(const PlayerRecord& record) {
  MoveCursor(2, 15);
  PutLine(std::string(record.name.data(), 16));

  std::string games = RightAlign(NumberText(static_cast<int32_t>(record.gamesPlayed)), 8);
  MoveCursor(5, 27);
  PutLine(ToFullWidth(games.substr(3)));

  MoveCursor(7, 25);
  if (record.gamesPlayed != 0) {
    int32_t average = RoundHalfEven(static_cast<double>(record.totalScore) / record.gamesPlayed * 100);
    std::string text = RightAlign(NumberText(average), 8);
    PutLine(ToFullWidth(text.substr(2)));
  } else {
    PutLine("　　－－－　"_sj);
  }
  MoveCursor(8, 25);
  PutLine(ToFullWidth(FormatScore(record.bestScore, 6)));

  int32_t totalAnswered = 0, totalCorrect = 0;
  int16_t px[9] = {}, py[9] = {};
  for (int16_t k = 1; k <= 8; ++k) {
    MoveCursor(static_cast<int16_t>(k + 10), 23);
    int16_t a = GetGenreAnswered(record, k);
    int16_t c = GetGenreCorrect(record, k);
    std::string r = FormatRate(a, c);
    PutFormatted("########  &   &_%", {static_cast<double>(a), r});
    totalAnswered += a;
    totalCorrect += c;
    int16_t v = static_cast<int16_t>(RoundHalfEven(RateValue(r)));
    ChartPoint(k, v, px[k], py[k]);
  }
  std::string t = FormatRate(totalAnswered, totalCorrect);
  SetTextColor(static_cast<int16_t>(colorCyan + 8));
  MoveCursor(19, 23);
  PutFormatted("########  &   &_%", {static_cast<double>(totalAnswered), t});
  SetTextColor(colorWhite);

  DrawCircle(kChartX, kChartY, static_cast<float>(RateValue(t) * 0.8), 4);
  DrawLine(px[8], py[8], px[1], py[1], 5);
  for (int k = 1; k <= 7; ++k) DrawLine(px[k], py[k], px[k + 1], py[k + 1], 5);

  auto averageTime = [](int16_t row, bool any, double seconds) {
    MoveCursor(row, 33);
    if (any) {
      PutFormatted("##.#", {seconds});
    } else {
      PutLine(" -- ");
    }
  };
  int32_t wrong = totalAnswered - totalCorrect;
  averageTime(21, totalCorrect != 0,
              totalCorrect ? static_cast<float>(record.correctTimeTotal) / (totalCorrect * 10.0f) : 0);
  averageTime(22, wrong != 0, wrong ? static_cast<float>(record.wrongTimeTotal) / (wrong * 10.0f) : 0);
  averageTime(23, totalAnswered != 0,
              totalAnswered ? (static_cast<float>(record.correctTimeTotal) + record.wrongTimeTotal) /
                                  (totalAnswered * 10.0f)
                            : 0);

  MoveCursor(23, 61);
  SetTextColor(static_cast<int16_t>(colorWhite + 16));
  PutLine("AnyKey：戻る"_sj);
  SetTextColor(colorWhite);
  WaitForKeyOrClick();
}

void ShowPersonalData(PlayerTable& players, std::array<GenreRecord, 9>& genres) {
  while (true) {
    DrawSubScreen();
    ShowMessageLine("誰のデータを見ますか？"_sj);
    int16_t k = ChoosePlayer(players);
    if (k <= 0) return;
    DrawPersonalDataScreen(genres);
    ShowPlayerFigures(players[k]);
  }
}
