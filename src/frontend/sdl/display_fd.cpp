// Kept apart from the host: Xlib's header defines names (None, Bool, Status...) that clash.
#include "frontend/sdl/display_fd.h"

#include <SDL_syswm.h>

namespace window {

int DisplayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

bool DisplayHasQueuedEvents(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(KORVA_HAVE_XLIB)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return XEventsQueued(info.info.x11.display, QueuedAlready) > 0;
#else
  (void)window;
#endif
  return true;
}

}  // namespace window
