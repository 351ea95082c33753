// The controlling terminal: raw mode, alternate screen, signal handlers that restore it.
#include "frontend/tty/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tty {

namespace {

// Entering: alternate screen, no automatic wrap, hidden cursor, cleared.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
// Leaving: mouse reporting off, colours reset, wrap and cursor back, main screen.
constexpr char kLeave[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";

// State the signal handlers read: only plain data and async-signal-safe calls.
struct termios savedModes;
volatile sig_atomic_t takenOver = 0;  // raw mode and the alternate screen are on
volatile sig_atomic_t mouseOn = 0;
volatile sig_atomic_t lost = 0;  // the terminal went away under us
int signalPipe[2] = {-1, -1};

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous[NSIG];

void WriteAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {  // a non-blocking terminal that is full: wait a little
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
        continue;
      }
      if (errno == EIO) lost = 1;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void RestoreNow() {
  if (!takenOver) return;
  takenOver = 0;
  WriteAll(kLeave, sizeof kLeave - 1);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
}

void TakeOver() {
  struct termios raw = savedModes;
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  raw.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);  // ISIG stays: Ctrl+C, Ctrl+Z, Ctrl+backslash
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;  // reads return at once with what is there
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  WriteAll(kEnter, sizeof kEnter - 1);
  if (mouseOn) WriteAll(kMouseOn, sizeof kMouseOn - 1);
  takenOver = 1;
}

void Notify(char what) {
  int saved = errno;
  if (signalPipe[1] >= 0) (void)!write(signalPipe[1], &what, 1);
  errno = saved;
}

void OnFatal(int sig) {
  int saved = errno;
  RestoreNow();
  // The handler was reset to the default action on entry: the signal, blocked while we
  // run, takes effect as soon as we return.  A fault re-faults at its instruction.
  raise(sig);
  errno = saved;
}

void OnStop(int) {
  int saved = errno;
  RestoreNow();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);  // stops once we return
  errno = saved;
}

void OnContinue(int) { Notify('C'); }
void OnResize(int) { Notify('W'); }

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, &previous[sig]);
}

bool stopIgnored = false;  // SIGTSTP ignored by whoever started us (no job control)

void InstallStopHandler() {
  if (stopIgnored) return;
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGTSTP, &sa, nullptr);
}

}  // namespace

bool Terminal::Open(std::string& error) {
  if (open_) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &savedModes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  for (int sig : kFatalSignals) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN && (sig == SIGINT || sig == SIGHUP || sig == SIGQUIT)) {
      previous[sig] = old;  // ignored by whoever started us (nohup and the like): keep it so
      continue;
    }
    Install(sig, OnFatal, SA_RESETHAND);
  }
  sigaction(SIGTSTP, nullptr, &previous[SIGTSTP]);
  stopIgnored = previous[SIGTSTP].sa_handler == SIG_IGN;
  InstallStopHandler();
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  mouseOn = 0;
  lost = 0;
  TakeOver();
  open_ = true;
  return true;
}

void Terminal::Close() {
  if (!open_) return;
  RestoreNow();
  for (int sig : kFatalSignals) sigaction(sig, &previous[sig], nullptr);
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) sigaction(sig, &previous[sig], nullptr);
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
  mouseOn = 0;
  mouse_ = false;
  open_ = false;
}

void Terminal::Resume() {
  if (!open_ || takenOver) return;
  TakeOver();
  InstallStopHandler();
}

bool Terminal::Size(int& columns, int& rows) const {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

bool Terminal::CellPixels(int& width, int& height) const {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0 || ws.ws_xpixel == 0 ||
      ws.ws_ypixel == 0)
    return false;
  width = ws.ws_xpixel / ws.ws_col;
  height = ws.ws_ypixel / ws.ws_row;
  return width > 0 && height > 0;
}

void Terminal::Write(std::string_view bytes) { WriteAll(bytes.data(), bytes.size()); }

std::string Terminal::ReadAvailable() {
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
      if (static_cast<size_t>(n) < sizeof buffer) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO) lost = 1;
    if (n == 0 && out.empty()) {
      // Nothing to read, or the end of input of a terminal that hung up: poll tells which.
      struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
      if (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) lost = 1;
    }
    break;
  }
  return out;
}

bool Terminal::hungUp() const { return open_ && lost; }

void Terminal::SetMouseReporting(bool on) {
  if (on == mouse_) return;
  mouse_ = on;
  mouseOn = on ? 1 : 0;
  if (takenOver) Write(on ? std::string_view(kMouseOn) : std::string_view(kMouseOff));
}

int Terminal::signalFd() const { return signalPipe[0]; }

Terminal::Signals Terminal::TakeSignals() {
  Signals s;
  char buffer[64];
  ssize_t n;
  while ((n = read(signalPipe[0], buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == 'W') s.resized = true;
      if (buffer[i] == 'C') s.continued = true;
    }
  }
  return s;
}

}  // namespace tty
