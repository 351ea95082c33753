// Console services over the machine, and the program's waiting.
#include "foundation/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/cp932.h"
#include "platform/keys.h"
#include "platform/machine.h"

using platform::TheMachine;

int32_t loopRate = 0;

namespace {
// The design's wait counters: the passes a wait is to run and has run, the whole second it
// ended in, and the calibration's count and second.
int32_t waitTarget = 0;
int32_t waitCount = 0;
int32_t waitClock = 0;
int32_t calibrationCount = 0;
int32_t calibrationSecond = 0;
// End of the last wait: a wait that starts right after it continues from it, so runs of
// short waits keep their rhythm however long the drawing between them takes.
double waitChain = -1;
// The machine's sleep count when that wait ended: the chain holds only while nothing else
// slept since (a foreground note, a blocking read), whose time belongs to it, not to the
// next wait.
uint64_t waitChainSleeps = 0;
constexpr double kChainTolerance = 0.05;
// Passes per second of the nominal wait loop (see MeasureLoopRate).
constexpr int32_t kNominalLoopRate = 1000000;
}  // namespace

void ResetConsole() {
  loopRate = waitTarget = waitCount = waitClock = calibrationCount = calibrationSecond = 0;
  waitChain = -1;
}

// ---- Screen ---------------------------------------------------------------------------

void InitGraphics() { TheMachine().ClearGraphics(); }
void SetTextRows(int16_t rows) { TheMachine().SetTextRows(rows); }

void ClearScreen() {
  TheMachine().ClearText();
  TheMachine().ClearGraphics();
}

void ClearTextOnly() { TheMachine().ClearText(); }
void MoveCursor(int16_t row, int16_t column) { TheMachine().SetCursor(row - 1, column - 1); }
void SetCursorVisible(int16_t flag) { TheMachine().SetCursorVisible(flag != 0); }

void SetTextColor(int16_t code) {
  if (code < 0 || code >= 32) return;
  TheMachine().SetAttribute(static_cast<uint8_t>(code));
}

void PutText(std::string_view text) { TheMachine().WriteText(text); }

void PutLine(std::string_view text) {
  TheMachine().WriteText(text);
  TheMachine().NewLine();
}

void PutBlanks(int16_t n) {
  if (n > 0) TheMachine().WriteText(std::string(n, ' '));
}

