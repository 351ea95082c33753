// The program's global tables and settings.
#include "foundation/globals.h"

int16_t soundEnabled = -1;
int16_t displayMode = 1;
int16_t mouseEnabled = 0;

std::array<int16_t, 8> paletteTable{};
int16_t colorBlack = 0, colorBlue = 1, colorRed = 4, colorMagenta = 5, colorGreen = 2,
        colorCyan = 3, colorYellow = 6, colorWhite = 7;

int16_t stageCount = 0;
std::vector<StageRow> stageTable;

std::string quizPath;
std::string playerFilePath;

void ResetGlobals() {
  soundEnabled = -1;
  displayMode = 1;
  mouseEnabled = 0;
  paletteTable = {};
  colorBlack = 0;
  colorBlue = 1;
  colorRed = 4;
  colorMagenta = 5;
  colorGreen = 2;
  colorCyan = 3;
  colorYellow = 6;
  colorWhite = 7;
  stageCount = 0;
  stageTable.clear();
  quizPath.clear();
  playerFilePath.clear();
}
