// The machine's text plane, keyboard, mouse driver, palette ports and service step.
// The graphics plane lives in graphics.cpp, the picture's composition in compose.cpp.
#include "platform/machine.h"

#include <algorithm>
#include <cmath>

#include "platform/cp932.h"
#include "platform/frontend_face.h"

namespace platform {

namespace {
Machine* currentMachine = nullptr;
}

Machine& TheMachine() { return *currentMachine; }
void SetMachine(Machine* machine) { currentMachine = machine; }

const std::array<uint32_t, 8> kTextColours = {0x000000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

Machine::Machine(Host& host) : host_(host), pixels_(kWidth * kHeight, 0) {
  for (int i = 0; i < 8; ++i) palette_[i].digital = static_cast<uint8_t>(i);
}

// ---- Time and service ---------------------------------------------------------------

void Machine::Service() {
  FrontEndFace face(*this);
  host_.Service(face);
  if (musicEnabled_ && musicHandler_ && !inMusicHandler_) {
    inMusicHandler_ = true;
    // The handler refills the queue; it may disable itself.
    int guard = 0;
    while (musicEnabled_ && musicHandler_ && beeper_.QueueLength(host_.Now()) < musicThreshold_ &&
           guard++ < 64) {
      double end = beeper_.QueueEndTime();
      musicHandler_();
      if (beeper_.QueueEndTime() == end) break;  // it queued nothing: asking again would not help
    }
    inMusicHandler_ = false;
  }
}

void Machine::WaitUntil(double deadline, double keyFrom) {
  emptyPolls_ = 0;
  Service();
  for (;;) {
    const double now = host_.Now();
    if (now >= deadline || (!keys_.empty() && now >= keyFrom)) break;
    double wake = deadline;
    if (!keys_.empty()) wake = std::min(wake, keyFrom);
    if (musicEnabled_) {
      double change = beeper_.NextLowQueue(now, musicThreshold_);
      if (change > 0 && change < wake) wake = change;
    }
    ++sleepCount_;
    host_.SleepUntil(wake);
    Service();
  }
}

void Machine::WaitForInput(bool mouseCounts) {
  emptyPolls_ = 0;
  Service();
  while (keys_.empty() && !(mouseCounts && buttonChanges_ != buttonChangesSeen_)) {
    double wake = std::numeric_limits<double>::infinity();
    if (musicEnabled_) {
      double change = beeper_.NextLowQueue(host_.Now(), musicThreshold_);
      if (change > 0) wake = change;
    }
    ++sleepCount_;
    host_.SleepUntil(wake);
    Service();
  }
}

void Machine::SetMusicQueueHandler(int threshold, void (*handler)(), bool enabled) {
  musicThreshold_ = threshold;
  musicHandler_ = handler;
  musicEnabled_ = enabled;
}

// ---- Text plane ---------------------------------------------------------------------

void Machine::SetTextRows(int rows) {
  textRows_ = rows == 20 ? 20 : 25;
  ClearText();
}

void Machine::ClearText() {
  for (auto& row : text_)
    for (auto& cell : row) cell = TextCell{' ', 7, CellKind::kSingle};
  cursorRow_ = cursorColumn_ = 0;
  pendingWrap_ = false;
  TouchText();
}

void Machine::SetCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 0, textRows_ - 1);
  cursorColumn_ = std::clamp(column, 0, kTextColumns - 1);
  pendingWrap_ = false;
  if (cursorVisible_) Touch();
}

void Machine::SetCursorVisible(bool visible) {
  if (cursorVisible_ != visible) Touch();
  cursorVisible_ = visible;
}

void Machine::ScrollUp() {
  for (int r = 1; r < textRows_; ++r)
    std::copy(std::begin(text_[r]), std::end(text_[r]), std::begin(text_[r - 1]));
  for (auto& cell : text_[textRows_ - 1]) cell = TextCell{' ', 7, CellKind::kSingle};
  TouchText();
}

void Machine::NewLine() {
  pendingWrap_ = false;
  cursorColumn_ = 0;
  if (cursorRow_ + 1 >= textRows_) {
    ScrollUp();
  } else {
    ++cursorRow_;
  }
  if (cursorVisible_) Touch();
}

