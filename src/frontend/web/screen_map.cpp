// What the page reads of the text screen: the running list, a field for typed text, a
// yes/no question.
#include "frontend/web/screen_map.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/keys.h"

namespace web {

namespace {

// A running selector animates its arrow every 0.12 s and a name field blinks its mark every
// 0.25 s; a row unchanged for longer than this holds neither.
constexpr double kRunningWithin = 0.5;
// Cells after the cursor in which an entry's text begins (an entry may start with blanks).
constexpr int kEntrySearch = 16;
constexpr uint8_t kMarkLead = 0x81, kMarkTrail = 0x50;  // "￣", the name field's mark

bool IsCursorAt(const platform::FrontEndFace& m, int row, int column) {
  if (column + 4 > platform::kTextColumns) return false;
  bool arrow = false;
  for (int i = 0; i < 4; ++i) {
    const platform::TextCell& cell = m.Cell(row, column + i);
    if (cell.kind != platform::CellKind::kSingle || !(cell.attr & platform::kAttrReverse)) return false;
    const uint8_t b = cell.byte;
    if (i == 0) {
      if (b != ' ' && !(b >= '1' && b <= '9')) return false;
    } else {
      if (b != '-' && b != '>' && b != ' ') return false;
      if (b != ' ') arrow = true;
    }
  }
  return arrow;
}

// A cell that shows nothing: a blank, or half of a full-width space (some lists fill the
// cursor's cells with those until the cursor has passed).
bool IsBlankAt(const platform::FrontEndFace& m, int row, int column) {
  const platform::TextCell& cell = m.Cell(row, column);
  if (cell.attr & platform::kAttrReverse) return false;
  switch (cell.kind) {
    case platform::CellKind::kSingle: return cell.byte == ' ';
    case platform::CellKind::kLead:
      return cell.byte == 0x81 && column + 1 < platform::kTextColumns && m.Cell(row, column + 1).byte == 0x40;
    case platform::CellKind::kTrail: return cell.byte == 0x40 && column > 0 && m.Cell(row, column - 1).byte == 0x81;
  }
  return false;
}

// A row of the list other than the cursor's: the cursor's cells blank, text after them.
bool IsEntryAt(const platform::FrontEndFace& m, int row, int column) {
  for (int i = 0; i < 4; ++i)
    if (!IsBlankAt(m, row, column + i)) return false;
  const int end = std::min(platform::kTextColumns, column + 4 + kEntrySearch);
  for (int c = column + 4; c < end; ++c)
    if (!IsBlankAt(m, row, c)) return true;
  return false;
}

}  // namespace

void ScreenMap::Update(const platform::FrontEndFace& machine, double now) {
  const int rows = std::min(kRows, machine.textRows());
  for (int r = 0; r < rows; ++r) {
    const uint64_t g = machine.RowGeneration(r);
    if (started_ && g == generation_[r]) continue;
    generation_[r] = g;
    for (int c = 0; c < platform::kTextColumns; ++c) {
      const platform::TextCell& cell = machine.Cell(r, c);
      platform::TextCell& seen = shown_[r][c];
      if (!started_ || cell.byte != seen.byte || cell.attr != seen.attr || cell.kind != seen.kind) {
        seen = cell;
        changedAt_[r][c] = now;
      }
    }
  }
  started_ = true;
}

bool ScreenMap::RecentlyChanged(int row, int column, int count, double now) const {
  if (!started_ || row < 0 || row >= kRows) return false;
  for (int c = std::max(0, column); c < std::min(platform::kTextColumns, column + count); ++c)
    if (now - changedAt_[row][c] <= kRunningWithin) return true;
  return false;
}

ScreenList ScreenMap::ActiveList(const platform::FrontEndFace& machine, double now) const {
  ScreenList list;
  const int rows = std::min(kRows, machine.textRows());
  for (int r = 0; r < rows && !list.found; ++r) {
    for (int c = 0; c + 4 <= platform::kTextColumns; ++c) {
      if (!IsCursorAt(machine, r, c) || !RecentlyChanged(r, c, 4, now)) continue;
      list.found = true;
      list.column = c;
      list.cursorRow = list.firstRow = list.lastRow = r;
      const uint8_t digit = machine.Cell(r, c).byte;
      list.seconds = digit >= '1' && digit <= '9' ? digit - '0' : 0;
      break;
    }
  }
  if (!list.found) return list;
  while (list.firstRow > 0 && IsEntryAt(machine, list.firstRow - 1, list.column)) --list.firstRow;
  while (list.lastRow + 1 < rows && IsEntryAt(machine, list.lastRow + 1, list.column)) ++list.lastRow;
  return list;
}

bool ScreenMap::WantsText(const platform::FrontEndFace& machine, double now) const {
  const int rows = std::min(kRows, machine.textRows());
  if (machine.cursorVisible() && machine.cursorRow() < rows) return true;
  for (int r = 0; r < rows; ++r) {
    int marks = 0, first = 0;
    for (int c = 0; c + 1 < platform::kTextColumns; ++c) {
      const platform::TextCell& lead = machine.Cell(r, c);
      if (lead.kind == platform::CellKind::kLead && lead.byte == kMarkLead && machine.Cell(r, c + 1).byte == kMarkTrail) {
        if (marks == 0) first = c;
        // A row of marks of which one blinks: the field whose name is being typed.
        if (++marks >= 4 && RecentlyChanged(r, first, 20, now)) return true;
        ++c;
      } else if (lead.kind == platform::CellKind::kLead) {
        ++c;  // the field's blinking place shows a full-width space between its marks
      } else {
        marks = 0;
      }
    }
  }
  return false;
}

int ScreenMap::YesNoRow(const platform::FrontEndFace& machine) const {
  static constexpr char kAsk[] = "y or n";
  constexpr int kLength = sizeof kAsk - 1;
  const int rows = std::min(kRows, machine.textRows());
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c + kLength <= platform::kTextColumns; ++c) {
      int i = 0;
      while (i < kLength) {
        const platform::TextCell& cell = machine.Cell(r, c + i);
        const char lower = static_cast<char>(cell.byte >= 'A' && cell.byte <= 'Z' ? cell.byte + 32 : cell.byte);
        if (cell.kind != platform::CellKind::kSingle || lower != kAsk[i]) break;
        ++i;
      }
      if (i == kLength) return r;
    }
  }
  return -1;
}

