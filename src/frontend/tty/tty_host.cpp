// The terminal front end's host: clock, waiting in poll(), input, presentation.
#include "frontend/tty/tty_host.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "frontend/common/run_program.h"
#include "frontend/common/wall_clock.h"

namespace tty {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kFrameInterval = 1.0 / 60;  // at most one picture per 60th of a second
constexpr double kReadInterval = 0.001;       // input read again without a wait after this

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TtyHost::TtyHost(Terminal& terminal, bool trueColour, GraphicsMode mode, int cellWidth, int cellHeight)
    : terminal_(terminal),
      picture_(trueColour, mode == GraphicsMode::kBraille ? SymbolSet::kBraille : SymbolSet::kBlocks),
      origin_(SteadySeconds()),
      pictureChange_(kInfinity),
      mode_(mode),
      cellWidth_(std::max(cellWidth, 1)),
      cellHeight_(std::max(cellHeight, 1)) {
  UpdateSize();
}

int TtyHost::RowsShown() const {
  // A sixel image on the last row would scroll the screen when the cursor moves past it.
  return std::min(mode_ == GraphicsMode::kSixel ? rows_ - 1 : rows_, kRows);
}

double TtyHost::Now() { return SteadySeconds() - origin_; }

platform::WallClock TtyHost::WallTime() { return common::LocalWallClock(); }

void TtyHost::SleepUntil(double deadline) {
  double now = Now();
  double wake = deadline;
  double escape = decoder_.Deadline();
  if (escape >= 0) wake = std::min(wake, escape);
  if (pending_) wake = std::min(wake, lastPresent_ + kFrameInterval);
  wake = std::min(wake, pictureChange_);
  if (!(wake > now)) return;
  struct pollfd fds[2] = {{terminal_.inputFd(), POLLIN, 0}, {terminal_.signalFd(), POLLIN, 0}};
  // A wait for input alone has no deadline (infinity): a day at a time, cut before the cast.
  double wait = std::min(wake - now, 86400.0);
  struct timespec timeout;
  timeout.tv_sec = static_cast<time_t>(wait);
  timeout.tv_nsec = static_cast<long>((wait - std::floor(wait)) * 1e9);
  int ready = ppoll(fds, 2, &timeout, nullptr);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) hangup_ = true;
  // What the wait saw decides what the next service step reads (unknown after a signal).
  waited_ = true;
  inputReady_ = inputReady_ || ready < 0 || (ready > 0 && fds[0].revents != 0);
  signalsReady_ = signalsReady_ || ready < 0 || (ready > 0 && fds[1].revents != 0);
}

void TtyHost::CheckHangup() {
  // The terminal went away without a SIGHUP reaching us (it was ignored): end quietly.
  if (hangup_) throw platform::ProgramExit{0};
}

void TtyHost::UpdateSize() {
  int columns = 0, rows = 0;
  if (terminal_.Size(columns, rows)) {
    columns_ = columns;
    rows_ = rows;
  }
  const int spare = mode_ == GraphicsMode::kSixel ? 1 : 0;  // see RowsShown
  tooSmall_ = columns_ < kColumns || rows_ < kMinRows + spare;
  originRow_ = tooSmall_ || rows_ - spare < kRows ? 0 : (rows_ - spare - kRows) / 2;
  originColumn_ = tooSmall_ ? 0 : (columns_ - kColumns) / 2;
  needFull_ = true;
}

void TtyHost::TakeSignals() {
  Terminal::Signals s = terminal_.TakeSignals();
  if (s.continued) {
    terminal_.Resume();
    needFull_ = true;
  }
  if (s.resized || s.continued) UpdateSize();
}

void TtyHost::WaitForSize() {
  while (tooSmall_) {
    // In Japanese and in English, a line each; the terminal cuts what is wider than it (its
    // automatic wrap is off).
    const int need = kMinRows + (mode_ == GraphicsMode::kSixel ? 1 : 0);
    char message[256];
    std::snprintf(message, sizeof message,
                  "\x1b[0m\x1b[2J\x1b[1;1H端末を 80 x %d 以上に広げて下さい（今 %d x %d）。"
                  "\x1b[2;1HPlease enlarge the terminal to 80 x %d or more (now %d x %d).\x1b[?25l",
                  need, columns_, rows_, need, columns_, rows_);
    terminal_.Write(message);
    struct pollfd fds[2] = {{terminal_.inputFd(), POLLIN, 0}, {terminal_.signalFd(), POLLIN, 0}};
    if (poll(fds, 2, -1) > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) hangup_ = true;
    CheckHangup();
    terminal_.ReadAvailable();  // what is typed meanwhile does not reach the program
    TakeSignals();
  }
  needFull_ = true;
}

