// korva: the program in a window when there is a display, otherwise in the terminal.
// Its command line is the program's own.
#include <string>
#include <vector>

#include "frontend/sdl/sdl_host.h"
#include "frontend/tty/tty_host.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = 0;
  if (sdl::RunWindow(arguments, status)) return status;
  return tty::RunTerminal("korva", arguments);
}
