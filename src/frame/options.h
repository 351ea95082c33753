// Command line and options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/tinygen/next_argument.h"

// Reads the options into soundEnabled, displayMode, mouseEnabled and quizPath and loads the
// colour block of the display mode.  Ends the program on an unknown option (usage text) and
// after the sound test.
void ReadOptions();
// quizPath as the command line spelled it, before the capitals (quizPath itself when it was
// set otherwise): the file look-up prefers entries spelled exactly so.
std::string QuizPathAsTyped();

void ResetOptions();
