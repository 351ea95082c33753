// xpoke: plays the user of a window on an X server, for the window test.
//
//   xpoke wait NAME [SECONDS]   waits until a window titled NAME is mapped; prints its id
//                               and size ("ID WIDTH HEIGHT")
//   xpoke keys NAME KEY...      presses and releases each key (X keysym names: Return,
//                               Down, F12, y, ...) in the window
//   xpoke close NAME            asks the window to close, as its close button does
//   xpoke resize NAME W H       resizes the window, as dragging its border does
//   xpoke icon NAME X,Y...      prints the size of the window's icon (_NET_WM_ICON) and its
//                               0xAARRGGBB pixels at the points given
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Window FindNamed(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title) {
    bool match = std::strcmp(title, name) == 0;
    XFree(title);
    if (match) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = FindNamed(d, children[i], name);
  if (children) XFree(children);
  return found;
}

void SendKey(Display* d, Window w, const char* keyName) {
  KeySym sym = XStringToKeysym(keyName);
  if (sym == NoSymbol) {
    std::fprintf(stderr, "xpoke: unknown key %s\n", keyName);
    std::exit(2);
  }
  XKeyEvent e{};
  e.display = d;
  e.window = w;
  e.root = DefaultRootWindow(d);
  e.subwindow = None;
  e.time = CurrentTime;
  e.x = e.y = e.x_root = e.y_root = 1;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(d, sym);
  e.state = 0;
  e.type = KeyPress;
  XSendEvent(d, w, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
  e.type = KeyRelease;
  XSendEvent(d, w, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  XFlush(d);
  usleep(50000);  // one key at a time, as typed
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xpoke wait|keys|close|resize NAME ...\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xpoke: no display\n");
    return 2;
  }
  std::string command = argv[1];
  const char* name = argv[2];
  if (command == "wait") {
    double limit = argc > 3 ? std::atof(argv[3]) : 30;
    for (double waited = 0; waited < limit; waited += 0.05) {
      Window w = FindNamed(d, DefaultRootWindow(d), name);
      XWindowAttributes a;
      // A window counts once it is on the screen (mapped), at the size it is shown in.
      if (w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
        std::printf("0x%lx %d %d\n", static_cast<unsigned long>(w), a.width, a.height);
        XCloseDisplay(d);
        return 0;
      }
      usleep(50000);
    }
    std::fprintf(stderr, "xpoke: no window %s\n", name);
    XCloseDisplay(d);
    return 1;
  }
  Window w = FindNamed(d, DefaultRootWindow(d), name);
  if (!w) {
    std::fprintf(stderr, "xpoke: no window %s\n", name);
    XCloseDisplay(d);
    return 1;
  }
  if (command == "keys") {
    for (int i = 3; i < argc; ++i) SendKey(d, w, argv[i]);
  } else if (command == "close") {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
  } else if (command == "icon") {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success || !data || count < 2) {
      std::fprintf(stderr, "xpoke: the window has no icon\n");
      if (data) XFree(data);
      XCloseDisplay(d);
      return 1;
    }
    const long* icon = reinterpret_cast<const long*>(data);  // format 32 comes as longs
    long width = icon[0], height = icon[1];
    std::printf("%ld %ld", width, height);
    for (int i = 3; i < argc; ++i) {
      long x = 0, y = 0;
      std::sscanf(argv[i], "%ld,%ld", &x, &y);
      unsigned long at = 2 + static_cast<unsigned long>(y * width + x);
      if (x < 0 || y < 0 || x >= width || y >= height || at >= count) std::printf(" -");
      else std::printf(" %08lx", static_cast<unsigned long>(icon[at]) & 0xFFFFFFFFul);
    }
    std::printf("\n");
    XFree(data);
  } else if (command == "resize" && argc == 5) {
    XResizeWindow(d, w, static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4])));
    XFlush(d);
  } else {
    std::fprintf(stderr, "xpoke: unknown command %s\n", command.c_str());
    XCloseDisplay(d);
    return 2;
  }
  XCloseDisplay(d);
  return 0;
}
