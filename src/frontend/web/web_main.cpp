// The web page's main(): prepares the page's files, runs the program, and starts it again
// when the page asks.  The page (page.js) calls the functions exported here.
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/main_program.h"
#include "frontend/common/run_program.h"
#include "frontend/web/web_host.h"
#include "platform/dosfs.h"
#include "platform/frontend_face.h"
#include "platform/keys.h"
#include "platform/safe_file.h"
#include "quiz/quiz_format.h"

namespace {

// The page's files: the quiz data file and the player data files beside it.
constexpr char kDirectory[] = "/korva";
constexpr char kQuizFile[] = "/korva/QDATA.KVQ";
constexpr int kLargestPlayerFile = 64 * 1024;

web::WebHost* theHost = nullptr;
platform::FrontEndFace* theMachine = nullptr;
bool lockHeld = false;

// Page set-up before the first run: the directory, the stored player files, the bundled
// quiz, the lock of the player data.  Returns whether this page holds the lock.
EM_ASYNC_JS(int, PreparePage, (), { return (await Module.korva.prepare()) ? 1 : 0; });
// Asks for the lock again (a page refused before may have it now).
EM_ASYNC_JS(int, RetakeLock, (), { return (await Module.korva.takeLock()) ? 1 : 0; });
// The command line from the page's address (?args=...), as one string.
EM_JS(char*, PageArguments, (), {
  const text = Module.korva.args();
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// The program ended: the page offers to start again; returns when the user asks.
EM_ASYNC_JS(void, AwaitStartAgain, (int status), { await Module.korva.ended(status); });
EM_JS(void, ProgramRunning, (), { Module.korva.running(); });
// Waits until the files renamed into the page's directory so far are in the browser's
// storage; 0, or 1 when the storage refused one of them (the page says so).
EM_ASYNC_JS(int, AwaitStoredFiles, (), { return (await Module.korva.stored()) ? 0 : 1; });
// Set while the page itself replaces a file (no wait can run inside its call: it waits for
// the storage on its own side).
bool pageCall = false;

// The host path of the player data file the quiz data file at `quizHostPath` names (beside
// it, as the program finds it), or empty when that file is no quiz data file.
std::string PlayerFileFor(const std::string& quizHostPath) {
  std::string head;
  if (platform::ReadFileHead(quizHostPath, kGenreRecordBytes, head) != 0 || head.size() < kGenreRecordBytes) return {};
  GenreRecord header;
  DecodeGenreRecord(reinterpret_cast<const uint8_t*>(head.data()), header);
  if (!std::equal(header.fileMagic.begin(), header.fileMagic.end(), kFileMagic)) return {};
  if (!PlayerFileNameIsSafe(header.playerFileName)) return {};
  const std::string directory = quizHostPath.substr(0, quizHostPath.find_last_of('/') + 1);
  std::optional<std::string> path = platform::HostPathForNewFile(directory + PlayerFileNameText(header.playerFileName));
  return path ? *path : std::string();
}

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void korva_special_key(int key) {
  if (theHost) theHost->Queue({web::WebHost::Input::kSpecial, key});
}
EMSCRIPTEN_KEEPALIVE void korva_character(int codePoint) {
  if (theHost) theHost->Queue({web::WebHost::Input::kCharacter, codePoint});
}
EMSCRIPTEN_KEEPALIVE void korva_mouse_move(int dy) {
  if (theHost) theHost->Queue({web::WebHost::Input::kMouseMove, dy});
}
EMSCRIPTEN_KEEPALIVE void korva_mouse_button(int down) {
  if (theHost) theHost->Queue({web::WebHost::Input::kMouseButton, down});
}

// The audio device's pull: `count` samples at `rate` into a buffer the page reads at once.
EMSCRIPTEN_KEEPALIVE int16_t* korva_pull_audio(int count, int rate) {
  static std::vector<int16_t> buffer;
  buffer.assign(static_cast<size_t>(count), 0);
  if (theMachine) theMachine->PullAudio(buffer.data(), count, rate);
  return buffer.data();
}

// The text screen as UTF-8 (for the page's tests); "" between runs.
EMSCRIPTEN_KEEPALIVE const char* korva_screen_text() {
  static std::string text;
  text = theMachine ? theMachine->ScreenText() : std::string();
  return text.c_str();
}

// A tap on picture pixel (x, y), as the keys it stands for on the screen shown (screen_map.h):
// 0 nothing, 1 keys queued, 2 the program waits for typed text (the page opens its keyboard).
EMSCRIPTEN_KEEPALIVE int korva_tap(int x, int y) {
  if (!theHost || !theMachine) return 0;
  std::vector<std::string_view> keys;
  const web::TapResult result = theHost->screenMap().Tap(*theMachine, theHost->Now(), x, y, keys);
  // Input not yet handed to the program (a tap just before): this tap's keys would count from
  // the cursor as it is before that input.
  if (result == web::TapResult::kKeys && theHost->InputPending()) return 0;
  for (std::string_view key : keys) {
    const web::SpecialKey special = key == platform::kKeyUp     ? web::SpecialKey::kUp
                                    : key == platform::kKeyDown ? web::SpecialKey::kDown
                                                                : web::SpecialKey::kEnter;
    theHost->Queue({web::WebHost::Input::kSpecial, static_cast<int>(special)});
  }
  return static_cast<int>(result);
}

// What the page's accessible copy and its on-screen keys read of the screen, as JSON: the
// text (the running cursor's cells blank), the running list, whether typed text is asked for,
// the row of a y-or-n question and the text cursor's row (-1: none); null between runs.
EMSCRIPTEN_KEEPALIVE const char* korva_reading() {
  static std::string json;
  if (!theHost || !theMachine) return "null";
  const web::ScreenMap& map = theHost->screenMap();
  const double now = theHost->Now();
  json = "{\"text\":\"";
  for (char c : map.Text(*theMachine, now)) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else {
      json += c;  // the text holds no other control character
    }
  }
  json += "\",\"list\":";
  const web::ScreenList list = map.ActiveList(*theMachine, now);
  if (list.found) {
    json += "{\"column\":" + std::to_string(list.column) + ",\"first\":" + std::to_string(list.firstRow) +
            ",\"last\":" + std::to_string(list.lastRow) + ",\"cursor\":" + std::to_string(list.cursorRow) +
            ",\"seconds\":" + std::to_string(list.seconds) + "}";
  } else {
    json += "null";
  }
  json += ",\"typing\":" + std::string(map.WantsText(*theMachine, now) ? "true" : "false");
  json += ",\"yesNo\":" + std::to_string(map.YesNoRow(*theMachine));
  const bool cursor = theMachine->cursorVisible() && theMachine->cursorRow() < theMachine->textRows();
  json += ",\"textCursor\":" + std::to_string(cursor ? theMachine->cursorRow() : -1);
  json += ",\"rows\":" + std::to_string(theMachine->textRows()) + "}";
  return json.c_str();
}

// The host path of the current quiz's player data file ("" when the quiz names none).
EMSCRIPTEN_KEEPALIVE const char* korva_player_file() {
  static std::string path;
  path = PlayerFileFor(kQuizFile);
  return path.c_str();
}

// Replaces the current quiz's player data file by `size` bytes at `bytes`, through the same
// safe replacement the program saves with.  0 or an errno value.
EMSCRIPTEN_KEEPALIVE int korva_replace_player_file(const char* bytes, int size) {
  std::string path = PlayerFileFor(kQuizFile);
  if (path.empty()) return ENOENT;
  // Anything of a player data file's few kilobytes goes (the program reads what it needs and
  // pads a short file); nothing empty or large.
  if (size <= 0 || size > kLargestPlayerFile) return EINVAL;
  pageCall = true;
  platform::ReplaceResult result = platform::ReplaceFile(path, std::string_view(bytes, size), false);
  pageCall = false;
  return result.error;
}

// Ends the current run at its next service step so that the program starts again.
EMSCRIPTEN_KEEPALIVE void korva_restart() {
  if (theHost) theHost->RequestRestart();
}

}  // extern "C"

int main() {
  lockHeld = PreparePage() != 0;
  // The browser has one disk per page origin, shared by its tabs, and Emscripten's flock only
  // pretends: the lock the file layer takes for the player data is the page's Web Lock, held
  // for the page's life.  Without it the lock call fails as flock does when another process
  // holds the file, and the program says so as it does on the desktop.
  // The directory's sync after a save's rename is where a save must have reached the disk:
  // here, the browser's storage.  When the storage fails (full, or its data cleared while the
  // page is open) the save fails as a disk's would, with the program's own message, and the
  // file stays in the page's memory (to be downloaded).
  platform::SetFileFaultHook([](platform::FileCall call) {
    if (call == platform::FileCall::kLock && !lockHeld) return EWOULDBLOCK;
    if (call == platform::FileCall::kSyncDirectory && !pageCall && AwaitStoredFiles() != 0) return EIO;
    return 0;
  });
  chdir(kDirectory);
  char* text = PageArguments();
  const std::vector<std::string> arguments = SplitArguments(text);
  std::free(text);
  for (;;) {
    bool restart = false;
    web::WebHost host;
    auto machine = std::make_unique<platform::Machine>(host);
    platform::FrontEndFace face(*machine);
    face.InstallMouseDriver(true);
    face.SetSoundLogging(false);  // the page's audio plays the queue
    platform::SetMachine(machine.get());
    theHost = &host;
    theMachine = &face;
    ProgramRunning();
    std::string fault;
    int status = 0;
    try {
      status = common::RunProgram(arguments, fault);
    } catch (const web::Restart&) {
      restart = true;
    }
    if (!fault.empty()) std::fprintf(stderr, "korva: %s\n", fault.c_str());
    theHost = nullptr;  // no more input for this run; its last picture and text stay
    host.PresentNow(face);  // drawn now: the picture's buffer goes with the host
    if (!restart) AwaitStartAgain(status);
    theMachine = nullptr;
    platform::SetMachine(nullptr);
    ResetProgram();
    if (!lockHeld) lockHeld = RetakeLock() != 0;
  }
}