namespace {

std::string FormatNumberField(double value, int intPlaces, int decimals) {
  // Rounded as a person reads the number: its seven significant digits (a single's
  // precision), then halves away from zero, so 2.05 shows as 2.1.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);
  double decimal = std::strtod(buffer, nullptr);
  double scale = std::pow(10.0, decimals);
  double rounded = std::floor(std::fabs(decimal) * scale + 0.5 + 1e-9) / scale;
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
  std::string digits = buffer;
  if (decimals > 0 && digits.size() > 1 && digits[0] == '0' && intPlaces < 2 + (value < 0))
    digits.erase(0, 1);  // no room for the zero in front of the point
  if (value < 0 && rounded != 0) digits.insert(0, "-");
  int width = intPlaces + (decimals > 0 ? decimals + 1 : 0);
  if (static_cast<int>(digits.size()) > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace

std::string FormatUsing(std::string_view pattern, std::initializer_list<FormatValue> values) {
  std::string out;
  auto value = values.begin();
  bool usedField = false;
  size_t i = 0;
  while (true) {
    if (i >= pattern.size()) {
      if (value == values.end() || !usedField) break;
      i = 0;  // more values than fields: the template starts again
    }
    char c = pattern[i];
    if (platform::IsLeadByte(static_cast<uint8_t>(c)) && i + 1 < pattern.size()) {
      out += pattern.substr(i, 2);  // a 2-byte character is never a field character
      i += 2;
      continue;
    }
    if (c == '_' && i + 1 < pattern.size()) {
      out += pattern[i + 1];
      i += 2;
      continue;
    }
    bool numberStart = c == '#' || (c == '.' && i + 1 < pattern.size() && pattern[i + 1] == '#');
    if (numberStart || c == '&') {
      if (value == values.end()) break;  // stops at the first field without a value
      usedField = true;
      if (c == '&') {
        size_t end = pattern.find('&', i + 1);
        size_t width = end == std::string_view::npos ? 1 : end - i + 1;
        std::string text = std::holds_alternative<std::string>(*value)
                               ? std::get<std::string>(*value)
                               : std::to_string(std::get<double>(*value));
        text.resize(width, ' ');
        out += text;
        i += width;
      } else {
        int intPlaces = 0, decimals = 0;
        while (i < pattern.size() && pattern[i] == '#') { ++intPlaces; ++i; }
        if (i < pattern.size() && pattern[i] == '.') {
          ++i;
          while (i < pattern.size() && pattern[i] == '#') { ++decimals; ++i; }
        }
        double v = std::holds_alternative<double>(*value) ? std::get<double>(*value) : 0.0;
        out += FormatNumberField(v, intPlaces, decimals);
      }
      ++value;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

void PutFormatted(std::string_view pattern, std::initializer_list<FormatValue> values) {
  PutLine(FormatUsing(pattern, values));
}

void PutFormattedText(std::string_view pattern, std::initializer_list<FormatValue> values) {
  PutText(FormatUsing(pattern, values));
}

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  TheMachine().DrawLine(x1, y1, x2, y2, static_cast<uint8_t>(colour));
}
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  TheMachine().DrawBox(x1, y1, x2, y2, static_cast<uint8_t>(colour));
}
void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  TheMachine().FillBox(x1, y1, x2, y2, static_cast<uint8_t>(colour));
}
void PaintArea(int16_t x, int16_t y, const std::array<uint8_t, 8>& tile, int16_t border) {
  TheMachine().PaintArea(x, y, tile, static_cast<uint8_t>(border));
}
void PaintRegion(int16_t x, int16_t y, int16_t colour, int16_t border) {
  TheMachine().PaintRegion(x, y, static_cast<uint8_t>(colour), static_cast<uint8_t>(border));
}
void DrawCircle(int16_t x, int16_t y, float radius, int16_t colour) {
  TheMachine().DrawCircle(x, y, radius, static_cast<uint8_t>(colour));
}
void SetPalette(int16_t entry, int16_t colour) { TheMachine().SetDigitalPalette(entry, colour); }
void OutPort(int16_t port, int16_t value) { TheMachine().OutPort(port, value); }

// ---- Keyboard -------------------------------------------------------------------------

std::string ReadKey() { return TheMachine().PollKey(); }

std::string WaitKey() {
  while (true) {
    std::string key = TheMachine().PollKey();
    if (!key.empty()) return key;
    TheMachine().WaitForInput(false);
  }
}

void WaitForInput(int16_t mouseCounts) { TheMachine().WaitForInput(mouseCounts != 0); }

void FlushKeyboard() {
  while (!ReadKey().empty()) {
  }
}

std::string InputLine(std::string_view prompt) {
  auto& m = TheMachine();
  m.WriteText(prompt);
  m.WriteText("? ");
  std::string line;
  while (true) {
    std::string key = WaitKey();
    if (key == platform::kKeyEnter) break;
    if (key == platform::kKeyBackspace) {
      if (line.empty()) continue;
      // Remove the last character (one or two bytes) and its cells.
      size_t last = 0, pos = 0;
      while (pos < line.size()) {
        last = pos;
        pos += platform::IsLeadByte(static_cast<uint8_t>(line[pos])) && pos + 1 < line.size() ? 2 : 1;
      }
      int width = static_cast<int>(line.size() - last);
      line.erase(last);
      int column = m.cursorColumn() - width;
      if (column < 0) column = 0;
      m.SetCursor(m.cursorRow(), column);
      m.WriteText(std::string(width, ' '));
      m.SetCursor(m.cursorRow(), column);
      continue;
    }
    if (key.empty() || key[0] == '\0' || (key.size() == 1 && static_cast<uint8_t>(key[0]) < 0x20))
      continue;
    line += key;
    m.WriteText(key);
  }
  m.NewLine();
  return line;
}

// ---- Clock ----------------------------------------------------------------------------

std::string TodayDate() {
  platform::WallClock t = TheMachine().WallTime();
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year % 10000, t.month % 100, t.day % 100);
  return buffer;
}

std::string TimeOfDay() {
  platform::WallClock t = TheMachine().WallTime();
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buffer;
}

float ClockSeconds() {
  platform::WallClock t = TheMachine().WallTime();
  return static_cast<float>(t.hour * 3600 + t.minute * 60 + t.second);
}

// ---- Sound ----------------------------------------------------------------------------

void PlayMusic(std::string_view mml) {
  auto& m = TheMachine();
  double queuedUntil = m.beeper().QueueEndTime();
  m.beeper().PlayMusic(mml, m.Now());
  // In foreground mode a call that queued notes returns once they have sounded; one that
  // only changes settings returns at once.
  if (m.beeper().ForegroundMode() && m.beeper().QueueEndTime() != queuedUntil)
    m.WaitUntil(m.beeper().QueueEndTime());
  m.Service();
}

int16_t MusicQueueLength() {
  auto& m = TheMachine();
  return static_cast<int16_t>(m.beeper().QueueLength(m.Now()));
}

void SetMusicQueueHandler(int16_t threshold, void (*handler)(), int16_t enabled) {
  TheMachine().SetMusicQueueHandler(threshold, handler, enabled != 0);
}

void PlayTone(int16_t hz, float ticks) {
  auto& m = TheMachine();
  m.beeper().PlayTone(hz, ticks / 18.2, m.Now());
  if (m.beeper().ForegroundMode()) m.WaitUntil(m.beeper().QueueEndTime());
}

void Beep() {
  auto& m = TheMachine();
  m.beeper().Beep(m.Now());
}

// ---- Text -----------------------------------------------------------------------------

namespace {

bool IsPair(std::string_view s, size_t i) {
  return platform::IsLeadByte(static_cast<uint8_t>(s[i])) && i + 1 < s.size();
}

// Full-width forms of the 1-byte characters (CP932 double-byte codes).
uint16_t FullWidthOf(uint8_t b) {
  if (b == ' ') return 0x8140;
  if (b == '\\') return 0x818F;  // the yen sign of the Japanese character set
  if (b == '~') return 0x8150;   // overline
  if (b == '\'') return 0x8166;
  if (b == '"') return 0x8168;
  if (b == '`') return 0x8165;
  if (b > 0x20 && b < 0x7F) {
    std::string e = platform::EncodeChar(0xFF00 + (b - 0x20));
    if (e.size() == 2) return static_cast<uint16_t>(static_cast<uint8_t>(e[0]) << 8 | static_cast<uint8_t>(e[1]));
    return 0;
  }
  if (char32_t kana = platform::FullWidthKana(b)) {
    std::string e = platform::EncodeChar(kana);
    if (e.size() == 2) return static_cast<uint16_t>(static_cast<uint8_t>(e[0]) << 8 | static_cast<uint8_t>(e[1]));
  }
  return 0;
}

}  // namespace

std::string ToFullWidth(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsPair(text, i)) {
      out += text.substr(i, 2);
      ++i;
      continue;
    }
    uint16_t code = FullWidthOf(static_cast<uint8_t>(text[i]));
    if (code) {
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ToHalfWidth(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsPair(text, i)) {
      out += text[i];
      continue;
    }
    auto code = static_cast<uint16_t>(static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1]));
    char half = 0;
    for (int b = 0x20; b < 0x100 && !half; ++b) {
      if (b == 0x7F) b = 0xA1;
      if (FullWidthOf(static_cast<uint8_t>(b)) == code) half = static_cast<char>(b);
    }
    if (half) {
      out += half;
    } else {
      out += text.substr(i, 2);
    }
    ++i;
  }
  return out;
}

