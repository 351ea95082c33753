// The terminal front end's host: clock, waiting in poll(), input, presentation.
#include "frontend/tty/tty_host.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "frontend/common/ending_signal.h"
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

TtyHost::TtyHost(Terminal& terminal, bool trueColour, GraphicsMode mode, int cellWidth, int cellHeight, int maxWidth,
                 int maxHeight)
    : terminal_(terminal),
      picture_(trueColour, mode == GraphicsMode::kBraille ? SymbolSet::kBraille : SymbolSet::kBlocks),
      origin_(SteadySeconds()),
      pictureChange_(kInfinity),
      mode_(mode),
      cellWidth_(cellWidth > 0 && cellHeight > 0 ? cellWidth : 8),
      cellHeight_(cellWidth > 0 && cellHeight > 0 ? cellHeight : 16),
      cellsKnown_(cellWidth > 0 && cellHeight > 0),
      maxWidth_(std::max(maxWidth, 0)),
      maxHeight_(std::max(maxHeight, 0)) {
  UpdateSize();
}

int TtyHost::RowsShown() const { return std::min(rows_, kRows); }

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
  // The terminal went away (its end of input, or an error reading or writing it): a
  // hang-up, whether or not its SIGHUP reached us first.
  if (terminal_.hungUp()) hangup_ = true;
  if (hangup_) throw platform::ProgramExit{128 + SIGHUP};
}

void TtyHost::UpdateSize() {
  int columns = 0, rows = 0;
  if (terminal_.Size(columns, rows)) {
    columns_ = columns;
    rows_ = rows;
  }
  int cellWidth = 0, cellHeight = 0;  // a new font changes the cells
  if (terminal_.CellPixels(cellWidth, cellHeight)) {
    cellWidth_ = cellWidth;
    cellHeight_ = cellHeight;
    cellsKnown_ = true;
  }
  Layout();
}

void TtyHost::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  Layout();
}

void TtyHost::Layout() {
  layout_ = PictureLayout{};
  if (mode_ == GraphicsMode::kKitty || mode_ == GraphicsMode::kSixel) {
    // A sixel image on the last row would scroll the screen when the cursor moves past it:
    // sixel keeps that row free.
    const bool sixel = mode_ == GraphicsMode::kSixel;
    layout_ = FitPicture(columns_, sixel ? rows_ - 1 : rows_, cellWidth_, cellHeight_, sixel ? maxWidth_ : 0,
                         sixel ? maxHeight_ : 0);
  }
  tooSmall_ = !ShowsPictures() && (columns_ < kColumns || rows_ < kMinRows);
  originRow_ = tooSmall_ || rows_ < kRows ? 0 : (rows_ - kRows) / 2;
  originColumn_ = tooSmall_ ? 0 : (columns_ - kColumns) / 2;
  needFull_ = true;
}

void TtyHost::TakeSignals() {
  Terminal::Signals s = terminal_.TakeSignals();
  if (s.continued) {
    terminal_.Resume();
    needFull_ = true;
  }
  if (s.resized || s.continued) {
    UpdateSize();
    // Sixel's largest image can follow the window's size: asked again, its answer comes
    // with the input.
    if (mode_ == GraphicsMode::kSixel && maxWidth_ > 0) terminal_.Write(GraphicsSizeQuery());
  }
}