TapResult ScreenMap::Tap(const platform::FrontEndFace& machine, double now, int x, int y,
                         std::vector<std::string_view>& keys) const {
  const int rows = std::min(kRows, machine.textRows());
  if (x < 0 || y < 0 || x >= platform::kWidth || y >= platform::kHeight || rows <= 0) return TapResult::kNothing;
  const int row = y * rows / platform::kHeight;
  const int column = x * platform::kTextColumns / platform::kWidth;
  if (WantsText(machine, now)) return TapResult::kTypedText;
  // A tap while keys still wait would be counted from a cursor that is about to move (or
  // would stack up keys for screens not shown yet).
  if (machine.KeyPending()) return TapResult::kNothing;
  const ScreenList list = ActiveList(machine, now);
  if (list.found) {
    // Only an entry chooses: the list's rows, from the cursor's cells on.
    if (row < list.firstRow || row > list.lastRow || column < list.column) return TapResult::kNothing;
    const int moves = row - list.cursorRow;
    for (int i = 0; i < std::abs(moves); ++i) keys.push_back(moves < 0 ? platform::kKeyUp : platform::kKeyDown);
    keys.push_back(platform::kKeyEnter);
    return TapResult::kKeys;
  }
  // Any other screen that reads keys takes Enter as any key (the roulette, "AnyKey", ...).
  keys.push_back(platform::kKeyEnter);
  return TapResult::kKeys;
}

std::string ScreenMap::Text(const platform::FrontEndFace& machine, double now) const {
  const ScreenList list = ActiveList(machine, now);
  const int rows = std::min(kRows, machine.textRows());
  std::string out;
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < platform::kTextColumns; ++c) {
      const platform::TextCell& cell = machine.Cell(r, c);
      if (list.found && r == list.cursorRow && c >= list.column && c < list.column + 4) {
        line += ' ';
        continue;
      }
      if (cell.kind == platform::CellKind::kLead && c + 1 < platform::kTextColumns &&
          machine.Cell(r, c + 1).kind == platform::CellKind::kTrail) {
        const char32_t u = platform::DecodeDoubleByte(static_cast<uint16_t>((cell.byte << 8) | machine.Cell(r, c + 1).byte));
        if (u) platform::AppendUtf8(line, u);
        ++c;
        continue;
      }
      const char32_t u = cell.kind == platform::CellKind::kSingle ? platform::DecodeSingleByte(cell.byte) : 0;
      if (u >= 0x20) platform::AppendUtf8(line, u);
      else line += ' ';
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace web
