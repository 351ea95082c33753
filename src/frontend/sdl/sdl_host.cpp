// The window front end's host: an SDL2 window, its events, and an audio device.
#include "frontend/sdl/sdl_host.h"

#include <poll.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "frontend/common/ending_signal.h"
#include "frontend/common/run_program.h"
#include "frontend/common/wall_clock.h"
#include "frontend/icon/icon.h"
#include "frontend/sdl/display_fd.h"
#include "platform/cp932.h"
#include "platform/host_paths.h"
#include "platform/keys.h"
#include "platform/png.h"

namespace sdl {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// An Enter this soon after the text it committed belongs to the input method.
constexpr uint32_t kCommitEnterMs = 50;
// How often Service reads the display's events when the program does not wait, while the
// user types (an input method's text does not come through the display's connection) and
// otherwise (everything else wakes the wait on the display's connection).
constexpr double kPumpInterval = 0.005;
constexpr double kQuietPumpInterval = 0.5;
// How long after a key "while the user types" lasts.
constexpr double kTypingSpan = 2.0;
// Seconds of silence after which the audio device is closed until the next sound.
constexpr double kAudioRestAfter = 3.0;
// Room left for the window's title bar and borders when choosing the scale.
constexpr int kDecorationAllowance = 48;
// How long the title bar tells where a screenshot went.
constexpr double kNoticeSeconds = 4.0;
constexpr char kTitle[] = "KORVA";
constexpr int kIconSize = 64;

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// The audio callback's view of the machine.
struct AudioFeed {
  platform::FrontEndFace* machine = nullptr;
  int rate = 0;
};
AudioFeed audioFeed;

void FillAudio(void* user, Uint8* stream, int bytes) {
  auto* feed = static_cast<AudioFeed*>(user);
  feed->machine->PullAudio(reinterpret_cast<int16_t*>(stream), bytes / 2, feed->rate);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

SdlHost::~SdlHost() { Close(); }

bool SdlHost::Open(std::string& error) {
  const bool wayland = Named("WAYLAND_DISPLAY"), x11 = Named("DISPLAY");
  if (!wayland && !x11) {
    error = "no display";
    return false;
  }
  // Only the display that is named (SDL would otherwise fall back to an invisible one), X
  // first as SDL itself prefers.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 ? (wayland ? "x11,wayland" : "x11") : "wayland");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint("SDL_IME_SHOW_UI", "1");  // the input method's own candidate window
  // Ctrl+C and SIGTERM end the program with their own status, not as a closed window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  videoUp_ = true;
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland") {
    error = "no window system (SDL video driver \"" + driver + "\")";
    Close();
    return false;
  }
  // On X the window's own framebuffer, updated by rectangles: the picture is small and
  // mostly still, and a menu redraws a few cells at a time.  (Wayland has none; SDL draws
  // the window surface through the GPU there.)
  if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  // KORVA_SCALE: "fit" scales the window's picture to fit from the start, "whole" keeps
  // whole multiples in full screen too.
  if (const char* mode = std::getenv("KORVA_SCALE")) {
    if (std::strcmp(mode, "fit") == 0) fitWindowed_ = true;
    if (std::strcmp(mode, "whole") == 0) fitWindowed_ = fitFullscreen_ = false;
  }
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, platform::kWidth,
                             platform::kHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    error = SDL_GetError();
    Close();
    return false;
  }
  // The largest whole multiple of 640 x 400 that fits the desktop (or, to fit, the largest
  // 16:10 size), counted in the display's pixels: on a HiDPI desktop a window point is
  // several pixels.
  int width = platform::kWidth, height = platform::kHeight;
  WindowSizeFor(fitWindowed_, width, height);
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_SetWindowMinimumSize(window_, platform::kWidth / 2, platform::kHeight / 2);
  // Shown only now, at its size: created visible, it would appear at 640 x 400 and grow.
  SDL_ShowWindow(window_);
  std::vector<uint32_t> iconPixels = icon::ScaledIcon(kIconSize);
  if (SDL_Surface* iconSurface = SDL_CreateRGBSurfaceWithFormatFrom(
          iconPixels.data(), kIconSize, kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, iconSurface);
    SDL_FreeSurface(iconSurface);
  }
  frame_.assign(static_cast<size_t>(platform::kWidth) * platform::kHeight, 0xFF000000u);
  shown_ = frame_;
  source_ = SDL_CreateRGBSurfaceWithFormatFrom(frame_.data(), platform::kWidth, platform::kHeight, 32,
                                               platform::kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!source_ || !SDL_GetWindowSurface(window_)) {
    error = SDL_GetError();
    Close();
    return false;
  }
  SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_NONE);
  origin_ = SDL_GetPerformanceCounter();
  tickSeconds_ = 1.0 / static_cast<double>(SDL_GetPerformanceFrequency());
  UpdateRefreshRate();
  SDL_StartTextInput();
  displayFd_ = DisplayConnectionFd(window_);
  redraw_ = true;
  return true;
}

