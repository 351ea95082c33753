// The screens between two stages: the game screen, the stage indicator, the genre
// selection and the stage announcement.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/globals.h"
#include "game/game.h"
#include "quiz/deck.h"
#include "quiz/quiz_data.h"

// The 20-row game screen with its six panels and fixed labels.
void DrawGameScreen();
// Stage number (blinking), border marker and a fresh stage gauge; border 0 draws no marker.
void ShowStageIndicator(int16_t stage, int16_t border);
// Offers `offer` genres with more than 8 undrawn questions and "なんでもアリ"; the chosen
// genre 1..8, or 0 for all genres.
int16_t ChooseGenre(const std::array<GenreRecord, 9>& genres,
                    const RemainingQuestions& remainingQuestions, int16_t offer);
void AnnounceStage(const std::vector<StageRow>& stages, int16_t stage,
                   const ChanceEffects& chanceEffects);
// Writes the text `count` times, 0.1 s apart, in the colour codes 1, 2, ..., 7, 1, ...
void BlinkText(int16_t column, int16_t row, std::string_view text, int16_t count);