namespace {

// Whether a text row shows something: a character other than a blank, or reverse video.
bool RowHoldsText(const platform::FrontEndFace& m, int row) {
  for (int c = 0; c < kColumns; ++c) {
    const platform::TextCell& cell = m.Cell(row, c);
    if ((cell.byte != 0x20 && cell.byte != 0) || (cell.attr & platform::kAttrReverse)) return true;
  }
  return false;
}

}  // namespace

int FirstRowShown(const platform::FrontEndFace& m, int terminalRows) {
  const int rows = m.textRows();
  if (terminalRows >= rows) return 0;
  const int last = rows - 1;
  if (!RowHoldsText(m, last)) return 0;
  if (!RowHoldsText(m, 0)) return 1;
  if (m.cursorVisible() && (m.cursorRow() == 0 || m.cursorRow() == last)) return m.cursorRow() == last ? 1 : 0;
  return m.RowGeneration(last) > m.RowGeneration(0) ? 1 : 0;
}

void TtyHost::Deliver(platform::FrontEndFace& machine, const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::kKey:
        machine.PushKey(e.key);
        keySincePresent_ = true;
        break;
      case InputEvent::Kind::kMouseMove:
        machine.MoveMouse(e.dy);
        break;
      case InputEvent::Kind::kMouseButton:
        machine.SetMouseButton(e.down);
        break;
    }
  }
}

void TtyHost::Present(platform::FrontEndFace& machine) {
  double now = Now();
  uint64_t stamp = machine.FrameStamp(now);
  if (!needFull_ && shownValid_ && stamp == shownStamp_) {
    if (pictureChange_ <= now) pictureChange_ = machine.NextPictureChange(now);
    return;
  }
  // At most one picture per frame interval, except the first answer to a key: that one
  // goes out at once, so typing feels immediate.
  if (now < lastPresent_ + kFrameInterval && !keySincePresent_) {
    pending_ = true;
    pictureChange_ = kInfinity;  // the pending frame comes first
    return;
  }
  std::string out;
  if (mode_ == GraphicsMode::kKitty || mode_ == GraphicsMode::kSixel) {
    out = PixelUpdate(machine, now);
  } else {
    picture_.Build(machine, now);
    const int first = FirstRowShown(machine, RowsShown());
    if (first != firstRow_) needFull_ = true;
    firstRow_ = first;
    if (needFull_) out = "\x1b[0m\x1b[2J";
    out += picture_.Update(originRow_, originColumn_, needFull_, first, RowsShown());
  }
  terminal_.Write(out);
  shownStamp_ = stamp;
  shownValid_ = true;
  needFull_ = false;
  pending_ = false;
  keySincePresent_ = false;
  lastPresent_ = now;
  pictureChange_ = machine.NextPictureChange(now);
}

std::string TtyHost::PixelUpdate(platform::FrontEndFace& machine, double now) {
  const int rows = machine.textRows();
  const int bandHeight = platform::kHeight / rows;
  if (frame_.empty()) frame_.assign(static_cast<size_t>(platform::kWidth) * platform::kHeight, 0);
  uint32_t bands = machine.ComposeChanges(frame_.data(), now, composed_);
  const int shown = RowsShown();
  const int first = FirstRowShown(machine, shown);
  if (first != firstRow_ || rows != composedRows_) needFull_ = true;
  firstRow_ = first;
  composedRows_ = rows;
  std::string out;
  if (needFull_) {
    out = "\x1b[0m\x1b[2J";
    if (mode_ == GraphicsMode::kKitty) out += KittyClear();
    bands = ~0u;
  }
  for (int r = first; r < first + shown && r < rows; ++r) {
    if (!(bands & (1u << r))) continue;
    out += "\x1b[" + std::to_string(originRow_ + r - first + 1) + ";" + std::to_string(originColumn_ + 1) + "H";
    const uint32_t* band = &frame_[static_cast<size_t>(r) * bandHeight * platform::kWidth];
    if (mode_ == GraphicsMode::kKitty) {
      out += KittyBand(band, platform::kWidth, bandHeight, r + 1, kColumns, 1);
    } else {
      // Scaled to the cells in pixels, nearest neighbour: no colour is mixed.
      const int w = kColumns * cellWidth_, h = cellHeight_;
      scaled_.resize(static_cast<size_t>(w) * h);
      for (int y = 0; y < h; ++y) {
        const uint32_t* from = band + static_cast<size_t>(y * bandHeight / h) * platform::kWidth;
        for (int x = 0; x < w; ++x) scaled_[static_cast<size_t>(y) * w + x] = from[x * platform::kWidth / w];
      }
      out += SixelImage(scaled_.data(), w, h);
    }
  }
  out += "\x1b[?25l";
  needFull_ = false;
  return out;
}