int32_t CharCode(std::string_view text) {
  if (text.empty()) return 0;
  auto lead = static_cast<uint8_t>(text[0]);
  if (!IsPair(text, 0)) return lead;
  auto trail = static_cast<uint8_t>(text[1]);
  int leadIndex = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
  int trailIndex = trail <= 0x7E ? trail - 0x40 : trail - 0x41;
  if (trail < 0x40) trailIndex = 0;
  if (trailIndex > 187) trailIndex = 187;
  return 256 + leadIndex * 188 + trailIndex;
}

int CharLength(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i, ++n)
    if (IsPair(text, i)) ++i;
  return n;
}

std::string CharMid(std::string_view text, int start, int count) {
  std::string out;
  int index = 1;
  for (size_t i = 0; i < text.size() && count > 0; ++index) {
    size_t width = IsPair(text, i) ? 2 : 1;
    if (index >= start) {
      out += text.substr(i, width);
      --count;
    }
    i += width;
  }
  return out;
}

std::string CharLeft(std::string_view text, int count) { return CharMid(text, 1, count); }

std::string CharRight(std::string_view text, int count) {
  int length = CharLength(text);
  if (count >= length) return std::string(text);
  return CharMid(text, length - count + 1, count);
}

std::string NumberText(int32_t value) {
  return value >= 0 ? " " + std::to_string(value) : std::to_string(value);
}

