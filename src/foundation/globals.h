// The program's global tables and settings, created at start-up and kept for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Set once by ReadOptions.
extern int16_t soundEnabled;   // -1 on (default), 0 off (/S0)
extern int16_t displayMode;    // 0 digital (/DD), 1 analog (default), 2 monochrome (/DM)
extern int16_t mouseEnabled;   // -1 when /M was given and a mouse driver answered

// Loaded from the colour block of the display mode.
extern std::array<int16_t, 8> paletteTable;
extern int16_t colorBlack, colorBlue, colorRed, colorMagenta, colorGreen, colorCyan,
    colorYellow, colorWhite;

// One stage of the stage table: its kind (0 normal, 1 genre selection, 2 bonus), the correct
// answers needed to pass, and whether the chance roulette follows.
struct StageRow {
  int16_t stageKind = 0;
  int16_t borderLine = 0;
  int16_t rouletteAfter = 0;
};
extern int16_t stageCount;
extern std::vector<StageRow> stageTable;  // elements 1..stageCount; element 0 unused

extern std::string quizPath;        // from the command line, empty when none was given
extern std::string playerFilePath;  // built by LocateQuizFile

// Restores the defaults of every global above (program restarted in-process).
void ResetGlobals();