void SdlHost::WindowSizeFor(bool fit, int& width, int& height) const {
  SDL_Rect usable;
  width = platform::kWidth;
  height = platform::kHeight;
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &usable) != 0) return;
  // Pixels per point: the drawable's size over the window's.
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  const double ratio = ww > 0 && pw > ww ? static_cast<double>(pw) / ww : 1.0;
  const int room = static_cast<int>((usable.w) * ratio), roomH = static_cast<int>((usable.h - kDecorationAllowance) * ratio);
  int w, h;
  const int scale = std::max(1, std::min(room / platform::kWidth, roomH / platform::kHeight));
  w = platform::kWidth * scale;
  h = platform::kHeight * scale;
  if (fit) {
    const int fitW = std::min(room, roomH * platform::kWidth / platform::kHeight);
    if (fitW > w) w = fitW, h = fitW * platform::kHeight / platform::kWidth;
  }
  width = std::max(1, static_cast<int>(w / ratio));
  height = std::max(1, static_cast<int>(h / ratio));
}

bool SdlHost::Fit() const {
  const bool full = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  return full ? fitFullscreen_ : fitWindowed_;
}

void SdlHost::ToggleFit() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  bool& fit = full ? fitFullscreen_ : fitWindowed_;
  fit = !fit;
  if (!full && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED)) {
    // The window takes the size the mode gives on this desktop, centred on it.
    int width, height;
    WindowSizeFor(fit, width, height);
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(0, SDL_GetWindowDisplayIndex(window_))),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(std::max(0, SDL_GetWindowDisplayIndex(window_))));
  }
  redraw_ = true;
}

void SdlHost::StartAudio(platform::FrontEndFace& machine) {
  machine.SetSoundLogging(false);  // the device plays the queue; nothing renders the log
  audioFeed.machine = &machine;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no audio: silence
  audioUp_ = true;
  OpenAudio();
}

void SdlHost::OpenAudio() {
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = FillAudio;
  want.userdata = &audioFeed;
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio_ == 0) {
    audioUp_ = false;  // no device after all: silence, as without audio
    return;
  }
  audioFeed.rate = have.freq;
  SDL_PauseAudioDevice(audio_, 0);
}

void SdlHost::RestAudio(platform::FrontEndFace& machine, double now) {
  // A device playing silence still wakes its thread for every buffer: after a few seconds
  // of silence it is closed, and opened again as soon as something is to be heard.
  if (!audioUp_) return;
  const double soundEnd = machine.SoundEndTime();
  if (audio_ != 0 && now > soundEnd + kAudioRestAfter) {
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    machine.DetachAudio(now);
  } else if (audio_ == 0 && soundEnd > now) {
    OpenAudio();
  }
}

void SdlHost::DrainAudio(platform::FrontEndFace& machine, double limit) {
  if (!audioUp_ || closed_) return;
  double until = std::min(machine.SoundEndTime(), Now() + limit);
  try {
    while (Now() < until) {
      SleepUntil(until);
      Service(machine);
    }
  } catch (const platform::ProgramExit&) {
    // closed meanwhile
  }
}

void SdlHost::Close() {
  if (audio_) {
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
  }
  if (source_) SDL_FreeSurface(source_);
  source_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoUp_) SDL_Quit();
  videoUp_ = false;
}

double SdlHost::Now() { return static_cast<double>(SDL_GetPerformanceCounter() - origin_) * tickSeconds_; }

platform::WallClock SdlHost::WallTime() { return common::LocalWallClock(); }

