// Running the program inside a real front end.
#include "frontend/common/run_program.h"

#include <signal.h>

#include <exception>

#include "frame/main_program.h"
#include "platform/frontend_face.h"

namespace common {

void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
  signal(SIGXFSZ, SIG_IGN);
#endif
}

int RunProgram(const std::vector<std::string>& arguments, std::string& fault) {
  IgnoreFileSizeSignal();
  try {
    KorvaMain(CommandTailFromArguments(arguments));
  } catch (const platform::ProgramExit& e) {
    return e.code;
  } catch (const std::exception& e) {
    fault = e.what();
    return 1;
  }
}

std::string TextLeftOnScreen(const platform::FrontEndFace& machine) {
  std::string text = machine.ScreenText();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return {};
  return text + "\n";
}

}  // namespace common