// A double-byte character whose half is overwritten loses its other half.
void Machine::BreakCharacterAt(int row, int column) {
  TextCell& cell = text_[row][column];
  if (cell.kind == CellKind::kLead && column + 1 < kTextColumns &&
      text_[row][column + 1].kind == CellKind::kTrail) {
    text_[row][column + 1] = TextCell{' ', text_[row][column + 1].attr, CellKind::kSingle};
  } else if (cell.kind == CellKind::kTrail && column > 0 &&
             text_[row][column - 1].kind == CellKind::kLead) {
    text_[row][column - 1] = TextCell{' ', text_[row][column - 1].attr, CellKind::kSingle};
  }
}

bool Machine::CellIs(int row, int column, uint8_t byte, CellKind kind) const {
  const TextCell& cell = text_[row][column];
  return cell.byte == byte && cell.attr == attr_ && cell.kind == kind;
}

void Machine::PutCell(int row, int column, uint8_t byte, CellKind kind) {
  BreakCharacterAt(row, column);
  text_[row][column] = TextCell{byte, attr_, kind};
  TouchRow(row);
}

void Machine::WriteText(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<uint8_t>(s[i]);
    bool pair = IsLeadByte(b) && i + 1 < s.size();
    int width = pair ? 2 : 1;
    if (pendingWrap_ || cursorColumn_ + width > kTextColumns) NewLine();
    if (pair) {
      auto trail = static_cast<uint8_t>(s[i + 1]);
      // Unchanged cells are left alone, so rewriting the same text does not count as a change.
      if (!CellIs(cursorRow_, cursorColumn_, b, CellKind::kLead) ||
          !CellIs(cursorRow_, cursorColumn_ + 1, trail, CellKind::kTrail)) {
        PutCell(cursorRow_, cursorColumn_, b, CellKind::kLead);
        PutCell(cursorRow_, cursorColumn_ + 1, trail, CellKind::kTrail);
      }
      ++i;
    } else if (!CellIs(cursorRow_, cursorColumn_, b, CellKind::kSingle)) {
      PutCell(cursorRow_, cursorColumn_, b, CellKind::kSingle);
    }
    cursorColumn_ += width;
    if (cursorColumn_ >= kTextColumns) {
      cursorColumn_ = kTextColumns - 1;
      pendingWrap_ = true;
    }
  }
  if (cursorVisible_) Touch();  // the cursor moved
}