void SdlHost::SleepUntil(double deadline) {
  double now = Now();
  double wake = deadline;
  if (pending_ || redraw_) wake = std::min(wake, lastPresent_ + frameInterval_);
  wake = std::min(wake, pictureChange_);
  if (noticeUntil_ > 0) wake = std::min(wake, noticeUntil_);
  if (!(wake > now) || common::EndingSignal()) return;
  if (displayFd_ < 0) {
    double ms = std::ceil((wake - now) * 1000);
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min(ms, 1000.0 * 3600)));
    lastPump_ = Now();
    return;
  }
  // Events that Xlib read meanwhile (while drawing) do not wake poll(): taken first.
  if (pumpDue_ && DisplayHasQueuedEvents(window_)) Pump(now);
  pumpDue_ = false;
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  // While the user types, an input method's text comes on its own connection: look often.
  if (now - lastTyped_ < kTypingSpan) wake = std::min(wake, lastPump_ + kPumpInterval);
  if (!(wake > now)) return;
  double wait = std::min(wake - now, 3600.0);
  struct timespec timeout;
  timeout.tv_sec = static_cast<time_t>(wait);
  timeout.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
  struct pollfd fd = {displayFd_, POLLIN, 0};
  int ready = ppoll(&fd, 1, &timeout, nullptr);
  if (ready != 0) displayReady_ = true;  // the display spoke, or a signal came
}

void SdlHost::Pump(double now) {
  SDL_PumpEvents();
  lastPump_ = now;
  pumpDue_ = displayReady_ = false;
}

void SdlHost::UpdateRefreshRate() {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  frameInterval_ = 1.0 / 60;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    frameInterval_ = 1.0 / mode.refresh_rate;
}

