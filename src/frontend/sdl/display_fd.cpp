// Kept apart from the host: Xlib's header defines names (None, Bool, Status...) that clash.
#include "frontend/sdl/display_fd.h"

#include <SDL_syswm.h>

namespace sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// The window's X display, or null on another window system.
Display* XDisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
  return nullptr;
}
}  // namespace
#endif

int DisplayConnectionFd([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (Display* display = XDisplayOf(window)) return ConnectionNumber(display);
#endif
  return -1;
}

bool DisplayHasQueuedEvents([[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORVA_HAVE_XLIB)
  if (Display* display = XDisplayOf(window)) return XEventsQueued(display, QueuedAlready) > 0;
#endif
  return true;
}

}  // namespace sdl
