// The window front end: the machine shown in an SDL2 window, fed by its keyboard and mouse,
// its beeper played on an SDL audio device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/common/sharp_scale.h"
#include "platform/frontend_face.h"
#include "platform/host.h"

namespace sdl {

class SdlHost : public platform::Host {
 public:
  SdlHost() = default;
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Opens the window: needs a display named by DISPLAY or WAYLAND_DISPLAY and SDL's video.
  // False (with the reason) when there is none; SDL is shut down again then.
  bool Open(std::string& error);
  // Starts the audio device playing the machine's beeper; silence when there is none.
  void StartAudio(platform::FrontEndFace& machine);
  // Waits (events still read, at most `limit` seconds) until the beeper has played out.
  void DrainAudio(platform::FrontEndFace& machine, double limit);
  void Close();

  // True once the user closed the window.
  bool closed() const { return closed_; }

  double Now() override;
  // Waits until the deadline, an event, the next frame or the next blink change: in poll()
  // on the X connection, elsewhere in SDL_WaitEventTimeout.
  void SleepUntil(double deadline) override;
  platform::WallClock WallTime() override;
  // Reads every pending event into the machine and presents the picture when it changed.
  // Throws platform::ProgramExit{0} when the window is closed.
  void Service(platform::FrontEndFace& machine) override;

 private:
  void HandleEvent(platform::FrontEndFace& machine, const SDL_Event& e);
  void HandleKey(platform::FrontEndFace& machine, const SDL_KeyboardEvent& key);
  void HandleText(platform::FrontEndFace& machine, const char* utf8);
  void Present(platform::FrontEndFace& machine);
  void Pump(double now);  // SDL_PumpEvents
  void OpenAudio();
  // Closes the audio device after a while of silence; opens it again for the next sound.
  void RestAudio(platform::FrontEndFace& machine, double now);
  // Copies the picture, scaled, to the window: what changed in frame_ against shown_ within
  // the bands (`bandHeight` picture rows each, band b as bit b) composed again, or all of
  // it with the letterbox when `full`.
  void Draw(bool full, uint32_t bands, int bandHeight);
  SDL_Rect PictureRect(int outputWidth, int outputHeight) const;
  void ToggleFullscreen();
  // Whole multiples or fit, for the window's present state (windowed or full screen).
  bool Fit() const;
  void ToggleFit();
  // The window's size, in points, for whole multiples or to fit on its desktop.
  void WindowSizeFor(bool fit, int& width, int& height) const;
  // Writes the picture to the user's pictures directory (platform::PicturesDirectory) and
  // names the file in the window's title for a few seconds.
  void Screenshot();
  void UpdateRefreshRate();
  void UpdateTextInputRect(const platform::FrontEndFace& machine);

  SDL_Window* window_ = nullptr;
  SDL_Surface* source_ = nullptr;  // frame_ as a surface, for scaled blits
  SDL_AudioDeviceID audio_ = 0;  // 0 while resting in silence, or without audio
  bool audioUp_ = false;         // the audio subsystem and a device are there
  bool videoUp_ = false;
  bool closed_ = false;
  uint64_t origin_ = 0;
  double tickSeconds_ = 0;
  double lastPump_ = -1;
  int displayFd_ = -1;       // the X connection, waited on in poll(); -1 elsewhere
  bool pumpDue_ = false;       // events may wait in Xlib's queue (it read while drawing)
  bool displayReady_ = false;  // the wait saw the connection speak (or a signal)
  double lastTyped_ = -1e9;  // the last key or input method event

  std::vector<uint32_t> frame_;  // the picture composed last, unscaled
  platform::ComposeMemo composed_;  // what frame_ shows
  std::vector<uint32_t> shown_;  // the picture in the window
  bool shownValid_ = false;
  bool redraw_ = false;
  uint64_t shownStamp_ = 0;
  double frameInterval_ = 1.0 / 60;
  double lastPresent_ = -1e9;
  bool pending_ = false;
  bool keySincePresent_ = false;  // a key or text arrived since the last picture
  double pictureChange_ = 1e300;  // the next blink change; none yet
  SDL_Rect textInputRect_{-1, -1, 0, 0};
  double noticeUntil_ = 0;  // when the title bar's screenshot notice ends; 0: none shown
  // Scaling to fit, keeping 16:10: windowed off by default, in full screen on.
  bool fitWindowed_ = false, fitFullscreen_ = true;
  common::SharpScaler scaler_;

  // Input state.
  bool composing_ = false;       // an input method is composing text
  uint32_t committedAt_ = 0;     // event time of the last text that ended a composition
  std::string suppressText_;     // the text event of a keypad digit already delivered
  double mouseRemainder_ = 0;    // vertical motion below one driver unit, carried over
  bool pointerHidden_ = false;
};

// Runs the program in a window.  False when no window can be opened (the caller then uses
// the terminal); otherwise `status` is the program's exit status.
bool RunWindow(const std::vector<std::string>& arguments, int& status);

}  // namespace sdl
