// Running the program inside a real front end: the window and the terminal.
#pragma once

#include <string>
#include <vector>

#include "platform/frontend_face.h"

namespace common {

// A write past the file size limit (ulimit -f) fails with EFBIG, as a full disk does, instead
// of ending the process by SIGXFSZ in the middle of a save.  RunProgram does it first.
void IgnoreFileSizeSignal();

// Runs the program on the machine already installed with platform::SetMachine, with the
// arguments the shell split.  Returns its exit status; when the program failed with an
// exception of its own, returns 1 with the reason in `fault`.
int RunProgram(const std::vector<std::string>& arguments, std::string& fault);

// The text the program left on the screen (a fatal error's message, the usage text), as
// UTF-8 lines without the trailing blank ones; empty when the screen was left clear.  Front
// ends print it after they leave, as the PC's screen kept it after the program ended.
std::string TextLeftOnScreen(const platform::FrontEndFace& machine);

}  // namespace common
