// The picture in a terminal: what a terminal shows after the output of TerminalPicture,
// on terminals that count ambiguous characters as one column or as two.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/tty/tty_screen.h"
#include "platform/cp932.h"
#include "test_machine.h"

namespace {

// A small terminal: cursor addressing, colours (24-bit and 256), UTF-8, full-width
// characters over two columns, no automatic wrap.  Writing into half of a full-width
// character erases all of it, as terminals do.
class Terminal {
 public:
  struct Cell {
    std::string glyph = " ";  // empty: the right half of a full-width character
    uint32_t fg = 0xFFFFFF, bg = 0;
    int part = 0;  // 0 narrow, 1 left half, 2 right half
  };

  Terminal(int columns, int rows, int ambiguousWidth)
      : columns_(columns), rows_(rows), ambiguous_(ambiguousWidth), cells_(columns * rows) {}

  void Feed(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
        size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
        Control(s.substr(i + 2, j - i - 2), s[j]);
        i = j + 1;
        continue;
      }
      size_t start = i;
      char32_t u = platform::NextUtf8(s, i);
      Put(u, s.substr(start, i - start));
    }
  }

  const Cell& At(int row, int column) const { return cells_[row * columns_ + column]; }
  Cell& At(int row, int column) { return cells_[row * columns_ + column]; }
  // The character that starts at a column ("" in the right half of a full-width one).
  std::string Glyph(int row, int column) const { return At(row, column).glyph; }
  bool cursorVisible = true;
  int row = 0, column = 0;
  bool operator==(const Terminal& o) const {
    for (size_t k = 0; k < cells_.size(); ++k)
      if (cells_[k].glyph != o.cells_[k].glyph || cells_[k].fg != o.cells_[k].fg || cells_[k].bg != o.cells_[k].bg)
        return false;
    return true;
  }

 private:
  static uint32_t From256(int n) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (n >= 232) {
      int v = 8 + 10 * (n - 232);
      return v << 16 | v << 8 | v;
    }
    n -= 16;
    return kLevels[n / 36] << 16 | kLevels[n / 6 % 6] << 8 | kLevels[n % 6];
  }

  void Control(const std::string& params, char final) {
    std::vector<int> p;
    int v = 0;
    bool any = false;
    for (char c : params) {
      if (c == ';') {
        p.push_back(v);
        v = 0;
        any = false;
      } else if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        any = true;
      }
    }
    if (any || !p.empty()) p.push_back(v);
    if (!params.empty() && params[0] == '?') {
      if (params == "?25") cursorVisible = final == 'h';
      return;
    }
    if (final == 'H') {
      row = (p.size() > 0 ? p[0] : 1) - 1;
      column = (p.size() > 1 ? p[1] : 1) - 1;
    } else if (final == 'J') {
      for (Cell& c : cells_) c = Cell{" ", fg_, bg_, 0};
    } else if (final == 'm') {
      if (p.empty()) p.push_back(0);
      for (size_t k = 0; k < p.size(); ++k) {
        if (p[k] == 0) {
          fg_ = 0xFFFFFF;
          bg_ = 0;
        } else if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
          uint32_t& target = p[k] == 38 ? fg_ : bg_;
          if (p[k + 1] == 2 && k + 4 < p.size()) {
            target = p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4];
            k += 4;
          } else if (p[k + 1] == 5 && k + 2 < p.size()) {
            target = From256(p[k + 2]);
            k += 2;
          }
        }
      }
    }
  }

  int Width(char32_t u) const {
    auto in = [u](char32_t a, char32_t b) { return u >= a && u <= b; };
    if (in(0x1100, 0x115F) || in(0x2E80, 0x303E) || in(0x3041, 0x33FF) || in(0x3400, 0x4DBF) ||
        in(0x4E00, 0x9FFF) || in(0xF900, 0xFAFF) || in(0xFE30, 0xFE4F) || in(0xFF00, 0xFF60) ||
        in(0xFFE0, 0xFFE6))
      return 2;
    if (in(0xA7, 0xA7) || in(0xB0, 0xB1) || in(0xD7, 0xD7) || in(0xF7, 0xF7) || in(0x391, 0x451) ||
        in(0x2010, 0x2027) || in(0x2190, 0x2199) || in(0x2200, 0x22FF) || in(0x2460, 0x24FF) ||
        in(0x2500, 0x25FF) || in(0x2605, 0x2606))
      return ambiguous_;
    return 1;
  }

  void Erase(int r, int c) {
    Cell& cell = At(r, c);
    if (cell.part == 1 && c + 1 < columns_) At(r, c + 1) = Cell{" ", cell.fg, cell.bg, 0};
    if (cell.part == 2 && c > 0) At(r, c - 1) = Cell{" ", cell.fg, cell.bg, 0};
    cell = Cell{" ", cell.fg, cell.bg, 0};
  }

  void Put(char32_t u, const std::string& glyph) {
    if (row < 0 || row >= rows_) return;
    int w = Width(u);
    for (int k = 0; k < w && column + k < columns_; ++k) Erase(row, column + k);
    At(row, column) = Cell{glyph, fg_, bg_, w == 2 ? 1 : 0};
    if (w == 2 && column + 1 < columns_) At(row, column + 1) = Cell{"", fg_, bg_, 2};
    column = std::min(column + w, columns_ - 1);
  }

  int columns_, rows_, ambiguous_;
  std::vector<Cell> cells_;
  uint32_t fg_ = 0xFFFFFF, bg_ = 0;
};

constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kGreen = 0x00FF00, kRed = 0xFF0000,
                   kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

class TerminalPictureTest : public ::testing::Test {
 protected:
  void Write(int row, int column, const char* utf8, uint8_t attr = 7) {
    tm.machine.SetCursor(row, column);
    tm.machine.SetAttribute(attr);
    tm.machine.WriteText(platform::Utf8ToCp932(utf8));
  }
  std::string Render(tty::TerminalPicture& picture, bool full, double now = 0, int originRow = 0,
                     int originColumn = 0) {
    picture.Build(tm.face, now);
    return picture.Update(originRow, originColumn, full);
  }
  TestMachine tm;
};

// Every character is addressed on its own: a row of characters whose width terminals
// disagree on shows its next characters in their columns on either kind of terminal.
TEST_F(TerminalPictureTest, AmbiguousCharactersDoNotShiftTheRow) {
  const std::vector<std::string> wide = {"○", "×", "■", "▼", "★", "①", "Α", "Б", "─", "あ", "漢"};
  std::string row;
  for (const auto& c : wide) row += c;
  Write(3, 0, (row + "ABC").c_str());
  Write(4, 10, "ｽﾃｰｼﾞ");
  for (int ambiguous : {1, 2}) {
    SCOPED_TRACE("ambiguous characters " + std::to_string(ambiguous) + " column(s) wide");
    tty::TerminalPicture picture(true);
    Terminal term(100, 30, ambiguous);
    term.Feed(Render(picture, true, 0, 2, 10));  // a larger terminal: the picture centred
    for (size_t k = 0; k < wide.size(); ++k) EXPECT_EQ(term.Glyph(5, 10 + 2 * k), wide[k]) << k;
    EXPECT_EQ(term.Glyph(5, 32), "A");
    EXPECT_EQ(term.Glyph(5, 33), "B");
    EXPECT_EQ(term.Glyph(5, 34), "C");
    EXPECT_EQ(term.Glyph(6, 20), "ｽ");
    EXPECT_EQ(term.Glyph(6, 24), "ﾞ");
    EXPECT_EQ(term.Glyph(6, 25), " ");
  }
}

// Text in its fixed colour over the graphics below it; reverse video as the colour behind
// the graphics' colour; a cell without text shows its upper and lower halves.
TEST_F(TerminalPictureTest, ColoursOfTextAndGraphics) {
  tm.machine.FillBox(0, 0, 639, 63, 1);      // text rows 0-3 blue
  tm.machine.FillBox(0, 64, 7, 71, 4);       // row 4, column 0: upper half red,
  tm.machine.FillBox(0, 72, 7, 79, 2);       //                  lower half green
  tm.machine.FillBox(8, 64, 15, 79, 2);      // column 1 green all through
  Write(1, 2, "文字");
  Write(2, 2, "-->", 8 + 6);  // reverse yellow
  for (bool trueColour : {true, false}) {
    SCOPED_TRACE(trueColour ? "24-bit colour" : "256 colours");
    tty::TerminalPicture picture(trueColour);
    Terminal term(80, 25, 1);
    term.Feed(Render(picture, true));
    EXPECT_EQ(term.Glyph(1, 2), "文");
    EXPECT_EQ(term.At(1, 2).fg, kWhite);
    EXPECT_EQ(term.At(1, 2).bg, kBlue);
    EXPECT_EQ(term.At(1, 40).bg, kBlue);
    EXPECT_EQ(term.Glyph(2, 3), "-");
    EXPECT_EQ(term.At(2, 3).bg, kYellow);
    EXPECT_EQ(term.At(2, 3).fg, kBlue);
    EXPECT_EQ(term.Glyph(4, 0), "\u2580");
    EXPECT_EQ(term.At(4, 0).fg, kRed);
    EXPECT_EQ(term.At(4, 0).bg, kGreen);
    EXPECT_EQ(term.Glyph(4, 1), " ");
    EXPECT_EQ(term.At(4, 1).bg, kGreen);
    EXPECT_EQ(term.At(10, 10).bg, kBlack);
  }
}

