// The web front end's host.
#include "frontend/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "frontend/common/wall_clock.h"
#include "platform/cp932.h"

namespace web {

namespace {

// Seconds of silence after which the page's audio is suspended until the next sound (a
// running audio context costs the browser's audio thread a little all the time).
constexpr double kAudioRestAfter = 3.0;

// Sleeps in the event loop for `ms` milliseconds or until the page has input.
EM_ASYNC_JS(void, SleepInEventLoop, (double ms), { await Module.korva.sleep(ms); });

// Hands the page a changed picture: `bytes` (640 x 400 RGBA), rows y1 to y2 - 1 changed.
EM_JS(void, ShowPicture, (const uint8_t* bytes, int y1, int y2), {
  Module.korva.show(bytes, y1, y2);
});
EM_JS(void, DrawPictureNow, (), { Module.korva.drawNow(); });
EM_JS(void, TellMouse, (int wanted), { Module.korva.setMouseWanted(!!wanted); });
// Asks the page to run its audio (true) or to suspend it; returns whether it runs.
EM_JS(int, WantAudio, (int wanted), { return Module.korva.wantAudio(!!wanted) ? 1 : 0; });

}  // namespace

WebHost::WebHost()
    : frame_(static_cast<size_t>(platform::kWidth) * platform::kHeight, 0xFF000000u),
      rgba_(frame_.size() * 4, 0) {}

double WebHost::Now() { return emscripten_get_now() / 1000.0; }

platform::WallClock WebHost::WallTime() { return common::LocalWallClock(); }

void WebHost::SleepUntil(double deadline) {
  if (!inputs_.empty() || restart_) return;
  double wake = std::min(deadline, pictureChange_);
  double ms = (wake - Now()) * 1000.0;
  if (!(ms > 0)) return;
  SleepInEventLoop(std::min(ms, 3600.0 * 1000));
}

void WebHost::Deliver(platform::FrontEndFace& machine, const Input& in) {
  switch (in.kind) {
    case Input::kSpecial:
      switch (static_cast<SpecialKey>(in.value)) {
        case SpecialKey::kEnter: machine.PushKey("\r"); break;
        case SpecialKey::kEscape: machine.PushKey("\x1b"); break;
        case SpecialKey::kBackspace: machine.PushKey("\b"); break;
        case SpecialKey::kUp: machine.PushKey(std::string("\0H", 2)); break;
        case SpecialKey::kDown: machine.PushKey(std::string("\0P", 2)); break;
      }
      break;
    case Input::kCharacter: {
      // One CP932 key per character, as in the window; control characters and characters
      // CP932 cannot hold are dropped.
      const auto c = static_cast<char32_t>(in.value);
      if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD) break;
      std::string key = platform::EncodeChar(c);
      if (!key.empty()) machine.PushKey(std::move(key));
      break;
    }
    case Input::kMouseMove: machine.MoveMouse(in.value); break;
    case Input::kMouseButton: machine.SetMouseButton(in.value != 0); break;
  }
}

void WebHost::Service(platform::FrontEndFace& machine) {
  if (restart_) {
    restart_ = false;
    throw Restart{};
  }
  while (!inputs_.empty()) {
    Input in = inputs_.front();
    inputs_.pop_front();
    Deliver(machine, in);
  }
  const bool mouse = machine.MouseRequested();
  if (mouse != mouseShown_) {
    TellMouse(mouse);
    mouseShown_ = mouse;
  }
  const double now = Now();
  RestAudio(machine, now);
  screenMap_.Update(machine, now);
  Present(machine, now);
}

void WebHost::RestAudio(platform::FrontEndFace& machine, double now) {
  const double soundEnd = machine.SoundEndTime();
  if (audioOn_ && now > soundEnd + kAudioRestAfter) {
    WantAudio(0);
    audioOn_ = false;
    machine.DetachAudio(now);
  } else if (!audioOn_ && soundEnd > now) {
    // The page may not start it yet (no key or click so far, or sound turned off): then the
    // beeper's queue goes on by the machine clock.
    audioOn_ = WantAudio(1) != 0;
  }
}

void WebHost::Present(platform::FrontEndFace& machine, double now) {
  const uint64_t stamp = machine.FrameStamp(now);
  if (shownValid_ && stamp == shownStamp_) {
    if (pictureChange_ <= now) pictureChange_ = machine.NextPictureChange(now);
    return;
  }
  const bool first = !shownValid_;
  const uint32_t bands = machine.ComposeChanges(frame_.data(), now, composed_);
  shownStamp_ = stamp;
  shownValid_ = true;
  pictureChange_ = machine.NextPictureChange(now);
  // The rows of the bands composed again, converted for the canvas.
  const int bandHeight = platform::kHeight / machine.textRows();
  int y1 = platform::kHeight, y2 = 0;
  for (int band = 0; band * bandHeight < platform::kHeight; ++band) {
    if (!first && !(bands & (1u << band))) continue;
    const int from = band * bandHeight, to = std::min(platform::kHeight, from + bandHeight);
    y1 = std::min(y1, from);
    y2 = std::max(y2, to);
    for (size_t i = static_cast<size_t>(from) * platform::kWidth; i < static_cast<size_t>(to) * platform::kWidth; ++i) {
      const uint32_t p = frame_[i];
      rgba_[i * 4] = static_cast<uint8_t>(p >> 16);
      rgba_[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
      rgba_[i * 4 + 2] = static_cast<uint8_t>(p);
      rgba_[i * 4 + 3] = 0xFF;
    }
  }
  if (y2 > y1) ShowPicture(rgba_.data(), y1, y2);
}

void WebHost::PresentNow(platform::FrontEndFace& machine) {
  Present(machine, Now());
  DrawPictureNow();
}

}  // namespace web
