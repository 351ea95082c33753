// The title screen behind the main menu.
#include "frame/title.h"

#include "console/panels.h"
#include "foundation/console.h"
#include "platform/cp932.h"

namespace {

// The main menu as program data, ended by ".".
const char* const kMenuData[] = {
    "ゲームを開始する", "ランキングを見る", "個人データを見る", "プレーヤーを登録する",
    "プレーヤーを抹消する", "終了する", ".",
};

}  // namespace

const std::vector<std::string>& MainMenuTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> read;
    for (const char* const* item = kMenuData;; ++item) {
      std::string text = platform::Utf8ToCp932(*item);
      if (text == ".") break;
      read.push_back(std::move(text));
    }
    return read;
  }();
  return texts;
}

void ShowTitleScreen() {
  ShowPalette(0);
  ClearScreen();
  SetTextRows(25);
  DrawFrame(160, 0, 319, 351);
  DrawPanel(33, 4, 16, 6, 25);   // title panel: columns 33-48, rows 4-9
  DrawPanel(29, 13, 24, 6, 25);  // menu panel: columns 29-52, rows 13-18
  ShowPalette(1);
  ShowTitleBlock(33, 4);
  int16_t row = 13;
  for (const std::string& text : MainMenuTexts()) {
    MoveCursor(row++, 33);
    PutLine(text);
  }
}
