// The fatal errors: a numbered message on a cleared screen, then the end of the program.
#pragma once

#include <cstdint>

// Clears the screen, shows the numbered message (codes 1-5; others show nothing), beeps
// and ends the program with exit code 0.
[[noreturn]] void FatalError(int16_t code);