SDL_Rect SdlHost::PictureRect(int w, int h) const {
  int scale = std::min(w / platform::kWidth, h / platform::kHeight);
  SDL_Rect r;
  if (Fit()) {  // the largest 16:10 that fits
    r.w = std::max(1, std::min(w, h * platform::kWidth / platform::kHeight));
    r.h = std::max(1, r.w * platform::kHeight / platform::kWidth);
  } else if (scale >= 1) {
    r.w = platform::kWidth * scale;
    r.h = platform::kHeight * scale;
  } else {  // a window smaller than the picture: the whole picture, smaller
    double fit = std::min(static_cast<double>(w) / platform::kWidth, static_cast<double>(h) / platform::kHeight);
    r.w = std::max(1, static_cast<int>(platform::kWidth * fit));
    r.h = std::max(1, static_cast<int>(platform::kHeight * fit));
  }
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

void SdlHost::Draw(bool full, uint32_t bands, int bandHeight) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const SDL_Rect dst = PictureRect(surface->w, surface->h);
  const int scale = dst.w / platform::kWidth;
  const bool whole = scale >= 1 && dst.w == platform::kWidth * scale;
  const SDL_PixelFormat* f = surface->format;
  const bool xrgb = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
  const bool direct = whole && xrgb;
  // Between whole multiples, the sharp-bilinear filter (where the surface is 32-bit XRGB).
  const bool sharp = !whole && xrgb && dst.w >= platform::kWidth / 2;

  // The changed rectangles: within each band composed again, the rows and columns that
  // really differ from the window's picture.
  std::vector<SDL_Rect> changed;
  if (sharp) {
    scaler_.Configure(platform::kWidth, platform::kHeight, dst.w, dst.h);
    // The changed bands' rows, scaled again across the whole width.
    std::vector<std::pair<int, int>> rows;
    if (full) {
      rows.emplace_back(0, dst.h);
    } else {
      for (int band = 0; band * bandHeight < platform::kHeight; ++band) {
        if (!(bands & (1u << band))) continue;
        int y0, y1;
        scaler_.RowsFor(band * bandHeight, (band + 1) * bandHeight, y0, y1);
        if (!rows.empty() && rows.back().second >= y0) rows.back().second = std::max(rows.back().second, y1);
        else if (y1 > y0) rows.emplace_back(y0, y1);
      }
    }
    shown_ = frame_;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(f, 0, 0, 0));
    auto* origin = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                               static_cast<size_t>(dst.y) * surface->pitch) + dst.x;
    std::vector<SDL_Rect> updated;
    for (auto [y0, y1] : rows) {
      scaler_.ScaleRows(frame_.data(), origin, static_cast<size_t>(surface->pitch / 4), y0, y1);
      updated.push_back(SDL_Rect{dst.x, dst.y + y0, dst.w, y1 - y0});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (full)
      SDL_UpdateWindowSurface(window_);
    else if (!updated.empty())
      SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
    return;
  }
  if (full || !whole) {
    changed.push_back(SDL_Rect{0, 0, platform::kWidth, platform::kHeight});
  } else {
    for (int band = 0; band * bandHeight < platform::kHeight; ++band) {
      if (!(bands & (1u << band))) continue;
      const int y0 = band * bandHeight;
      int x1 = platform::kWidth, x2 = -1, y1 = -1, y2 = -1;
      for (int y = y0; y < y0 + bandHeight; ++y) {
        const uint32_t* a = &frame_[static_cast<size_t>(y) * platform::kWidth];
        uint32_t* b = &shown_[static_cast<size_t>(y) * platform::kWidth];
        if (std::memcmp(a, b, platform::kWidth * 4) == 0) continue;
        int first = 0;
        while (first < platform::kWidth && a[first] == b[first]) ++first;
        if (first == platform::kWidth) continue;
        int last = platform::kWidth - 1;
        while (a[last] == b[last]) --last;
        std::copy(a + first, a + last + 1, b + first);
        x1 = std::min(x1, first);
        x2 = std::max(x2, last);
        if (y1 < 0) y1 = y;
        y2 = y;
      }
      if (y1 >= 0) changed.push_back(SDL_Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1});
    }
  }
  if (full || !whole) shown_ = frame_;

  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(f, 0, 0, 0));
  std::vector<SDL_Rect> updated;
  for (const SDL_Rect& r : changed) {
    SDL_Rect out{dst.x + r.x * scale, dst.y + r.y * scale, r.w * scale, r.h * scale};
    if (!whole) out = dst;
    if (direct) {
      // Nearest neighbour by whole multiples: each picture row once, then copied.
      auto* base = static_cast<uint8_t*>(surface->pixels);
      for (int y = r.y; y < r.y + r.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(dst.y + y * scale) * surface->pitch) +
                    dst.x + r.x * scale;
        const uint32_t* src = &frame_[static_cast<size_t>(y) * platform::kWidth + r.x];
        for (int x = 0; x < r.w; ++x)
          for (int k = 0; k < scale; ++k) row[x * scale + k] = src[x];
        for (int k = 1; k < scale; ++k)
          std::copy(row, row + r.w * scale, reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(row) + k * surface->pitch));
      }
    } else {
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      SDL_Rect from = whole ? r : SDL_Rect{0, 0, platform::kWidth, platform::kHeight};
      SDL_BlitScaled(source_, &from, surface, &out);
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    }
    updated.push_back(out);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (full)
    SDL_UpdateWindowSurface(window_);
  else if (!updated.empty())
    SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
}

void SdlHost::UpdateTextInputRect(const platform::FrontEndFace& machine) {
  // The input method's window goes beside the text cursor, in window coordinates.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  SDL_Rect dst = PictureRect(surface->w, surface->h);
  int cellHeight = platform::kHeight / machine.textRows();
  double sx = static_cast<double>(dst.w) / platform::kWidth * ww / surface->w;
  double sy = static_cast<double>(dst.h) / platform::kHeight * wh / surface->h;
  SDL_Rect r;
  r.x = static_cast<int>(static_cast<double>(dst.x) * ww / surface->w + machine.cursorColumn() * 8 * sx);
  r.y = static_cast<int>(static_cast<double>(dst.y) * wh / surface->h + machine.cursorRow() * cellHeight * sy);
  r.w = static_cast<int>(8 * sx);
  r.h = static_cast<int>(cellHeight * sy);
  if (r.x != textInputRect_.x || r.y != textInputRect_.y || r.w != textInputRect_.w || r.h != textInputRect_.h) {
    textInputRect_ = r;
    SDL_SetTextInputRect(&r);
  }
}