void TtyHost::Service(platform::FrontEndFace& machine) {
  CheckHangup();
  // The descriptors are read when the last wait saw them ready; without a wait since the
  // last read, when that read is more than a moment ago (a wait that follows sees what
  // arrives meanwhile at once).
  double now = Now();
  bool readInput = inputReady_, readSignals = signalsReady_;
  if (!waited_) readInput = readSignals = now - lastRead_ >= kReadInterval;
  if (waited_ || readInput) lastRead_ = now;  // a wait that saw nothing counts as a read
  waited_ = inputReady_ = signalsReady_ = false;
  if (readSignals) TakeSignals();
  if (tooSmall_) WaitForSize();
  std::vector<InputEvent> events;
  std::string input = readInput ? terminal_.ReadAvailable() : std::string();
  if (!prefed_.empty()) {
    input = prefed_ + input;
    prefed_.clear();
  }
  // A reply to the start-up queries that came after their wait (a slow link) is no key.
  if (input.find('\x1b') != std::string::npos) input = ParseReplies(input).rest;
  decoder_.Feed(input, now, events);
  decoder_.Expire(now, events);
  Deliver(machine, events);
  // Mouse reporting while the program uses the mouse (the /M option found a driver).
  if (machine.MouseRequested()) {
    terminal_.SetMouseReporting(true);
  }
  Present(machine);
}

TerminalReplies AskTerminal(Terminal& terminal, double limit) {
  terminal.Write(GraphicsQueries());
  std::string got;
  const double until = SteadySeconds() + limit;
  TerminalReplies replies;
  for (;;) {
    got += terminal.ReadAvailable();
    replies = ParseReplies(got);
    const double left = until - SteadySeconds();
    if (replies.attributes || left <= 0) break;
    struct pollfd fd = {terminal.inputFd(), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::ceil(left * 1000)));
  }
  return replies;
}

int RunTerminal(const char* name, const std::vector<std::string>& arguments) {
  Terminal terminal;
  std::string error;
  if (!terminal.Open(error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  const char* colourTerm = std::getenv("COLORTERM");
  bool trueColour = colourTerm && (std::strstr(colourTerm, "truecolor") || std::strstr(colourTerm, "24bit"));
  // KORVA_GRAPHICS chooses how the graphics show; by default the terminal is asked what it
  // can do (a terminal that answers nothing within a moment gets symbols).
  const char* setting = std::getenv("KORVA_GRAPHICS");
  const std::string wanted = setting ? setting : "";
  TerminalReplies replies;
  if (wanted != "symbols" && wanted != "braille") replies = AskTerminal(terminal, 0.3);
  const GraphicsMode mode = ChooseMode(setting, replies);
  int cellWidth = replies.cellWidth, cellHeight = replies.cellHeight;
  if (cellWidth <= 0 || cellHeight <= 0) terminal.CellPixels(cellWidth, cellHeight);
  if (cellWidth <= 0 || cellHeight <= 0) cellWidth = 8, cellHeight = 16;  // as the PC drew them
  TtyHost host(terminal, trueColour, mode, cellWidth, cellHeight);
  host.Prefeed(replies.rest);
  platform::Machine machine(host);
  platform::FrontEndFace face(machine);
  platform::SetMachine(&machine);
  face.SetSoundLogging(false);    // no sound here: nothing renders the log
  face.InstallMouseDriver(true);  // reporting is turned on once the program uses the mouse

  std::string fault;
  int status = common::RunProgram(arguments, fault);
  if (mode == GraphicsMode::kKitty) terminal.Write(KittyClear());
  terminal.Close();
  // What the program left on the screen when it ended by itself (a usage text, a fatal
  // error's message); nothing when the terminal went away.
  if (!host.hungUp()) {
    std::string left = common::TextLeftOnScreen(face);
    if (!left.empty()) std::fwrite(left.data(), 1, left.size(), stdout);
  }
  if (!fault.empty()) std::fprintf(stderr, "%s: %s\n", name, fault.c_str());
  platform::SetMachine(nullptr);
  return status;
}

}  // namespace tty
