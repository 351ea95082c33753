// The fatal errors and their messages.
#include "foundation/fatal_error.h"

#include <string>
#include <vector>

#include "foundation/console.h"
#include "platform/cp932.h"

namespace {

const std::vector<std::string>& FatalLines(int16_t code) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> notFound = {"データが見つかりません。"_sj};
  static const std::vector<std::string> exhausted = {"クイズデータが尽きました。"_sj};
  static const std::vector<std::string> notQuiz = {"指定のデータがクイズデータではありません。"_sj,
                                                   "または、ファイルがクラッシュしています。"_sj};
  static const std::vector<std::string> noPlayers = {"プレーヤーデータファイルが見つかりません。"_sj};
  static const std::vector<std::string> usage = {
      "パラメータが無効です。"_sj,
      "",
      "Usage: KORVA  [ pathname ]  [ /S0 /Ds /M ]",
      "",
      "pathname  クイズデータのあるパス名"_sj,
      "          またはクイズデータファイル名（省略時は QDATA.KVQ）"_sj,
      "",
      "/S0       ゲーム中音を出さない（標準は出す）"_sj,
      "/Ds       ディスプレイモードの変更（標準はアナログ）"_sj,
      "          /DD  デジタルディスプレイに対応する"_sj,
      "          /DM  モノクロディスプレイ（液晶等）に対応する"_sj,
      "/M        マウスを使用する（マウスドライバが必要）"_sj,
      "",
  };
  switch (code) {
    case 1: return notFound;
    case 2: return exhausted;
    case 3: return notQuiz;
    case 4: return noPlayers;
    case 5: return usage;
    default: return none;
  }
}

}  // namespace

void FatalError(int16_t code) {
  ClearScreen();
  for (const std::string& line : FatalLines(code)) PutLine(line);
  Beep();
  EndProgram();
}
