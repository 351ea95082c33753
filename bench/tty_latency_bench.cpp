// Terminal input latency: a key written into the pseudo-terminal to the redraw bytes.
//
//   korva-bench-tty-latency KORVA_TTY DIR [SAMPLES [IDLE_SECONDS]]
//
// KORVA_GRAPHICS in the environment chooses the graphics mode as for the game (the
// terminal played here answers the device attributes query as a VT220 without graphics).
// With sixel the pseudo-terminal has 26 rows, so the picture's 25 show.
// Starts KORVA_TTY in DIR (which holds a quiz data file and a player data file, so the
// program goes straight to the main menu) on a new 80 x 25 pseudo-terminal, and times from
// the start to the first output that shows the menu. Then it writes cursor-down and
// cursor-up keys in turn, SAMPLES in all, each after a pause of 30 to 80 ms so the keys
// fall at every phase of the program's own timers, and times from each write to the read
// that completes the redraw: output naming at least two distinct screen rows in cursor
// positionings (the arrow leaves one row and reaches another; the arrow's own animation
// rewrites only the row it is on). Prints the start-up time and the latency's median, p90,
// p99 and maximum; leaves the program with ESC-less keys (to the last item, ENTER).  Also
// the bytes written while the menu idles (IDLE_SECONDS, default 10, with no key) and per
// redraw of a key (the burst up to the cursor's setting that ends every update), and for a
// whole screen drawn again (after a resize).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Reads what is available within timeoutMs; returns false on end of file.
bool ReadSome(int fd, std::string& into, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r <= 0) return true;
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return n < 0 && errno == EINTR;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

// The distinct rows named by cursor positionings ESC [ row ; column H in text.
std::set<int> RowsIn(const std::string& text) {
  std::set<int> rows;
  for (size_t i = 0; (i = text.find("\x1b[", i)) != std::string::npos; i += 2) {
    size_t j = i + 2;
    int row = 0;
    bool digits = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') row = row * 10 + (text[j++] - '0'), digits = true;
    if (!digits || j >= text.size() || text[j] != ';') continue;
    ++j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j < text.size() && text[j] == 'H') rows.insert(row);
  }
  return rows;
}

// The text of terminal output without its control sequences and blanks (the program
// positions every cell, and writes a blank on a wide character's right half first).
std::string Visible(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      continue;
    }
    if (text[i] != ' ') out += text[i];
  }
  return out;
}