void SdlHost::Present(platform::FrontEndFace& machine) {
  double now = Now();
  uint64_t stamp = machine.FrameStamp(now);
  bool changed = !shownValid_ || stamp != shownStamp_;
  if (!changed && !redraw_) {
    if (pictureChange_ <= now) pictureChange_ = machine.NextPictureChange(now);
    return;
  }
  // At most once per display refresh, except the first answer to a key: that one goes out
  // at once, so typing feels immediate.
  if (now < lastPresent_ + frameInterval_ && !keySincePresent_) {
    pending_ = true;
    pictureChange_ = kInfinity;
    return;
  }
  uint32_t bands = 0;
  if (changed) {
    bands = machine.ComposeChanges(frame_.data(), now, composed_);
    shownStamp_ = stamp;
    shownValid_ = true;
  }
  Draw(redraw_, bands, platform::kHeight / machine.textRows());
  UpdateTextInputRect(machine);
  pumpDue_ = true;  // the display's replies may have brought events along
  redraw_ = false;
  pending_ = false;
  keySincePresent_ = false;
  lastPresent_ = now;
  pictureChange_ = machine.NextPictureChange(now);
}

void SdlHost::ToggleFullscreen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

void SdlHost::Screenshot() {
  time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  char stem[64];
  std::strftime(stem, sizeof stem, "korva-%Y%m%d-%H%M%S", &tm);
  // The user's pictures directory; the working directory only when the user has none.
  std::string directory = platform::PicturesDirectory().value_or(".");
  if (directory.back() != '/') directory += '/';
  std::string file = std::string(stem) + ".png";
  for (int n = 2; Exists(directory + file); ++n) file = std::string(stem) + "-" + std::to_string(n) + ".png";
  std::string path = directory + file;
  std::string notice;
  if (platform::WritePng(path, frame_.data(), platform::kWidth, platform::kHeight)) {
    std::fprintf(stderr, "korva: screenshot %s\n", path.c_str());
    notice = std::string(kTitle) + ": screenshot " + file;
  } else {
    std::fprintf(stderr, "korva: cannot write %s\n", path.c_str());
    notice = std::string(kTitle) + ": cannot write the screenshot " + file;
  }
  // Told in the title bar for a moment, never over the picture.
  SDL_SetWindowTitle(window_, notice.c_str());
  noticeUntil_ = Now() + kNoticeSeconds;
}

void SdlHost::HandleText(platform::FrontEndFace& machine, const char* utf8) {
  std::string_view text(utf8);
  if (!suppressText_.empty() && text == suppressText_) {  // the keypad digit, delivered already
    suppressText_.clear();
    return;
  }
  suppressText_.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = platform::NextUtf8(text, pos);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xFFFD) continue;
    std::string key = platform::EncodeChar(c);
    if (!key.empty()) machine.PushKey(std::move(key));  // characters CP932 cannot hold are dropped
  }
}

void SdlHost::HandleKey(platform::FrontEndFace& machine, const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  const bool repeat = key.repeat != 0;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
  const bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER || sc == SDL_SCANCODE_RETURN2;
  suppressText_.clear();

  if ((enter && alt) || sc == SDL_SCANCODE_F11) {
    if (!repeat) ToggleFullscreen();
    return;
  }
  if (sc == SDL_SCANCODE_F10) {
    if (!repeat) ToggleFit();
    return;
  }
  if (sc == SDL_SCANCODE_F12 || sc == SDL_SCANCODE_PRINTSCREEN) {
    if (!repeat) Screenshot();
    return;
  }
  // The keypad's digits are digits whatever NumLock says (8 and 5 move the selector).
  static constexpr SDL_Scancode kKeypad[10] = {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2,
                                               SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5,
                                               SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
                                               SDL_SCANCODE_KP_9};
  for (int d = 0; d < 10; ++d) {
    if (sc == kKeypad[d]) {
      if (composing_) return;
      std::string digit(1, static_cast<char>('0' + d));
      machine.PushKey(digit);
      suppressText_ = digit;  // with NumLock on a text event of the digit follows
      return;
    }
  }
  if (composing_) return;  // the input method's keys
  if (enter) {
    // The Enter that commits a composition is the input method's.
    if (committedAt_ != 0 && key.timestamp - committedAt_ < kCommitEnterMs) return;
    machine.PushKey(std::string(platform::kKeyEnter));
  } else if (sc == SDL_SCANCODE_ESCAPE) {
    machine.PushKey(std::string(platform::kKeyEscape));
  } else if (sc == SDL_SCANCODE_BACKSPACE) {
    machine.PushKey(std::string(platform::kKeyBackspace));
  } else if (sc == SDL_SCANCODE_UP) {
    machine.PushKey(std::string(platform::kKeyUp));
  } else if (sc == SDL_SCANCODE_DOWN) {
    machine.PushKey(std::string(platform::kKeyDown));
  }
  // Everything else that types a character comes as a text event.
}

