// The web front end's view of the machine and the program.
#include "frontend/web/machine_face.h"

#include <algorithm>
#include <array>

#include "frame/globals.h"
#include "frame/main_program.h"
#include "frontend/tty/run_program.h"
#include "platform/cp932.h"
#include "platform/dosfs.h"
#include "platform/safe_file.h"
#include "quiz/quiz_format.h"

namespace web {

// Passes the page's keys, mouse motion, audio pulls and program runs on to the machine, its beeper
// and the program. A key travels as a byte string: a character as its CP932 bytes, an arrow as a
// zero byte and a letter, with the length given because the literal begins with NUL. PlayerFileFor
// stands apart and works on files alone, without a machine.
void PushSpecialKey(platform::Machine& machine, SpecialKey key) {
  switch (key) {
    case SpecialKey::kEnter: machine.PushKey("\r"); break;
    case SpecialKey::kEscape: machine.PushKey("\x1b"); break;
    case SpecialKey::kBackspace: machine.PushKey("\b"); break;
    case SpecialKey::kUp: machine.PushKey(std::string("\0H", 2)); break;
    case SpecialKey::kDown: machine.PushKey(std::string("\0P", 2)); break;
  }
}

bool PushCharacter(platform::Machine& machine, char32_t c) {
  // Enter typed as U+000D is refused here, being below 0x20; it has to come through
  // PushSpecialKey.
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD) return false;
  std::string key = platform::EncodeChar(c);
  if (key.empty()) return false;
  machine.PushKey(std::move(key));
  return true;
}

void MoveMouse(platform::Machine& machine, int dy) { machine.MoveMouse(dy); }
void SetMouseButton(platform::Machine& machine, bool down) { machine.SetMouseButton(down); }
bool ProgramUsesMouse() { return mouseEnabled != 0; }

std::string ScreenText(const platform::Machine& machine) { return machine.ScreenText(); }

void PullAudio(platform::Machine& machine, int16_t* out, int count, int rate) {
  machine.beeper().Pull(out, count, rate);
}
double SoundEnd(const platform::Machine& machine) { return machine.beeper().SoundEndTime(); }
void DetachAudio(platform::Machine& machine, double now) { machine.beeper().Detach(now); }

int RunProgram(const std::vector<std::string>& arguments, std::string& fault) {
  return frontend::RunProgram(arguments, fault);
}
void ResetProgram() { ::ResetProgram(); }

std::string PlayerFileFor(const std::string& quizHostPath) {
  std::string head;
  // DecodeGenreRecord gets a bare pointer and no length, so a short file must be turned away
  // before it.
  if (platform::ReadFileHead(quizHostPath, 256, head) != 0 || head.size() < 256) return {};
  GenreRecord header;
  DecodeGenreRecord(reinterpret_cast<const uint8_t*>(head.data()), header);
  if (!std::equal(header.fileMagic.begin(), header.fileMagic.end(), kFileMagic)) return {};
  // The name comes from the file's own contents, so it is checked before it becomes part of a
  // path.
  if (!PlayerFileNameIsSafe(header.playerFileName)) return {};
  std::string directory;
  size_t slash = quizHostPath.find_last_of('/');
  // Keeps the slash: "/a/Q" gives "/a/". Without a slash the directory stays empty and the name is
  // relative.
  if (slash != std::string::npos) directory = quizHostPath.substr(0, slash + 1);
  std::optional<std::string> path =
      platform::HostPathForNewFile(directory + PlayerFileNameText(header.playerFileName));
  return path ? *path : std::string();
}

}  // namespace web
