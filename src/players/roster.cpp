// The roster screens: the player list, the chooser, registration with its name editor, and
// deletion.  All of them work on the player sub-screen of DrawSubScreen.
#include "players/roster.h"

#include "console/panels.h"
#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/cp932.h"
#include "sound/music.h"

namespace {

constexpr int16_t kListColumn = 31;
constexpr int16_t kNameColumn = 35;
constexpr int16_t kNameBytes = 16;
constexpr int16_t kNameCharacters = 8;

bool Registered(const PlayerRecord& record) { return record.name[0] != '\0'; }

std::string NameText(const PlayerRecord& record) { return std::string(record.name.data(), record.name.size()); }

void BeepIfSound() {
  if (soundEnabled) Beep();
}

// The name without its trailing blanks and full-width spaces (0x81 0x40), taken character by
// character so that a trail byte is never mistaken for a blank.
std::string TrimName(const std::string& name) {
  size_t keep = 0;
  for (size_t i = 0; i < name.size();) {
    auto b = static_cast<uint8_t>(name[i]);
    bool pair = platform::IsLeadByte(b) && i + 1 < name.size();
    size_t width = pair ? 2 : 1;
    bool blank = pair ? (b == 0x81 && static_cast<uint8_t>(name[i + 1]) == 0x40) : b == ' ';
    i += width;
    if (!blank) keep = i;
  }
  return name.substr(0, keep);
}

// The keys the name editor stores: printable 1-byte codes except 96, half-width katakana and
// signs, and every 2-byte character.
bool NameKey(int32_t code) {
  return (code >= 32 && code <= 95) || (code >= 97 && code <= 126) || (code >= 161 && code <= 223) ||
         (code >= 256 && code <= 11535);
}

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

int16_t ListPlayers(PlayerTable& players) {
  int16_t i = 1;
  while (i <= 10 && Registered(players[i])) {
    MoveCursor(static_cast<int16_t>(i + 2), kListColumn);
    PutText("    ");
    PutLine(NameText(players[i]));
    ++i;
  }
  MoveCursor(static_cast<int16_t>(i + 2), kListColumn);
  PutBlanks(20);
  return static_cast<int16_t>(i - 1);
}

int16_t ChoosePlayer(PlayerTable& players) {
  int16_t n = ListPlayers(players);
  if (n == 0) {
    WaitTuneEnd();
    ShowMessageLine("プレーヤーが登録されていません。"_sj);
    BeepIfSound();
    WaitSeconds(2);
    return 0;
  }
  MoveCursor(static_cast<int16_t>(n + 3), kNameColumn);
  SetTextColor(static_cast<int16_t>(colorGreen + 8));
  PutText(" メニューに戻る "_sj);
  SetTextColor(colorWhite);

  int16_t column = kListColumn, firstRow = 3, itemCount = static_cast<int16_t>(n + 1), timeLimit = -1;
  int16_t k = SelectFromList(column, firstRow, itemCount, timeLimit);

  MoveCursor(static_cast<int16_t>(n + 3), kNameColumn);
  PutBlanks(16);
  if (k > n) k = -1;
  return k;
}

std::string EditName(int16_t column, int16_t row) {
  std::string name(kNameBytes, ' ');
  int16_t count = 0, blink = 0;
  FlushKeyboard();
  while (true) {
    MoveCursor(static_cast<int16_t>(row + 1), column);
    PutText("￣￣￣￣￣￣￣￣"_sj);
    MoveCursor(row, column);
    PutLine(name);

    std::string key;
    do {
      WaitSeconds(0.05f);
      if (++blink == 10) blink = 0;
      int16_t markColumn = count < kNameCharacters ? static_cast<int16_t>(column + 2 * count)
                                                   : static_cast<int16_t>(column + 14);
      MoveCursor(static_cast<int16_t>(row + 1), markColumn);
      PutText(blink < 5 ? "￣"_sj : "　"_sj);
      key = ReadKey();
    } while (key.empty());

    int32_t code = CharCode(key);
    if (code == 27) return std::string(kNameBytes, ' ');
    if (code == 13) return name;
    if (code == 8) {
      if (count > 0) {
        --count;
        name.replace(2 * count, 2, "  ");
      }
    } else if (NameKey(code) && count < kNameCharacters) {
      std::string wide = ToFullWidth(key.substr(0, code >= 256 ? 2 : 1));
      if (wide.size() == 2) {  // every stored character takes two bytes
        name.replace(2 * count, 2, wide);
        ++count;
      }
    }
  }
}

void RegisterPlayer(PlayerTable& players) {
  DrawSubScreen();
  int16_t n = ListPlayers(players);
  if (n == 10) {
    ShowMessageLine("登録枠がいっぱいです。"_sj);
    BeepIfSound();
    WaitSeconds(2);
    return;
  }
  ++n;
  ClearPlayerRecord(players[n]);
  ShowMessageLine("あなたの名前を入力して下さい。"_sj);
  MoveCursor(static_cast<int16_t>(n + 2), kListColumn);
  SetTextColor(colorCyan);
  PutLine(" -->");
  SetTextColor(colorWhite);

  std::string text = TrimName(EditName(kNameColumn, static_cast<int16_t>(n + 2)));
  text.resize(kNameBytes, ' ');
  if (text == std::string(kNameBytes, ' ')) return;

  for (int16_t i = 0; i < kNameBytes; ++i) players[n].name[i] = text[i];
  // A failed save has shown its reason on the message line; the name stays registered in
  // memory and goes to the file with the next save.
  if (SavePlayers(players)) ShowMessageLine("あなたの名前を登録しました。"_sj);
  BeepIfSound();
  WaitSeconds(2);
}

void DeletePlayer(PlayerTable& players) {
  DrawSubScreen();
  ShowMessageLine("誰を抹消しますか？"_sj);
  int16_t k = ChoosePlayer(players);
  if (k <= 0) return;

  MoveCursor(static_cast<int16_t>(k + 2), kNameColumn);
  SetTextColor(static_cast<int16_t>(colorYellow + 8));
  PutLine(NameText(players[k]));
  SetTextColor(colorWhite);

  ShowMessageLine("よろしいですか？(Y or N)"_sj);
  SetCursorVisible(-1);
  std::string key;
  do key = UpperCase(ToHalfWidth(WaitKey()));
  while (key != "Y" && key != "N");
  SetCursorVisible(0);
  if (key == "N") return;

  for (int16_t i = k; i <= 9; ++i) players[i] = players[i + 1];
  ClearPlayerRecord(players[10]);
  int16_t saved = SavePlayers(players);
  ListPlayers(players);
  if (saved) ShowMessageLine("抹消しました。"_sj);
  BeepIfSound();
  WaitSeconds(2);
}
