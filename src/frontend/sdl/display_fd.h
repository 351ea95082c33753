// The descriptor of the window system's connection, for waiting on it in poll().
#pragma once

#include <SDL.h>

namespace sdl {

// The X connection's socket of `window`; -1 on another window system (the caller then
// waits in SDL's own event wait).
int DisplayConnectionFd(SDL_Window* window);

// Whether events already read from the connection wait in Xlib's queue (no I/O): such
// events do not make the connection readable.  True when that cannot be known.
bool DisplayHasQueuedEvents(SDL_Window* window);

}  // namespace sdl
