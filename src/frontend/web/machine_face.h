// What the web front end uses of the machine and the program, in one place: compose the
// picture, feed keys, text and the mouse, pull the beeper's samples, and run the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace web {

// Keys that are not characters, as the page reports them.
enum class SpecialKey { kEnter = 1, kEscape, kBackspace, kUp, kDown };

void PushSpecialKey(platform::Machine& machine, SpecialKey key);
// One typed character (a Unicode code point) as one CP932 key; false when CP932 cannot
// hold it or it is a control character (dropped, as in the window).
bool PushCharacter(platform::Machine& machine, char32_t c);
void MoveMouse(platform::Machine& machine, int dy);
void SetMouseButton(platform::Machine& machine, bool down);
// Whether the program asked for the mouse (/M with a driver present).
bool ProgramUsesMouse();

// The text screen as UTF-8, one line per row (what the page's tests read).
std::string ScreenText(const platform::Machine& machine);

// Renders and consumes the beeper's next `count` samples at `rate`.
void PullAudio(platform::Machine& machine, int16_t* out, int count, int rate);
// When everything the beeper produced has sounded (machine clock).
double SoundEnd(const platform::Machine& machine);
// The audio device stopped pulling at `now`.
void DetachAudio(platform::Machine& machine, double now);

// The program on the machine installed with platform::SetMachine: runs it to its end and
// returns its exit status (1 with `fault` set when it failed unexpectedly).
int RunProgram(const std::vector<std::string>& arguments, std::string& fault);
// Brings every subsystem of the program back to its start, for the next run in this page.
void ResetProgram();

// The host path of the player data file the quiz data file at `quizHostPath` names, or
// empty when that file is no quiz data file (or names an unsafe player file).
std::string PlayerFileFor(const std::string& quizHostPath);

}  // namespace web