std::string NumberText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);
  std::string s = buffer;
  if (s.size() > 2 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
  if (s.size() > 3 && s[0] == '-' && s[1] == '0' && s[2] == '.') s.erase(1, 1);
  return value >= 0 ? " " + s : s;
}

std::string RightAlign(std::string_view text, int width) {
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

int32_t RoundHalfEven(double value) {
  double rounded = std::nearbyint(value);
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483647.0) return INT32_MAX;
  if (rounded <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

// ---- Waiting --------------------------------------------------------------------------

// The design calibrates a busy loop against the whole-second clock.  Here waits sleep
// until a deadline on the monotonic clock, so the rate is nominal: one pass a microsecond.
int32_t MeasureLoopRate() {
  calibrationCount = kNominalLoopRate;
  calibrationSecond = static_cast<int32_t>(ClockSeconds());
  return calibrationCount;
}

namespace {
// The wait of WaitSeconds; with `keyEnds` a key that arrives ends it early.
void Wait(float seconds, bool keyEnds) {
  if (seconds == 0) {
    loopRate = MeasureLoopRate();
    return;
  }
  waitTarget = RoundHalfEven(static_cast<double>(seconds) * loopRate);
  waitCount = 0;
  if (waitTarget <= 0) return;
  auto& m = TheMachine();
  double now = m.Now();
  const double length = static_cast<double>(waitTarget) / loopRate;
  // Right after the last wait's deadline (or before it, when a key ended that wait early)
  // the wait continues from that deadline, so the rhythm stays on its grid; not when the
  // program slept in between (a foreground note), whose time is not this wait's.
  bool chained = waitChain >= 0 && m.SleepCount() == waitChainSleeps && now - waitChain < kChainTolerance &&
                 waitChain - now <= length * (1 + 1e-9);
  double start = chained ? waitChain : now;
  double deadline = start + length;
  waitChain = deadline;
  // A key ends a wait early only from the wait's start on the grid: keys coming faster
  // than the waits are taken one per wait, as the program's loop takes them.
  m.WaitUntil(deadline, keyEnds ? start : std::numeric_limits<double>::infinity());
  waitChainSleeps = m.SleepCount();
  waitCount = waitTarget;
  waitClock = static_cast<int32_t>(ClockSeconds());
}
}  // namespace

void WaitSeconds(float seconds) { Wait(seconds, false); }

void WaitSecondsOrKey(float seconds) { Wait(seconds, true); }

int16_t WaitCyclesOrKey(float seconds, int16_t cycles) {
  constexpr int16_t kMostCycles = 64;
  if (loopRate > 0 && seconds > 0) waitTarget = RoundHalfEven(static_cast<double>(seconds) * loopRate);
  if (cycles <= 1 || seconds <= 0 || loopRate <= 0 || waitTarget <= 0) {
    WaitSecondsOrKey(seconds);
    return 0;
  }
  cycles = std::min(cycles, kMostCycles);
  waitCount = 0;
  auto& m = TheMachine();
  const double now = m.Now();
  const double length = static_cast<double>(waitTarget) / loopRate;
  bool chained = waitChain >= 0 && m.SleepCount() == waitChainSleeps && now - waitChain < kChainTolerance &&
                 waitChain - now <= length * (1 + 1e-9);
  const double start = chained ? waitChain : now;
  // The deadlines the single waits would have had, each continuing from the one before.
  double deadlines[kMostCycles];
  double deadline = start;
  for (int16_t i = 0; i < cycles; ++i) deadlines[i] = deadline = deadline + length;
  m.WaitUntil(deadlines[cycles - 1], start);
  // A key seen at a deadline belongs to the wait that ends there, as it would have been read
  // right after that wait.
  const double end = m.Now();
  int16_t passed = 0;
  while (passed < cycles - 1 && deadlines[passed] < end) ++passed;
  waitChain = deadlines[passed];
  waitChainSleeps = m.SleepCount();
  waitCount = waitTarget;
  waitClock = static_cast<int32_t>(ClockSeconds());
  return passed;
}

void EndProgram() { throw platform::ProgramExit{0}; }
