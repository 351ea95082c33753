// The web front end's host: the browser's clock, its event loop for sleeping (Asyncify),
// the page's canvas for the picture and its events for the keyboard and the mouse.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "frontend/web/screen_map.h"
#include "platform/frontend_face.h"
#include "platform/host.h"

namespace web {

// Thrown from Service when the page asks for the program to be started again (a quiz or a
// player data file was loaded): the run ends there, as when a window is closed.
struct Restart {};

// Keys that are not characters, as the page reports them.
enum class SpecialKey { kEnter = 1, kEscape, kBackspace, kUp, kDown };

class WebHost : public platform::Host {
 public:
  WebHost();

  // performance.now(), in seconds.
  double Now() override;
  // Sleeps in the browser's event loop until the deadline, input from the page, or the next
  // blink of the picture.
  void SleepUntil(double deadline) override;
  platform::WallClock WallTime() override;
  // Delivers the page's input and hands a changed picture to the page, which draws it at the
  // next animation frame.
  void Service(platform::FrontEndFace& machine) override;

  // The page's input, queued by its event handlers until the next service step.
  struct Input {
    enum Kind { kSpecial, kCharacter, kMouseMove, kMouseButton } kind;
    int value;  // a SpecialKey, a Unicode code point, a motion, a button state
  };
  void Queue(Input input) { inputs_.push_back(input); }
  // Whether input waits for the next service step.
  bool InputPending() const { return !inputs_.empty(); }
  void RequestRestart() { restart_ = true; }
  // What the page reads of the screen for taps and its accessible copy.
  const ScreenMap& screenMap() const { return screenMap_; }

  // Draws the picture as it is now (the program ended: nothing else will).
  void PresentNow(platform::FrontEndFace& machine);

 private:
  void Deliver(platform::FrontEndFace& machine, const Input& input);
  void Present(platform::FrontEndFace& machine, double now);
  void RestAudio(platform::FrontEndFace& machine, double now);

  std::deque<Input> inputs_;
  bool restart_ = false;
  std::vector<uint32_t> frame_;  // the composed picture, 0xAARRGGBB
  std::vector<uint8_t> rgba_;    // the same as the canvas takes it: R, G, B, A bytes
  platform::ComposeMemo composed_;
  bool shownValid_ = false;
  uint64_t shownStamp_ = 0;
  double pictureChange_ = 0;  // the next blink change of the picture shown
  bool mouseShown_ = false;   // what the page was told about the mouse last
  bool audioOn_ = false;      // the page's audio is running
  ScreenMap screenMap_;
};

}  // namespace web