void SdlHost::HandleEvent(platform::FrontEndFace& machine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      closed_ = true;
      throw platform::ProgramExit{0};
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closed_ = true;
          throw platform::ProgramExit{0};
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          UpdateRefreshRate();
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          redraw_ = true;
          textInputRect_ = SDL_Rect{-1, -1, 0, 0};
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      HandleKey(machine, e.key);
      keySincePresent_ = true;
      lastTyped_ = Now();
      break;
    case SDL_TEXTEDITING: {
      lastTyped_ = Now();
      bool composing = e.edit.text[0] != '\0';
      if (composing_ && !composing) committedAt_ = e.edit.timestamp ? e.edit.timestamp : 1;
      composing_ = composing;
      break;
    }
    case SDL_TEXTINPUT:
      // Committed text ends a composition, whichever of the two events comes first.
      if (composing_) {
        committedAt_ = e.text.timestamp ? e.text.timestamp : 1;
        composing_ = false;
      }
      HandleText(machine, e.text.text);
      keySincePresent_ = true;
      break;
    case SDL_MOUSEMOTION: {
      // Window points to picture pixels, one driver unit each.
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      if (!surface || wh <= 0) break;
      SDL_Rect dst = PictureRect(surface->w, surface->h);
      if (dst.h <= 0) break;
      double unitsPerPoint = static_cast<double>(surface->h) / wh * platform::kHeight / dst.h;
      mouseRemainder_ += e.motion.yrel * unitsPerPoint;
      int whole = static_cast<int>(mouseRemainder_);
      if (whole != 0) {
        machine.MoveMouse(whole);
        mouseRemainder_ -= whole;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) machine.SetMouseButton(e.type == SDL_MOUSEBUTTONDOWN);
      break;
    default:
      break;
  }
}

void SdlHost::Service(platform::FrontEndFace& machine) {
  if (int sig = common::EndingSignal()) throw platform::ProgramExit{128 + sig};
  // The program comes here several times per 0.02 s cycle.  The display is asked for new
  // events when the wait saw it speak or something may have queued them; otherwise every
  // few milliseconds while the user types, and a few times a second as a safety net.
  double now = Now();
  const bool typing = now - lastTyped_ < kTypingSpan;
  if (displayFd_ < 0 ? now - lastPump_ >= kPumpInterval
                     : displayReady_ || now - lastPump_ >= (typing ? kPumpInterval : kQuietPumpInterval))
    Pump(now);
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(machine, e);
  // The host's pointer is hidden over the window while the program uses the mouse.
  bool hide = machine.MouseRequested();
  if (hide != pointerHidden_) {
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    pointerHidden_ = hide;
  }
  RestAudio(machine, now);
  if (noticeUntil_ > 0 && now >= noticeUntil_ && window_) {
    SDL_SetWindowTitle(window_, kTitle);
    noticeUntil_ = 0;
  }
  if (window_) Present(machine);
}

bool RunWindow(const std::vector<std::string>& arguments, int& status) {
  SdlHost host;
  std::string error;
  if (!host.Open(error)) return false;
  common::CatchEndingSignals();
  platform::Machine machine(host);
  platform::FrontEndFace face(machine);
  platform::SetMachine(&machine);
  face.InstallMouseDriver(true);
  host.StartAudio(face);

  std::string fault;
  status = common::RunProgram(arguments, fault);
  const int sig = common::EndingSignal();
  if (!sig) host.DrainAudio(face, 2.0);  // the last beep or note is heard out
  host.Close();
  // What the program left on the screen when it ended by itself (a usage text, a fatal
  // error's message); nothing when the window was closed or a signal ended it.
  if (!sig && !host.closed()) {
    std::string left = common::TextLeftOnScreen(face);
    if (!left.empty()) std::fwrite(left.data(), 1, left.size(), stdout);
  }
  if (!fault.empty()) std::fprintf(stderr, "korva: %s\n", fault.c_str());
  platform::SetMachine(nullptr);
  common::ReleaseEndingSignals();
  if (sig) {
    std::fflush(stdout);
    common::EndBySignal(sig);
  }
  return true;
}

}  // namespace sdl
