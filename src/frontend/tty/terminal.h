// The controlling terminal: raw input, the alternate screen, and its restoration on every
// way out.
//
// Open saves the terminal's modes and switches to raw input (keys unechoed, byte by byte;
// Ctrl+C and the like still raise their signals), the alternate screen, a hidden cursor and
// no automatic wrap.  Close restores all of it and is safe to call more than once.  The
// same restoration runs, by async-signal-safe calls only, from the handlers of SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
// which then re-raise the signal with its default action.  Ctrl+Z restores the terminal
// before the process stops; on SIGCONT the host calls Resume.
#pragma once

#include <string>
#include <string_view>

namespace tty {

class Terminal {
 public:
  Terminal() = default;
  ~Terminal() { Close(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes over standard input and output, which must be a terminal.  False with a message
  // otherwise.  Only one Terminal is open at a time.
  bool Open(std::string& error);
  void Close();
  bool isOpen() const { return open_; }
  // Raw mode and the alternate screen again after the process was stopped and continued.
  void Resume();

  // The terminal's size in columns and rows.
  bool Size(int& columns, int& rows) const;
  // A cell's size in pixels, when the terminal tells its size in pixels.
  bool CellPixels(int& width, int& height) const;
  // Writes everything (retrying after interruptions); output errors are ignored.
  void Write(std::string_view bytes);
  // Reads what input is there without waiting; empty when none.
  std::string ReadAvailable();
  // Whether the terminal went away: its end of input, or an error reading or writing it.
  bool hungUp() const;

  // Mouse reporting (any motion and the buttons, SGR coordinates).
  void SetMouseReporting(bool on);

  int inputFd() const { return 0; }
  // Readable when a signal arrived for the host (resize, continue).
  int signalFd() const;
  // What arrived since the last call.
  struct Signals {
    bool resized = false;
    bool continued = false;
  };
  Signals TakeSignals();

 private:
  bool open_ = false;
  bool mouse_ = false;
};

}  // namespace tty