void TtyHost::WaitForSize() {
  while (tooSmall_) {
    // In Japanese and in English, a line each; the terminal cuts what is wider than it (its
    // automatic wrap is off).
    const int need = kMinRows;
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
  if (ShowsPictures() != showedPictures_) needFull_ = true;
  if (ShowsPictures()) {
    out = PixelUpdate(machine, now);
  } else {
    picture_.Build(machine, now);
    const int first = FirstRowShown(machine, RowsShown());
    if (first != firstRow_) needFull_ = true;
    firstRow_ = first;
    if (needFull_) {
      out = "\x1b[0m\x1b[2J";
      if (showedPictures_ && mode_ == GraphicsMode::kKitty) out += KittyClear();
    }
    out += picture_.Update(originRow_, originColumn_, needFull_, first, RowsShown());
  }
  showedPictures_ = ShowsPictures();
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
  constexpr int kW = platform::kWidth, kH = platform::kHeight;
  if (frame_.empty()) frame_.assign(static_cast<size_t>(kW) * kH, 0);
  const uint32_t bands = machine.ComposeChanges(frame_.data(), now, composed_);
  const int bandHeight = kH / machine.textRows();
  std::string out;
  // The columns [lo, hi) of each picture row that differ from what was sent.
  int lo[kH], hi[kH];
  const bool full = needFull_ || sent_.empty();
  if (full) {
    out = "\x1b[0m\x1b[2J";
    if (mode_ == GraphicsMode::kKitty) out += KittyClear();
    sent_ = frame_;
    std::fill(lo, lo + kH, 0);
    std::fill(hi, hi + kH, kW);
  } else {
    std::fill(lo, lo + kH, kW);
    std::fill(hi, hi + kH, 0);
    for (int y = 0; y < kH; ++y) {
      if (!(bands & (1u << (y / bandHeight)))) continue;
      const uint32_t* now_ = &frame_[static_cast<size_t>(y) * kW];
      uint32_t* then = &sent_[static_cast<size_t>(y) * kW];
      int a = 0, b = kW;
      while (a < kW && now_[a] == then[a]) ++a;
      if (a == kW) continue;
      while (b > a && now_[b - 1] == then[b - 1]) --b;
      lo[y] = a;
      hi[y] = b;
      std::copy(now_ + a, now_ + b, then + a);
    }
  }
  const PictureLayout& l = layout_;
  scaler_.Configure(l.width, l.height);
  for (int k = 0; k < l.rows; ++k) {
    // Terminal row k shows output rows [y0, y1): sent again when a picture row it reads changed.
    const int y0 = k * l.cellHeight, y1 = std::min(y0 + l.cellHeight, l.height);
    int first = 0, last = 0;
    scaler_.SourceRows(y0, y1, first, last);
    int a = kW, b = 0;
    for (int y = first; y < last; ++y) a = std::min(a, lo[y]), b = std::max(b, hi[y]);
    if (a >= b) continue;
    int x0 = 0, x1 = l.width, column = 0;
    if (mode_ == GraphicsMode::kSixel) {
      // Only the cells whose pixels read the changed columns (an image drawn over the
      // old one replaces its pixels; kitty would stack a second image instead).
      const int from = std::max(0, a * l.width / kW - 1), to = std::min(l.width, (b * l.width + kW - 1) / kW + 1);
      column = from / l.cellWidth;
      x0 = column * l.cellWidth;
      x1 = std::min(l.width, (to + l.cellWidth - 1) / l.cellWidth * l.cellWidth);
    }
    band_.resize(static_cast<size_t>(x1 - x0) * (y1 - y0));
    scaler_.Scale(frame_.data(), x0, x1, y0, y1, band_.data());
    out += "\x1b[" + std::to_string(l.row + k + 1) + ";" + std::to_string(l.column + column + 1) + "H";
    if (mode_ == GraphicsMode::kKitty)
      out += KittyBand(band_.data(), x1 - x0, y1 - y0, k + 1, cellsKnown_ ? 0 : l.columns, 1);
    else
      out += SixelImage(band_.data(), x1 - x0, y1 - y0);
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
  // A reply to the start-up queries that came after their wait (a slow link) is no key;
  // sixel's largest image, asked again after a resize, changes the picture's size.
  if (input.find('\x1b') != std::string::npos) {
    TerminalReplies replies = ParseReplies(input);
    input = std::move(replies.rest);
    if (mode_ == GraphicsMode::kSixel && replies.graphicsWidth > 0 &&
        (replies.graphicsWidth != maxWidth_ || replies.graphicsHeight != maxHeight_)) {
      maxWidth_ = replies.graphicsWidth;
      maxHeight_ = replies.graphicsHeight;
      Layout();
    }
  }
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
  TtyHost host(terminal, trueColour, mode, cellWidth, cellHeight, replies.graphicsWidth, replies.graphicsHeight);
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
  // A hang-up ends as SIGHUP does, by the signal, whichever of the two came first.
  if (host.hungUp()) common::EndBySignal(SIGHUP);
  return status;
}

}  // namespace tty