// After the first picture only what changed is written: content the terminal holds
// elsewhere is left alone, and the result equals a picture written from scratch.
TEST_F(TerminalPictureTest, OnlyChangedCellsAreWritten) {
  Write(5, 0, "あいう");
  Write(6, 0, "ab");
  Write(7, 0, "cd");
  tty::TerminalPicture picture(true);
  for (int ambiguous : {1, 2}) {
    SCOPED_TRACE("ambiguous characters " + std::to_string(ambiguous) + " column(s) wide");
    Terminal term(80, 25, ambiguous);
    term.Feed(Render(picture, true));
    term.At(20, 70).glyph = "#";  // something the update must not touch

    Write(5, 1, "xy");   // cuts あ and い: their other halves become blanks
    Write(6, 0, "か");   // two narrow characters become one full-width
    Write(7, 0, "○");   // ... one the terminal may count as one column
    Write(10, 10, "Z");
    std::string update = Render(picture, false);
    term.Feed(update);
    EXPECT_LT(update.size(), 300u);
    EXPECT_EQ(term.Glyph(20, 70), "#");

    Terminal fresh(80, 25, ambiguous);
    tty::TerminalPicture again(true);
    fresh.Feed(Render(again, true));
    term.At(20, 70).glyph = " ";
    EXPECT_TRUE(term == fresh);
    EXPECT_EQ(term.Glyph(5, 1), "x");
    EXPECT_EQ(term.Glyph(5, 2), "y");
    EXPECT_EQ(term.Glyph(5, 4), "う");
    EXPECT_EQ(term.Glyph(6, 0), "か");
    EXPECT_EQ(term.Glyph(7, 0), "○");
    EXPECT_NE(term.Glyph(7, 1), "d");
    EXPECT_EQ(term.Glyph(10, 10), "Z");

    EXPECT_EQ(Render(picture, false).find_first_not_of("\x1b[?25l"), std::string::npos)
        << "an unchanged picture writes no cell";
    Write(5, 0, "あいう");  // back to the start for the other kind of terminal
    Write(6, 0, "ab");
    Write(7, 0, "cd");
    Write(10, 10, " ");
    Render(picture, true);
  }
}

// Updates that follow one another keep the terminal equal to a picture written whole,
// whichever of text and graphics changed.
TEST_F(TerminalPictureTest, SuccessiveUpdatesMatchAWholePicture) {
  tty::TerminalPicture picture(true);
  Terminal term(80, 25, 1);
  term.Feed(Render(picture, true));
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"text in one row", [&] { Write(3, 5, "文字"); }},
      {"graphics under unchanged text", [&] { tm.machine.FillBox(0, 48, 639, 63, 4); }},
      {"graphics in a row of its own", [&] { tm.machine.FillBox(16, 200, 31, 207, 2); }},
      {"the palette", [&] { tm.machine.SetDigitalPalette(4, 1); }},
      {"text and graphics", [&] { Write(12, 0, "AB", 8 + 6); tm.machine.FillBox(0, 192, 15, 207, 0); }},
      {"a scroll", [&] { tm.machine.SetCursor(24, 0); tm.machine.NewLine(); }},
      {"20 rows", [&] { tm.machine.SetTextRows(20); Write(19, 0, "Z"); }},
      {"25 rows again", [&] { tm.machine.SetTextRows(25); Write(24, 79, "E"); }},
  };
  for (const auto& [what, change] : steps) {
    change();
    term.Feed(Render(picture, false));
    Terminal fresh(80, 25, 1);
    tty::TerminalPicture whole(true);
    fresh.Feed(Render(whole, true));
    EXPECT_TRUE(term == fresh) << what;
  }
}

// Blinking text is hidden when the composed picture hides it, a quarter of each cycle.
TEST_F(TerminalPictureTest, BlinkingFollowsTheMachine) {
  Write(8, 5, "点滅", 16 + 7);
  tty::TerminalPicture picture(true);
  int shown = 0, samples = 0;
  for (double t = 0; t < 1.7 * 2; t += 0.05, ++samples) {
    Terminal term(80, 25, 1);
    term.Feed(Render(picture, true, t));
    bool visible = term.Glyph(8, 5) == "点";
    std::vector<uint32_t> frame = tm.face.Compose(t);
    bool composed = false;
    for (int y = 128; y < 144; ++y)
      for (int x = 40; x < 56; ++x) composed |= (frame[y * platform::kWidth + x] & 0xFFFFFF) != kBlack;
    EXPECT_EQ(visible, composed) << "at " << t << " s";
    shown += visible;
  }
  EXPECT_NEAR(static_cast<double>(shown) / samples, 0.75, 0.06);
}

// The terminal's cursor stands where the program's text cursor is while it is shown.
TEST_F(TerminalPictureTest, CursorFollowsTheTextCursor) {
  tty::TerminalPicture picture(true);
  Terminal term(80, 25, 1);
  term.Feed(Render(picture, true));
  EXPECT_FALSE(term.cursorVisible);
  tm.machine.SetCursor(12, 40);
  tm.machine.SetCursorVisible(true);
  term.Feed(Render(picture, false));
  EXPECT_TRUE(term.cursorVisible);
  EXPECT_EQ(term.row, 12);
  EXPECT_EQ(term.column, 40);
}

}  // namespace
