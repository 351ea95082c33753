// korva: the program in a window when there is a display, otherwise in the terminal.
// Its command line is the program's own.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/common/source_quiz.h"
#include "frontend/sdl/sdl_host.h"
#include "frontend/tty/tty_host.h"
#include "korva_version.h"

int main(int argc, char** argv) {
  // Asked before the program sees its command line, whose rules stay its own.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("korva %s\n", KORVA_VERSION);
    return 0;
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // A quiz source is built before a window or the terminal shows anything.
  if (!common::PrepareQuizSource(arguments, stderr)) return 1;
  int status = 0;
  if (sdl::RunWindow(arguments, status)) return status;
  return tty::RunTerminal("korva", arguments);
}