double Percentile(const std::vector<double>& sorted, double p) {
  size_t i = static_cast<size_t>(p * (sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

void Send(int fd, const char* keys) {
  if (write(fd, keys, std::strlen(keys)) < 0) std::perror("write");
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s KORVA_TTY DIR [SAMPLES]\n", argv[0]);
    return 2;
  }
  const char* program = argv[1];
  const char* dir = argv[2];
  int samples = argc > 3 ? std::atoi(argv[3]) : 500;
  const double idleSeconds = argc > 4 ? std::atof(argv[4]) : 10;
  const char* graphics = std::getenv("KORVA_GRAPHICS");
  const bool sixel = graphics && std::strcmp(graphics, "sixel") == 0;

  winsize size{};
  size.ws_row = sixel ? 26 : 25;
  size.ws_col = 80;
  int master = -1;
  Clock::time_point start = Clock::now();
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child == 0) {
    if (chdir(dir) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }

  // Start-up: until the menu's last item is on the screen.
  std::string output;
  Clock::time_point menu{};
  // In the kitty and sixel modes the text is inside the images: the menu is taken to be
  // there 1.5 s after the first image (start-up is not measured then).
  const bool pictures = sixel || (graphics && std::strcmp(graphics, "kitty") == 0);
  bool answered = false;
  while (Ms(start, Clock::now()) < 10000) {
    if (!ReadSome(master, output, 100)) break;
    if (!answered && output.find("\x1b[c") != std::string::npos) {
      Send(master, "\x1b[?62;22c");  // the device attributes: a VT220, no sixel
      answered = true;
    }
    if (pictures && output.find("\x1b\\") != std::string::npos && Ms(start, Clock::now()) > 1500) {
      menu = Clock::now();
      break;
    }
    if (Visible(output).find("終了する") != std::string::npos) {
      menu = Clock::now();
      break;
    }
  }
  if (menu == Clock::time_point{}) {
    std::fprintf(stderr, "the menu did not appear\n");
    kill(child, SIGKILL);
    return 1;
  }
  if (!pictures)
    std::printf("start-up to the first menu output: %.2f ms\n", Ms(start, menu));

  // Let the start settle.
  for (Clock::time_point t = Clock::now(); Ms(t, Clock::now()) < 1000;) ReadSome(master, output, 50);

  // Idling in the menu: what the cursor arrow's animation costs.
  size_t idleBytes = 0;
  for (Clock::time_point t = Clock::now(); Ms(t, Clock::now()) < idleSeconds * 1000;) {
    std::string drained;
    if (!ReadSome(master, drained, 50)) break;
    idleBytes += drained.size();
  }
  std::printf("idling in the menu: %zu bytes in %.0f s, %.1f bytes/s\n", idleBytes, idleSeconds,
              static_cast<double>(idleBytes) / idleSeconds);

  // A whole screen: the picture drawn again after a resize (to the same size).
  ioctl(master, TIOCSWINSZ, &size);
  kill(child, SIGWINCH);
  size_t screenBytes = 0;
  for (Clock::time_point t = Clock::now(), last = t; Ms(last, Clock::now()) < 300 && Ms(t, Clock::now()) < 3000;) {
    std::string drained;
    if (!ReadSome(master, drained, 20)) break;
    if (!drained.empty()) last = Clock::now();
    screenBytes += drained.size();
  }
  std::printf("a whole screen drawn again: %zu bytes\n", screenBytes);

  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause(30, 80);
  std::vector<double> latencies;
  std::vector<double> bursts;
  int lost = 0;
  for (int s = 0; s < samples; ++s) {
    // Pause, draining what the program writes meanwhile (the arrow's animation).
    int wait = pause(random);
    for (Clock::time_point t = Clock::now(); Ms(t, Clock::now()) < wait;) {
      std::string drained;
      ReadSome(master, drained, std::max(1, wait - static_cast<int>(Ms(t, Clock::now()))));
    }
    std::string burst;
    Clock::time_point sent = Clock::now();
    Send(master, s % 2 == 0 ? "\x1b[B" : "\x1b[A");
    bool seen = false;
    while (Ms(sent, Clock::now()) < 1000) {
      if (!ReadSome(master, burst, 1000)) break;
      // Complete: two rows addressed, and the cursor's setting that ends an update.
      const bool ended = burst.size() >= 6 && (burst.compare(burst.size() - 6, 6, "\x1b[?25l") == 0 ||
                                               burst.compare(burst.size() - 6, 6, "\x1b[?25h") == 0);
      if (RowsIn(burst).size() >= 2 && ended) {
        latencies.push_back(Ms(sent, Clock::now()));
        bursts.push_back(static_cast<double>(burst.size()));
        seen = true;
        break;
      }
    }
    if (!seen) ++lost;
  }

  // Leave: to the last item and ENTER.
  Send(master, "\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\x1b[B\r");
  for (Clock::time_point t = Clock::now(); Ms(t, Clock::now()) < 2000;) {
    std::string drained;
    if (!ReadSome(master, drained, 50)) break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = 0;
      break;
    }
  }
  if (child > 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }

  if (latencies.empty()) {
    std::fprintf(stderr, "no redraw seen\n");
    return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  std::sort(bursts.begin(), bursts.end());
  double total = 0;
  for (double b : bursts) total += b;
  std::printf("bytes per redraw of a key: median %.0f, mean %.0f, max %.0f\n", Percentile(bursts, 0.5),
              total / static_cast<double>(bursts.size()), bursts.back());
  std::printf("key to redraw, %zu samples (%d without a redraw within 1 s): median %.3f ms, p90 %.3f ms, "
              "p99 %.3f ms, max %.3f ms, min %.3f ms\n",
              latencies.size(), lost, Percentile(latencies, 0.5), Percentile(latencies, 0.9),
              Percentile(latencies, 0.99), latencies.back(), latencies.front());
  return 0;
}
