// The window's keyboard and mouse as the program receives them: SDL events (as a desktop and
// its input method send them) pushed into a real window on an X server, then the keys the
// machine holds.  Run under Xvfb by tests/frontend/window-input-test.sh.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/sdl/sdl_host.h"
#include "platform/cp932.h"
#include "platform/frontend_face.h"

namespace {

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.Open(error)) << error;
    machine = std::make_unique<platform::Machine>(host);
    face = std::make_unique<platform::FrontEndFace>(*machine);
    platform::SetMachine(machine.get());
  }
  void TearDown() override {
    platform::SetMachine(nullptr);
    face.reset();
    machine.reset();
    host.Close();
  }

  void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    SDL_PushEvent(&e);
  }
  void Editing(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, utf8, sizeof e.edit.text - 1);
    SDL_PushEvent(&e);
  }
  void Key(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  // Every key the machine received, in CP932; the window's events are read on the way.
  std::vector<std::string> Keys() {
    host.Service(*face);
    std::vector<std::string> keys;
    while (face->KeyPending()) keys.push_back(machine->PollKey());
    return keys;
  }
  static std::string Sj(const char* utf8) { return platform::Utf8ToCp932(utf8); }

  sdl::SdlHost host;
  std::unique_ptr<platform::Machine> machine;     // the program's side: it reads the keys
  std::unique_ptr<platform::FrontEndFace> face;  // the window's side: it feeds them
};

TEST_F(WindowInputTest, KeysArriveAsTheProgramExpectsThem) {
  Key(SDL_SCANCODE_RETURN);
  Key(SDL_SCANCODE_KP_ENTER);
  Key(SDL_SCANCODE_ESCAPE);
  Key(SDL_SCANCODE_BACKSPACE);
  Key(SDL_SCANCODE_UP);
  Key(SDL_SCANCODE_DOWN);
  Key(SDL_SCANCODE_LEFT);  // not one of the program's keys
  Key(SDL_SCANCODE_KP_8);
  Text("8");  // the text event NumLock adds to the keypad digit: not a second 8
  Key(SDL_SCANCODE_KP_5);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"\r", "\r", "\x1b", "\b", std::string("\0H", 2),
                                                std::string("\0P", 2), "8", "5"}));
}

TEST_F(WindowInputTest, TypedTextBecomesOneKeyPerCharacter) {
  // ASCII, half-width katakana, full-width, a character CP932 cannot hold, a control.
  Text("aZ\xef\xbd\xb1\xef\xbe\x9e漢字😀\x7f");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a", "Z", "\xb1", "\xde", Sj("漢"), Sj("字")}));
}

TEST_F(WindowInputTest, AnInputMethodsCommittedTextWithoutItsEnter) {
  Editing("かんじ");
  Key(SDL_SCANCODE_DOWN);    // choosing a candidate: the input method's key
  Key(SDL_SCANCODE_RETURN);  // still composing
  Text("漢字");              // committed
  Editing("");
  Key(SDL_SCANCODE_RETURN);  // the Enter that committed it
  EXPECT_EQ(Keys(), (std::vector<std::string>{Sj("漢"), Sj("字")}));
  SDL_Delay(120);
  Key(SDL_SCANCODE_RETURN);  // a later Enter is the program's
  EXPECT_EQ(Keys(), (std::vector<std::string>{"\r"}));
}

TEST_F(WindowInputTest, HotKeysAreTheWindowsOwn) {
  Key(SDL_SCANCODE_RETURN, KMOD_LALT);  // fullscreen
  Key(SDL_SCANCODE_F11);                // and back
  EXPECT_TRUE(Keys().empty());
}

TEST_F(WindowInputTest, VerticalMotionAndTheLeftButtonDriveTheMouse) {
  int before = face->mouse().y;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.yrel = 40;  // window points: two per picture pixel at 2 x
  SDL_PushEvent(&motion);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&press);
  Keys();
  EXPECT_EQ(face->mouse().y - before, 20);  // the 1280 x 800 window of a 1600 x 1000 screen
  EXPECT_TRUE(face->mouse().leftDown);
}

}  // namespace