std::string Machine::ScreenText() const {
  if (screenTextGeneration_ == generation_) return screenText_;
  std::string out;
  out.reserve(static_cast<size_t>(textRows_) * (kTextColumns * 3 + 1));
  for (int r = 0; r < textRows_; ++r) {
    std::string line;
    for (int c = 0; c < kTextColumns; ++c) {
      const TextCell& cell = text_[r][c];
      if (cell.kind == CellKind::kLead && c + 1 < kTextColumns &&
          text_[r][c + 1].kind == CellKind::kTrail) {
        char32_t u = DecodeDoubleByte(static_cast<uint16_t>((cell.byte << 8) | text_[r][c + 1].byte));
        // A pair that is no character is drawn as one box over both cells: one "?" per cell,
        // so that the columns after it stay where the picture has them.
        if (u) {
          AppendUtf8(line, u);
        } else {
          line += "??";
        }
        ++c;
        continue;
      }
      if (cell.kind != CellKind::kSingle) {
        line += '?';
        continue;
      }
      char32_t u = DecodeSingleByte(cell.byte);
      if (u == 0 || IsLeadByte(cell.byte)) {
        line += cell.byte == 0 ? ' ' : '?';
      } else if (u < 0x20) {
        line += ' ';
      } else {
        AppendUtf8(line, u);
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  screenText_ = out;
  screenTextGeneration_ = generation_;
  return out;
}

bool Machine::ScreenContains(std::string_view utf8) const {
  return ScreenContainsBytes(Utf8ToCp932(utf8));
}

bool Machine::ScreenContainsBytes(std::string_view needle) const {
  if (needle.empty()) return true;
  if (rowBytesGeneration_ != generation_) {
    for (int r = 0; r < kMaxTextRows; ++r) {
      rowBytes_[r].resize(kTextColumns);
      for (int c = 0; c < kTextColumns; ++c) rowBytes_[r][c] = static_cast<char>(text_[r][c].byte);
    }
    rowBytesGeneration_ = generation_;
  }
  // Compared in the plane's own bytes: a match must start on a character, not on the
  // trail byte of one.
  for (int r = 0; r < textRows_; ++r) {
    std::string_view line = rowBytes_[r];
    for (size_t at = line.find(needle); at != std::string_view::npos; at = line.find(needle, at + 1)) {
      if (text_[r][at].kind != CellKind::kTrail) return true;
    }
  }
  return false;
}

// ---- Palette --------------------------------------------------------------------------

void Machine::SetDigitalPalette(int entry, int colour) {
  if (entry < 0 || entry > 7) return;
  palette_[entry].analog = false;
  palette_[entry].digital = static_cast<uint8_t>(colour & 7);
  TouchGraphics();
}

void Machine::OutPort(int port, int value) {
  switch (port) {
    case 0x6A:
      analogMode_ = (value & 1) != 0;
      break;
    case 0xA8:
      analogEntry_ = value & 7;
      break;
    case 0xAA:
      palette_[analogEntry_].analog = true;
      palette_[analogEntry_].green = static_cast<uint8_t>(value & 15);
      TouchGraphics();
      break;
    case 0xAC:
      palette_[analogEntry_].analog = true;
      palette_[analogEntry_].red = static_cast<uint8_t>(value & 15);
      TouchGraphics();
      break;
    case 0xAE:
      palette_[analogEntry_].analog = true;
      palette_[analogEntry_].blue = static_cast<uint8_t>(value & 15);
      TouchGraphics();
      break;
    default:
      break;
  }
}

uint32_t Machine::PaletteColour(int entry) const {
  const PaletteEntry& p = palette_[entry & 7];
  if (p.analog) return (p.red * 17u) << 16 | (p.green * 17u) << 8 | (p.blue * 17u);
  return kTextColours[p.digital & 7];
}

// ---- Keyboard -------------------------------------------------------------------------

void Machine::PushKey(std::string key) {
  if (!key.empty()) keys_.push_back(std::move(key));
}

std::string Machine::PollKey() {
  Service();
  if (keys_.empty()) {
    // A loop that polls without waiting would spin: from the second empty poll on, idle
    // a little before answering.
    if (++emptyPolls_ > 1) {
      ++sleepCount_;
      host_.SleepUntil(host_.Now() + 0.004);
      Service();
    }
    if (keys_.empty()) return {};
  }
  emptyPolls_ = 0;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// ---- Mouse ----------------------------------------------------------------------------

int Machine::MouseDriver(int ax, int& bx, int& cx, int& dx) {
  switch (ax) {
    case kMouseReset:
      if (!mouse_.present) return 0;
      mouse_.requested = true;
      mouse_.minY = 0;
      mouse_.maxY = kHeight - 1;
      mouse_.y = kHeight / 2;
      mouse_.pressedSinceQuery = false;
      bx = 2;
      return -1;
    case kMouseState:
      buttonChangesSeen_ = buttonChanges_;
      bx = mouse_.leftDown ? 1 : 0;
      cx = 0;
      dx = mouse_.y;
      return ax;
    case kMouseSetPosition:
      mouse_.y = std::clamp(dx, mouse_.minY, mouse_.maxY);
      return ax;
    case kMousePressInfo: {  // AX bit 0 = left button held
      buttonChangesSeen_ = buttonChanges_;
      int state = mouse_.leftDown ? 1 : 0;
      bx = mouse_.pressedSinceQuery ? 1 : 0;
      mouse_.pressedSinceQuery = false;
      cx = 0;
      dx = mouse_.y;
      return state;
    }
    case kMouseVerticalRange:
    case kMouseVerticalRangeAlt:
      mouse_.minY = std::min(cx, dx);
      mouse_.maxY = std::max(cx, dx);
      mouse_.y = std::clamp(mouse_.y, mouse_.minY, mouse_.maxY);
      return ax;
    default:
      return ax;
  }
}

void Machine::MoveMouse(int dy) { mouse_.y = std::clamp(mouse_.y + dy, mouse_.minY, mouse_.maxY); }

void Machine::SetMouseButton(bool down) {
  if (down && !mouse_.leftDown) mouse_.pressedSinceQuery = true;
  if (down != mouse_.leftDown) ++buttonChanges_;
  mouse_.leftDown = down;
}

}  // namespace platform
